// The DOS file layer: DOS names ("DATAFILE\LASTGAME.GAM", "BOOKS\*.BOK", "D:\DATABASE\X.CHG")
// mapped into the game directory, case-insensitively; streams with the C run-time's modes
// ("rb", "wt", "at", "rt+", ...) where text mode keeps the DOS CR LF convention on disk;
// find-first/next with 8.3 wildcards and attributes; DOS file times; a current drive and
// directory. A name that would leave its drive's root is refused.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// ---------------------------------------------------------------- drives and names
// The game directory is drive C: ($CHESS_HOME when set, else the process's current directory,
// unless set_game_directory was called). Setting it makes C:\ its current directory.
void set_game_directory(const std::filesystem::path& dir);
const std::filesystem::path& game_directory();
// Map another drive letter (e.g. the CD-ROM drive) onto a host directory; empty path removes it.
void set_drive_root(char drive, const std::filesystem::path& dir);
bool drive_exists(char drive);

// Current drive (0 = A:) and directory (DOS form, without drive, e.g. "\DATABASE"; "\" at root).
int current_drive();
bool set_current_drive(int drive);
std::string current_directory();
// Changes the current directory of the drive the path names (the current drive by default).
bool change_directory(std::string_view dos_path);  // false when it does not exist or escapes

// Resolves a DOS name to a host path. Each existing component is matched without regard to
// case; a missing component keeps the case given (upper-cased DOS style is not forced).
// Returns nothing when the name leaves its drive's root ("..\..\x"), names an absolute host
// path ("/etc/passwd"), uses an unknown drive, names a device (PRN, NUL, CON, ...) or holds
// characters DOS does not allow (control characters, " * / : < > ? |).
std::optional<std::filesystem::path> resolve(std::string_view dos_name);

// The DOS critical-error (INT 24h) handler: called with the drive number (0 = A:) when a
// mapped drive is not ready (its host directory is missing). The operation then fails.
using CriticalErrorHandler = int (*)(int drive);
void set_critical_error_handler(CriticalErrorHandler handler);

// ---------------------------------------------------------------- attributes and times
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

// Read-only is the host's owner write permission. Hidden, system and archive live in an
// attribute store per directory kept for the run (not on disk): a file starts with archive set
// (set again whenever it is opened for writing), hidden when its host name begins with a dot.
std::optional<uint8_t> get_attributes(std::string_view dos_name);
bool set_attributes(std::string_view dos_name, uint8_t attributes);

struct DosTime {
  uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
  uint16_t time = 0;  // hour << 11 | minute << 5 | second / 2
};
// Local time; times before 1980 give 1 January 1980 0:00, after 2107 the last DOS time.
DosTime to_dos_time(std::time_t t);
std::time_t from_dos_time(DosTime t);
std::optional<DosTime> get_file_time(std::string_view dos_name);
bool set_file_time(std::string_view dos_name, DosTime t);

// ---------------------------------------------------------------- find first / next
struct FindData {
  std::string name;  // as on disk; upper-cased when it fits 8.3 (as DOS shows it)
  uint8_t attributes = 0;
  DosTime time;
  uint32_t size = 0;
  // internal
  std::vector<FindData> pending;
};
// Pattern like "BOOKS\*.BOK" or "*.*". Files are always found; directories, hidden and system
// entries only when their bits are in `attributes`. Sub-directories list "." and ".." first
// (with the directory bit, for patterns that match an empty name such as "*.*"). The rest come
// sorted by name. Returns false when nothing matches.
bool find_first(std::string_view pattern, uint8_t attributes, FindData& data);
bool find_next(FindData& data);
// 8.3 wildcard match as DOS does it: name and extension (after the last dot) are matched
// separately, '*' fills the rest of its part, '?' matches one character or the end of the part.
// Case is ignored. "*.*" matches names without an extension; "*" only those.
bool wildcard_match(std::string_view pattern, std::string_view name);

// ---------------------------------------------------------------- files
bool file_exists(std::string_view dos_name);   // a file (not a directory)
bool remove_file(std::string_view dos_name);   // refused for read-only files, as in DOS
// Refused when `to` exists (also when another program makes it at the same moment).
bool rename_file(std::string_view from, std::string_view to);
// DOS's "create new file": an empty file, refused when one of that name exists (in one step,
// so of two programs creating one name at once only one succeeds).
bool create_new_file(std::string_view dos_name);
// A file one program appends to and another takes away by renaming it before reading it (the
// shared link's record files). append_shared writes the whole block, in one piece, into the file
// that has the name when it is written (made when missing), never into one renamed away
// meanwhile; take_shared renames the file (as rename_file) and then waits until every
// append_shared that reached it before the rename has finished writing. False when the
// block cannot be written (a read-only file too) or the file cannot be renamed.
bool append_shared(std::string_view dos_name, const void* data, size_t size);
bool take_shared(std::string_view from, std::string_view to);
// Renames over an existing file in one step (a crash leaves the old or the new file, never
// neither); within one drive; a read-only target is refused. The data is flushed to the disk
// before the rename.
bool replace_file(std::string_view from, std::string_view to);
// A file-name stem of 8 characters that no other running program uses ("DK" and six hex digits
// of the process), for scratch files.
std::string scratch_stem();
bool make_directory(std::string_view dos_name);
bool remove_directory(std::string_view dos_name);  // only an empty one
std::optional<uint32_t> file_size(std::string_view dos_name);
// Both names are the same existing file (also through different spellings or drives).
bool same_file(std::string_view a, std::string_view b);

// A stream opened with a C mode string. "t" (or no "b") is text mode: "\n" is written as CR LF,
// CR LF reads as "\n", and a Ctrl-Z ends the text on reading. Switching between reading and
// writing on an update stream ("r+", "w+", "a+") needs no seek in between. The device names
// PRN and LPT1 write to the printer (platform::printer_write), NUL discards.
class File {
 public:
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  static std::unique_ptr<File> open(std::string_view dos_name, std::string_view mode);

  size_t read(void* buffer, size_t size);           // bytes read
  size_t write(const void* data, size_t size);      // bytes written
  int getc();                                        // EOF at the end
  bool putc(int c);
  // fgets: up to size - 1 characters, stopping after a newline; nullptr at the end.
  char* gets(char* buffer, int size);
  bool puts(std::string_view text);                  // fputs: no newline added
  int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool seek(long offset, int whence);  // SEEK_SET, SEEK_CUR, SEEK_END (raw file offsets)
  long tell();
  bool eof() const;
  bool error() const;
  bool flush();
  bool close();  // also done by the destructor
  uint32_t size();
  bool text_mode() const { return text_; }
  bool is_open() const;

 private:
  enum class Device : uint8_t { None, Printer, Null };
  enum class LastOp : uint8_t { None, Read, Write };
  File(std::FILE* f, bool text, Device device);
  int raw_getc();
  void before_read();
  void before_write();
  bool write_raw(const char* data, size_t size);

  std::FILE* f_ = nullptr;
  bool text_ = false;
  bool eof_ = false;
  bool ctrlz_ = false;
  bool open_ = false;
  bool error_ = false;
  Device device_ = Device::None;
  LastOp last_op_ = LastOp::None;
  File* prev_open_ = nullptr;  // the list of open streams (close_all_files)
  File* next_open_ = nullptr;
  friend void close_all_files();
};

// Closes every open stream (the exit routine's "close all files"). The File objects stay valid
// and report themselves closed.
void close_all_files();

// Convenience: whole file contents in binary, or nothing.
std::optional<std::vector<uint8_t>> read_all(std::string_view dos_name);
bool write_all(std::string_view dos_name, const void* data, size_t size);

}  // namespace dos
