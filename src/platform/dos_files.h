// The DOS file layer: DOS names ("DATAFILE\LASTGAME.GAM", "BOOKS\*.BOK", "D:\DATABASE\X.CHG")
// mapped into the game directory, case-insensitively; streams with the C run-time's modes
// ("rb", "wt", "at", "rt+", ...) where text mode keeps the DOS CR LF convention on disk;
// find-first/next with 8.3 wildcards and attributes; DOS file times; a current drive and
// directory. A name that would leave its drive's root is refused.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// ---------------------------------------------------------------- drives and names
// The game directory is drive C: (default CHESS_HOME, else the directory given here).
void set_game_directory(const std::filesystem::path& dir);
const std::filesystem::path& game_directory();
// Map another drive letter (e.g. the CD-ROM drive) onto a host directory; empty path removes it.
void set_drive_root(char drive, const std::filesystem::path& dir);
bool drive_exists(char drive);

// Current drive (0 = A:) and directory (DOS form, without drive, e.g. "\DATABASE"; "\" at root).
int current_drive();
bool set_current_drive(int drive);
std::string current_directory();
bool change_directory(std::string_view dos_path);  // false when it does not exist or escapes

// Resolves a DOS name to a host path. Each existing component is matched without regard to
// case; a missing last component keeps the case given (upper-cased DOS style is not forced).
// Returns nothing when the name leaves its drive's root ("..\..\x"), names an absolute host
// path, uses an unknown drive or holds characters DOS does not allow.
std::optional<std::filesystem::path> resolve(std::string_view dos_name);

// ---------------------------------------------------------------- attributes and times
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

// Hidden and system are kept in a small attribute store per directory; read-only is the host's
// write permission; archive is set on every file written.
std::optional<uint8_t> get_attributes(std::string_view dos_name);
bool set_attributes(std::string_view dos_name, uint8_t attributes);

struct DosTime {
  uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
  uint16_t time = 0;  // hour << 11 | minute << 5 | second / 2
};
DosTime to_dos_time(std::time_t t);
std::time_t from_dos_time(DosTime t);
std::optional<DosTime> get_file_time(std::string_view dos_name);
bool set_file_time(std::string_view dos_name, DosTime t);

// ---------------------------------------------------------------- find first / next
struct FindData {
  std::string name;  // 8.3 name as it is on disk (upper-cased when it fits 8.3 and is lower)
  uint8_t attributes = 0;
  DosTime time;
  uint32_t size = 0;
  // internal
  std::vector<FindData> pending;
};
// Pattern like "BOOKS\*.BOK" or "*.*". Files are always found; directories, hidden and system
// entries only when their bits are in `attributes`. Returns false when nothing matches.
bool find_first(std::string_view pattern, uint8_t attributes, FindData& data);
bool find_next(FindData& data);
// 8.3 wildcard match as DOS does it ('*' fills the rest of the name or extension, '?' one char).
bool wildcard_match(std::string_view pattern, std::string_view name);

// ---------------------------------------------------------------- files
bool file_exists(std::string_view dos_name);
bool remove_file(std::string_view dos_name);
bool rename_file(std::string_view from, std::string_view to);
bool make_directory(std::string_view dos_name);
bool remove_directory(std::string_view dos_name);
std::optional<uint32_t> file_size(std::string_view dos_name);

// A stream opened with a C mode string. "t" (or no "b") is text mode: "\n" is written as CR LF,
// CR LF reads as "\n", and a Ctrl-Z ends the text on reading.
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
  bool puts(std::string_view text);
  int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool seek(long offset, int whence);  // SEEK_SET, SEEK_CUR, SEEK_END
  long tell();
  bool eof() const;
  bool error() const;
  bool flush();
  bool close();  // also done by the destructor
  uint32_t size();
  bool text_mode() const { return text_; }

 private:
  File(std::FILE* f, bool text) : f_(f), text_(text) {}
  std::FILE* f_ = nullptr;
  bool text_ = false;
  bool eof_ = false;
  bool ctrlz_ = false;
};

// Convenience: whole file contents in binary, or nothing.
std::optional<std::vector<uint8_t>> read_all(std::string_view dos_name);
bool write_all(std::string_view dos_name, const void* data, size_t size);

}  // namespace dos
