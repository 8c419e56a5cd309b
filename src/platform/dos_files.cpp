// The DOS file layer on a POSIX file system. See dos_files.h.
#include "platform/dos_files.h"
#include "platform/cdrom_drive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <system_error>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace dos {
namespace {

// Drive indices run from 0 for A: to 25 for Z:, so C: is 2.
constexpr int kDriveC = 2;

// Upper-cases ASCII letters only, so the result does not depend on the host locale.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_string(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// ---------------------------------------------------------------- drive state
// Kept behind never-freed pointers so that the exit routine, which may run late, still finds
// them intact.
struct DriveState {
  std::optional<fs::path> game_dir;
  std::array<std::optional<fs::path>, 26> roots;  // drives other than C:
  std::array<std::string, 26> current_dirs;       // DOS form without drive, "" at the root
  int current_drive = kDriveC;
  CriticalErrorHandler critical_error_handler = nullptr;
};

DriveState& drives() {
  static DriveState* state = new DriveState;
  return *state;
}

std::optional<fs::path> drive_root(int drive) {
  if (drive < 0 || drive >= 26) return std::nullopt;
  // C: always maps to the game directory; other drives map only once a root has been set.
  if (drive == kDriveC) return game_directory();
  return drives().roots[static_cast<size_t>(drive)];
}

// A mapped drive whose directory is missing is "not ready": the critical-error handler hears
// of it and the operation fails.
bool drive_ready(int drive) {
  auto root = drive_root(drive);
  if (!root) return false;
  std::error_code ec;
  // An error during the check counts as not a directory, so the drive is not ready.
  if (fs::is_directory(*root, ec)) return true;
  if (drives().critical_error_handler) drives().critical_error_handler(drive);
  return false;
}

// ---------------------------------------------------------------- names
bool is_device_name(std::string_view component, bool* printer, bool* null_device) {
  // The extension is ignored, so "PRN.TXT" and "nul.dat" are devices too.
  std::string base = upper_string(component.substr(0, component.find('.')));
  static const char* const kDevices[] = {"PRN", "LPT1", "NUL", "CON", "AUX", "COM1", "COM2",
                                         "COM3", "COM4", "LPT2", "LPT3", "CLOCK$"};
  for (const char* d : kDevices) {
    if (base == d) {
      if (printer) *printer = base == "PRN" || base == "LPT1";
      if (null_device) *null_device = base == "NUL";
      return true;
    }
  }
  return false;
}

bool valid_component_char(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return false;
  return std::strchr("\"*/:<>?|", c) == nullptr;
}

// A DOS name taken apart: the drive and the components below the drive's root, with "." and
// ".." applied. `wildcards_in_last` lets the last component hold '*' and '?'.
struct ParsedName {
  int drive = kDriveC;
  std::vector<std::string> parts;
};

std::optional<ParsedName> parse_name(std::string_view name, bool wildcards_in_last = false) {
  ParsedName out;
  if (name.empty()) return std::nullopt;
  if (name[0] == '/') return std::nullopt;  // a host path, not a DOS name
  out.drive = drives().current_drive;
  // A drive letter overrides the current drive. Example: "d:GAMES" is read on drive 3, relative to
  // that drive's current directory.
  if (name.size() >= 2 && name[1] == ':') {
    char d = upper(name[0]);
    if (d < 'A' || d > 'Z') return std::nullopt;
    out.drive = d - 'A';
    name.remove_prefix(2);
  }
  // A drive without a root fails here, before any component is checked.
  if (!drive_root(out.drive)) return std::nullopt;
  std::vector<std::string> parts;
  if (name.empty() || name[0] != '\\') {
    // Relative to the drive's current directory.
    std::string_view cur = drives().current_dirs[static_cast<size_t>(out.drive)];
    size_t pos = 0;
    while (pos < cur.size()) {
      size_t end = cur.find('\\', pos);
      if (end == std::string_view::npos) end = cur.size();
      if (end > pos) parts.emplace_back(cur.substr(pos, end - pos));
      pos = end + 1;
    }
  }
  size_t pos = 0;
  // The loop also runs with pos equal to the size, so a name ending in '\' ends with an empty
  // component that is ignored.
  while (pos <= name.size()) {
    size_t end = name.find('\\', pos);
    if (end == std::string_view::npos) end = name.size();
    std::string_view comp = name.substr(pos, end - pos);
    bool last = end == name.size();
    pos = end + 1;
    if (comp.empty() || comp == ".") {
      if (last) break;
      continue;
    }
    if (comp == "..") {
      if (parts.empty()) return std::nullopt;  // would leave the drive's root
      parts.pop_back();
      if (last) break;
      continue;
    }
    for (unsigned char c : comp) {
      // Wildcards pass only in the last component and only when asked for; anywhere else
      // valid_component_char refuses them.
      if ((c == '*' || c == '?') && last && wildcards_in_last) continue;
      if (!valid_component_char(c)) return std::nullopt;
    }
    // DOS ignores trailing dots: "GAME." is "GAME".
    while (comp.size() > 1 && comp.back() == '.') comp.remove_suffix(1);
    // Example: "..." trims to "." and is dropped like ".".
    if (comp.empty() || comp == ".") continue;
    parts.emplace_back(comp);
    if (last) break;
  }
  out.parts = std::move(parts);
  return out;
}

// The entry of `dir` whose name equals `name` without regard to case (the exact name first).
std::optional<std::string> match_entry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  // symlink_status makes a dangling link with the exact name still count as that entry.
  if (fs::exists(fs::symlink_status(dir / name, ec))) return name;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  std::optional<std::string> found;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (iequal(entry, name)) {
      // Of several names that differ only in case, the one that sorts first byte-wise wins, so the
      // choice does not depend on directory order.
      if (!found || entry < *found) found = entry;  // deterministic among case twins
    }
  }
  return found;
}

// Host path of a parsed name; `on_disk` gets the components with their on-disk case.
fs::path host_path(const ParsedName& parsed, std::vector<std::string>* on_disk = nullptr) {
  fs::path p = *drive_root(parsed.drive);
  bool exists = true;
  for (const std::string& part : parsed.parts) {
    std::string name = part;
    // Once a component is missing, the remaining ones keep the caller's case because nothing on
    // disk can match; a new file or directory gets that path.
    if (exists) {
      if (auto m = match_entry(p, part)) name = *m;
      else exists = false;
    }
    if (on_disk) on_disk->push_back(name);
    p /= name;
  }
  return p;
}

// Example: "GAME.PGN" fits, but "LONGNAME1.TXT" (a nine-character base) and "A.B.C" (a dot in the
// extension) do not; spaces are refused too.
bool fits_8_3(std::string_view name) {
  if (name == "." || name == "..") return true;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (ext.find('.') != std::string_view::npos) return false;
  for (unsigned char c : name)
    if (c == ' ' || !valid_component_char(c)) return false;
  return true;
}

// ---------------------------------------------------------------- attribute store
// Per host directory: the hidden, system and archive bits of the entries that have been set.
using AttributeMap = std::map<std::string, uint8_t>;  // upper-cased name -> bits
// The bits that POSIX lacks live only in this in-memory map for the life of the process, keyed by
// the parent directory path and then by the upper-cased name.
std::map<std::string, AttributeMap>& attribute_store() {
  static auto* store = new std::map<std::string, AttributeMap>;
  return *store;
}
constexpr uint8_t kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive;

uint8_t default_stored_bits(const fs::path& host, bool directory) {
  // Without a stored entry, a file has the archive bit, and a name starting with '.' is hidden.
  uint8_t bits = directory ? 0 : kAttrArchive;
  std::string name = host.filename().string();
  if (!name.empty() && name[0] == '.') bits |= kAttrHidden;
  return bits;
}

uint8_t stored_bits(const fs::path& host, bool directory) {
  auto& store = attribute_store();
  auto dir = store.find(host.parent_path().string());
  if (dir != store.end()) {
    auto e = dir->second.find(upper_string(host.filename().string()));
    if (e != dir->second.end()) return e->second;
  }
  return default_stored_bits(host, directory);
}

void store_bits(const fs::path& host, uint8_t bits) {
  attribute_store()[host.parent_path().string()][upper_string(host.filename().string())] =
      bits & kStoredBits;
}

void forget_bits(const fs::path& host) {
  auto& store = attribute_store();
  auto dir = store.find(host.parent_path().string());
  if (dir != store.end()) dir->second.erase(upper_string(host.filename().string()));
}

// Only a name with a stored entry gets the bit; files without one already default to archive.
void mark_archive(const fs::path& host) {
  auto& store = attribute_store();
  auto dir = store.find(host.parent_path().string());
  if (dir == store.end()) return;
  auto e = dir->second.find(upper_string(host.filename().string()));
  if (e != dir->second.end()) e->second |= kAttrArchive;
}

std::optional<uint8_t> host_attributes(const fs::path& host) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return std::nullopt;
  bool directory = S_ISDIR(st.st_mode);
  uint8_t bits = stored_bits(host, directory);
  if (directory) bits |= kAttrDirectory;
  // Read-only comes from the owner's write permission, not from the store.
  if (!(st.st_mode & S_IWUSR)) bits |= kAttrReadOnly;
  return bits;
}

bool host_read_only(const fs::path& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

// ---------------------------------------------------------------- open streams
File*& open_list() {
  static File* head = nullptr;
  return head;
}

}  // namespace

// ---------------------------------------------------------------- drives and names
void set_game_directory(const fs::path& dir) {
  std::error_code ec;
  fs::path abs = fs::absolute(dir, ec);
  drives().game_dir = (ec ? dir : abs).lexically_normal();
  drives().current_dirs[kDriveC].clear();
  drives().current_drive = kDriveC;
}

const fs::path& game_directory() {
  auto& state = drives();
  // Worked out once on first use from $CHESS_HOME or the working directory, then kept.
  if (!state.game_dir) {
    const char* home = std::getenv("CHESS_HOME");
    std::error_code ec;
    fs::path dir = (home && *home) ? fs::path(home) : fs::current_path(ec);
    fs::path abs = fs::absolute(dir, ec);
    state.game_dir = (ec ? dir : abs).lexically_normal();
  }
  return *state.game_dir;
}

void set_drive_root(char drive, const fs::path& dir) {
  char d = upper(drive);
  if (d < 'A' || d > 'Z') return;
  // C: cannot be unmapped: an empty path is ignored for it.
  if (d - 'A' == kDriveC) {
    if (!dir.empty()) set_game_directory(dir);
    return;
  }
  auto& state = drives();
  size_t i = static_cast<size_t>(d - 'A');
  if (dir.empty()) {
    state.roots[i].reset();
    // Unmapping the current drive makes C: current again.
    if (state.current_drive == d - 'A') state.current_drive = kDriveC;
  } else {
    std::error_code ec;
    fs::path abs = fs::absolute(dir, ec);
    state.roots[i] = (ec ? dir : abs).lexically_normal();
  }
  // Each remap or unmap puts the drive back at its root.
  state.current_dirs[i].clear();
}

bool drive_exists(char drive) {
  char d = upper(drive);
  return d >= 'A' && d <= 'Z' && drive_root(d - 'A').has_value();
}

bool map_cdrom_drive(char drive) {
  if (drive_exists(drive)) return true;
  const char* dir = std::getenv("CHESS_CDROM");
  if (dir && *dir && upper(drive) != 'A' + kDriveC) set_drive_root(drive, fs::path(dir));
  return drive_exists(drive);
}

int current_drive() { return drives().current_drive; }

bool set_current_drive(int drive) {
  if (!drive_root(drive) || !drive_ready(drive)) return false;
  drives().current_drive = drive;
  return true;
}

std::string current_directory() {
  // Example: with current directory GAMES\OLD on the current drive, the result is "\GAMES\OLD".
  return "\\" + drives().current_dirs[static_cast<size_t>(drives().current_drive)];
}

bool change_directory(std::string_view dos_path) {
  auto parsed = parse_name(dos_path);
  if (!parsed || !drive_ready(parsed->drive)) return false;
  std::vector<std::string> on_disk;
  fs::path host = host_path(*parsed, &on_disk);
  std::error_code ec;
  if (!fs::is_directory(host, ec)) return false;
  std::string dir;
  // The on-disk case is stored, so later relative names build on the real directory names.
  for (size_t i = 0; i < on_disk.size(); ++i) {
    if (i) dir += '\\';
    dir += on_disk[i];
  }
  drives().current_dirs[static_cast<size_t>(parsed->drive)] = dir;
  return true;
}

std::optional<fs::path> resolve(std::string_view dos_name) {
  auto parsed = parse_name(dos_name);
  if (!parsed) return std::nullopt;
  // Device names resolve to no host path; File::open deals with devices before it calls resolve.
  if (!parsed->parts.empty() && is_device_name(parsed->parts.back(), nullptr, nullptr))
    return std::nullopt;
  if (!drive_ready(parsed->drive)) return std::nullopt;
  return host_path(*parsed);
}

void set_critical_error_handler(CriticalErrorHandler handler) {
  drives().critical_error_handler = handler;
}

// ---------------------------------------------------------------- attributes and times
std::optional<uint8_t> get_attributes(std::string_view dos_name) {
  auto host = resolve(dos_name);
  if (!host) return std::nullopt;
  return host_attributes(*host);
}

bool set_attributes(std::string_view dos_name, uint8_t attributes) {
  auto host = resolve(dos_name);
  if (!host) return false;
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    // DOS keeps a directory's bit; only hidden and system may change.
    store_bits(*host, attributes & (kAttrHidden | kAttrSystem));
    return true;
  }
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears every write bit, while clearing it adds only the owner's. Example:
  // 0644 becomes 0444, and 0444 becomes 0644.
  mode_t wanted = (attributes & kAttrReadOnly) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  if (wanted != mode && ::chmod(host->c_str(), wanted) != 0) return false;
  // All the bits are passed on, but store_bits keeps only hidden, system and archive.
  store_bits(*host, attributes);
  return true;
}

DosTime to_dos_time(std::time_t t) {
  std::tm tm{};
  // Times before 1980 give the earliest DOS date, and times after 2107 give the latest, 31
  // December 2107 at 23:59:58.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return DosTime{(0 << 9) | (1 << 5) | 1, 0};
  if (tm.tm_year > 207) return DosTime{(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};
  DosTime d;
  // The year since 1980 goes in bits 9 to 15, the month in bits 5 to 8 and the day in bits 0 to 4;
  // the time counts seconds in two-second steps. Example: 2001-03-05 10:20:31 gives date
  // (21<<9)|(3<<5)|5 and time (10<<11)|(20<<5)|15.
  d.date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  d.time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return d;
}

std::time_t from_dos_time(DosTime t) {
  std::tm tm{};
  tm.tm_year = ((t.date >> 9) & 0x7F) + 80;
  tm.tm_mon = ((t.date >> 5) & 0x0F) - 1;
  tm.tm_mday = t.date & 0x1F;
  tm.tm_hour = (t.time >> 11) & 0x1F;
  tm.tm_min = (t.time >> 5) & 0x3F;
  tm.tm_sec = (t.time & 0x1F) * 2;
  // The time is taken as local time, and mktime decides daylight saving.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::optional<DosTime> get_file_time(std::string_view dos_name) {
  auto host = resolve(dos_name);
  if (!host) return std::nullopt;
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) return std::nullopt;
  return to_dos_time(st.st_mtime);
}

bool set_file_time(std::string_view dos_name, DosTime t) {
  auto host = resolve(dos_name);
  if (!host) return false;
  struct utimbuf times;
  // The access and modification times are both set to the one DOS time.
  times.actime = times.modtime = from_dos_time(t);
  return ::utime(host->c_str(), &times) == 0;
}

// ---------------------------------------------------------------- find first / next
namespace {

// One part (name or extension) of an 8.3 match.
bool match_part(std::string_view pat, std::string_view s) {
  size_t i = 0;
  for (; i < pat.size(); ++i) {
    char p = pat[i];
    if (p == '*') return true;
    if (i >= s.size()) {
      if (p != '?') return false;  // '?' also matches the blank padding after the name
      continue;
    }
    if (p != '?' && upper(p) != upper(s[i])) return false;
  }
  return i >= s.size();
}

void split_name(std::string_view name, std::string_view& base, std::string_view& ext) {
  size_t dot = name.rfind('.');
  // The last dot splits the name, so "A.B.C" gives "A.B" and "C"; a name whose only dot comes
  // first, like ".profile", has no extension.
  if (dot == std::string_view::npos || dot == 0) {
    base = name;
    ext = {};
  } else {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  std::string_view pb, pe, nb, ne;
  split_name(pattern, pb, pe);
  split_name(name, nb, ne);
  // Example: "*.*" matches any name, while "*" matches only names without an extension, since an
  // empty pattern part accepts only an empty part.
  return match_part(pb, nb) && match_part(pe, ne);
}

bool find_first(std::string_view pattern, uint8_t attributes, FindData& data) {
  data = FindData{};
  // The mask is whatever follows the last '\' or ':'. For "C:GAMES\*.PGN" the directory is
  // "C:GAMES\" and the mask is "*.PGN".
  size_t cut = pattern.find_last_of("\\:");
  std::string dir_part(cut == std::string_view::npos ? std::string_view{}
                                                     : pattern.substr(0, cut + 1));
  std::string_view mask = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  if (mask.empty()) return false;
  for (unsigned char c : mask)
    if (c != '*' && c != '?' && !valid_component_char(c)) return false;
  // With no directory part, the current directory of the current drive is searched.
  auto parsed = parse_name(dir_part.empty() ? std::string_view(".") : std::string_view(dir_part));
  if (!parsed || !drive_ready(parsed->drive)) return false;
  fs::path dir = host_path(*parsed);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return false;

  std::vector<FindData> found;
  // "." and ".." are listed only below the root, only when directories are asked for, and only
  // when the mask accepts an empty name, as "*.*" does.
  if ((attributes & kAttrDirectory) && !parsed->parts.empty() && wildcard_match(mask, "")) {
    for (const char* dots : {".", ".."}) {
      FindData d;
      d.name = dots;
      d.attributes = kAttrDirectory;
      struct stat st;
      if (::stat(dir.c_str(), &st) == 0) d.time = to_dos_time(st.st_mtime);
      found.push_back(std::move(d));
    }
  }
  std::vector<FindData> entries;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    struct stat st;
    if (::stat(it->path().c_str(), &st) != 0) continue;  // dangling link and the like
    bool directory = S_ISDIR(st.st_mode);
    // Only regular files and directories are listed.
    if (!directory && !S_ISREG(st.st_mode)) continue;
    auto attr = host_attributes(it->path());
    if (!attr) continue;
    uint8_t special = *attr & (kAttrDirectory | kAttrHidden | kAttrSystem);
    // Hidden, system and directory entries appear only when the caller's attributes include those
    // bits; normal files always pass.
    if ((special & ~attributes) != 0) continue;
    if (!wildcard_match(mask, name)) continue;
    FindData d;
    // Names that fit 8.3 are shown upper-cased; other names keep their host spelling.
    d.name = fits_8_3(name) ? upper_string(name) : name;
    d.attributes = *attr;
    d.time = to_dos_time(st.st_mtime);
    // Sizes above the 32-bit range are clamped to its maximum.
    d.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    entries.push_back(std::move(d));
  }
  std::sort(entries.begin(), entries.end(),
            [](const FindData& a, const FindData& b) { return a.name < b.name; });
  for (auto& e : entries) found.push_back(std::move(e));
  if (found.empty()) return false;
  // The list is reversed so that find_next can take entries from the back: the dot entries come
  // first, then the other names in byte order.
  std::reverse(found.begin(), found.end());
  data.pending = std::move(found);
  // find_first returns the first entry itself, through find_next.
  return find_next(data);
}

bool find_next(FindData& data) {
  if (data.pending.empty()) return false;
  FindData next = std::move(data.pending.back());
  data.pending.pop_back();
  data.name = std::move(next.name);
  data.attributes = next.attributes;
  data.time = next.time;
  data.size = next.size;
  return true;
}

// ---------------------------------------------------------------- files
bool file_exists(std::string_view dos_name) {
  auto host = resolve(dos_name);
  std::error_code ec;
  return host && fs::is_regular_file(*host, ec);
}

bool remove_file(std::string_view dos_name) {
  auto host = resolve(dos_name);
  std::error_code ec;
  if (!host || !fs::is_regular_file(*host, ec)) return false;
  // A read-only file is not deleted.
  if (host_read_only(*host)) return false;
  if (::unlink(host->c_str()) != 0) return false;
  forget_bits(*host);
  return true;
}

bool create_new_file(std::string_view dos_name) {
  auto host = resolve(dos_name);
  if (!host) return false;
  // O_EXCL makes the call fail when the name already exists, in the same step as the creation.
  const int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return false;
  ::close(fd);
  mark_archive(*host);
  return true;
}

namespace {

// Writes the whole block; false on a failed write.
bool write_fully(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    // An interrupted write is retried; a write of zero bytes counts as a failure, so the loop
    // cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The open file is still the one the path names.
bool still_named(int fd, const fs::path& host) {
  struct stat open_st, named_st;
  // The same device and inode mean the path has not been renamed away from, or replaced over, the
  // open file.
  return ::fstat(fd, &open_st) == 0 && ::stat(host.c_str(), &named_st) == 0 &&
         open_st.st_dev == named_st.st_dev && open_st.st_ino == named_st.st_ino;
}

// How often an append tries again after the file was taken away under it.
constexpr int kAppendAttempts = 100;

}  // namespace

bool append_shared(std::string_view dos_name, const void* data, size_t size) {
  auto host = resolve(dos_name);
  std::error_code ec;
  // An existing read-only file refuses appends.
  if (!host || (fs::exists(*host, ec) && host_read_only(*host))) return false;
  for (int attempt = 0; attempt < kAppendAttempts; ++attempt) {
    const int fd = ::open(host->c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd < 0) return false;
    bool done = false, ok = false;
    // Once the lock is held, the name is checked again. If take_shared has renamed the file away
    // in the meantime, the data would land in the taken file, so the append opens the name afresh
    // and tries again, up to kAppendAttempts times.
    if (::flock(fd, LOCK_EX) == 0 && still_named(fd, *host)) {
      ok = write_fully(fd, data, size);
      done = true;
    }
    ::close(fd);  // also releases the lock
    if (done) {
      mark_archive(*host);
      return ok;
    }
  }
  return false;
}

bool take_shared(std::string_view from, std::string_view to) {
  if (!rename_file(from, to)) return false;
  auto host = resolve(to);
  // Appends that reached the file before the rename hold its lock until they have written.
  const int fd = host ? ::open(host->c_str(), O_RDONLY) : -1;
  // Getting the exclusive lock means every append that already held it has finished writing; the
  // lock is dropped again at once.
  if (fd >= 0) {
    ::flock(fd, LOCK_EX);
    ::close(fd);
  }
  return true;
}

bool rename_file(std::string_view from, std::string_view to) {
  auto a = parse_name(from);
  auto b = parse_name(to);
  if (!a || !b || a->drive != b->drive) return false;  // DOS renames within one drive
  auto src = resolve(from);
  auto dst = resolve(to);
  std::error_code ec;
  // The call fails when the source is missing, or when anything, even a dangling link, already
  // holds the target name.
  if (!src || !dst || !fs::exists(*src, ec) || fs::exists(fs::symlink_status(*dst, ec)))
    return false;
  // The stored bits are read before the rename and moved to the new name after it.
  uint8_t bits = stored_bits(*src, fs::is_directory(*src, ec));
  // The target is refused in the same step as the rename, so two programs that rename onto
  // one name at once cannot both succeed (a file system without that step: test, then rename).
  if (::renameat2(AT_FDCWD, src->c_str(), AT_FDCWD, dst->c_str(), RENAME_NOREPLACE) != 0) {
    // Only when the kernel or file system does not support RENAME_NOREPLACE does it fall back to a
    // test followed by rename.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (fs::exists(fs::symlink_status(*dst, ec)) || ::rename(src->c_str(), dst->c_str()) != 0)
      return false;
  }
  forget_bits(*src);
  store_bits(*dst, bits);
  return true;
}

bool make_directory(std::string_view dos_name) {
  auto host = resolve(dos_name);
  std::error_code ec;
  if (!host || fs::exists(*host, ec)) return false;
  return ::mkdir(host->c_str(), 0777) == 0;
}

bool remove_directory(std::string_view dos_name) {
  auto parsed = parse_name(dos_name);
  if (!parsed || parsed->parts.empty()) return false;  // never the root
  auto host = resolve(dos_name);
  std::error_code ec;
  if (!host || !fs::is_directory(*host, ec)) return false;
  if (::rmdir(host->c_str()) != 0) return false;
  forget_bits(*host);
  return true;
}

std::optional<uint32_t> file_size(std::string_view dos_name) {
  auto host = resolve(dos_name);
  struct stat st;
  if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
}

bool replace_file(std::string_view from, std::string_view to) {
  auto a = parse_name(from);
  auto b = parse_name(to);
  if (!a || !b || a->drive != b->drive) return false;
  auto src = resolve(from);
  auto dst = resolve(to);
  std::error_code ec;
  if (!src || !dst || !fs::is_regular_file(*src, ec)) return false;
  // An existing target must be a regular file that can be written, and is then replaced.
  if (fs::exists(*dst, ec) && (!fs::is_regular_file(*dst, ec) || host_read_only(*dst)))
    return false;
  // The source is synced before the rename, so its data reaches the disk before it takes the
  // target's name.
  const int fd = ::open(src->c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  uint8_t bits = stored_bits(*src, false);
  // rename replaces an existing target in one step.
  if (::rename(src->c_str(), dst->c_str()) != 0) return false;
  forget_bits(*src);
  store_bits(*dst, bits);
  return true;
}

std::string scratch_stem() {
  char stem[16];
  // Only the low 24 bits of the process id are kept. Example: 0x1234567 gives "DK234567".
  std::snprintf(stem, sizeof stem, "DK%06X", static_cast<unsigned>(::getpid()) & 0xFFFFFFu);
  return stem;
}

bool same_file(std::string_view a, std::string_view b) {
  auto ha = resolve(a);
  auto hb = resolve(b);
  struct stat sa, sb;
  if (!ha || !hb || ::stat(ha->c_str(), &sa) != 0 || ::stat(hb->c_str(), &sb) != 0) return false;
  // Device and inode are compared, so two names that reach one file, through links or a different
  // case, are equal.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// ---------------------------------------------------------------- File
File::File(std::FILE* f, bool text, Device device)
    : f_(f), text_(text), open_(true), device_(device) {
  // Each File goes to the front of a doubly linked list of open streams, where close_all_files can
  // reach it.
  File*& head = open_list();
  next_open_ = head;
  if (head) head->prev_open_ = this;
  head = this;
}

File::~File() { close(); }

std::unique_ptr<File> File::open(std::string_view dos_name, std::string_view mode) {
  // The mode is r, w or a, followed by at most one '+' and at most one of 'b' or 't', in any
  // order; anything else, such as "rbt" or "r++", is refused.
  if (mode.empty() || std::strchr("rwa", mode[0]) == nullptr) return nullptr;
  bool plus = false, binary = false, text = false;
  for (char c : mode.substr(1)) {
    if (c == '+' && !plus) plus = true;
    else if (c == 'b' && !binary && !text) binary = true;
    else if (c == 't' && !binary && !text) text = true;
    else return nullptr;
  }
  // Text mode is used when neither 'b' nor 't' is given.
  bool is_text = !binary;
  char kind = mode[0];

  // Devices are found by their name in any directory, as DOS does.
  auto parsed = parse_name(dos_name);
  if (!parsed) return nullptr;
  bool printer = false, null_device = false;
  if (!parsed->parts.empty() && is_device_name(parsed->parts.back(), &printer, &null_device)) {
    // PRN and LPT1 can only be written, NUL accepts any mode, and the other devices cannot be
    // opened.
    if (printer && kind != 'r') return std::unique_ptr<File>(new File(nullptr, is_text, Device::Printer));
    if (null_device) return std::unique_ptr<File>(new File(nullptr, is_text, Device::Null));
    return nullptr;
  }

  auto host = resolve(dos_name);
  if (!host) return nullptr;
  struct stat st;
  bool exists = ::stat(host->c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return nullptr;
  // A file without owner write permission opens only for plain reading.
  if (exists && (kind != 'r' || plus) && !(st.st_mode & S_IWUSR)) return nullptr;  // read-only
  std::string cmode(1, kind);
  if (plus) cmode += '+';
  // The host stream is always binary; File itself handles the CR LF and Ctrl-Z rules of text mode.
  cmode += 'b';
  std::FILE* f = std::fopen(host->c_str(), cmode.c_str());
  if (!f) return nullptr;
  if (kind != 'r' || plus) mark_archive(*host);
  return std::unique_ptr<File>(new File(f, is_text, Device::None));
}

bool File::is_open() const { return open_; }

void File::before_read() {
  // A C stream needs a positioning call between a write and a following read, and the other way
  // round; a zero-offset fseek supplies it.
  if (f_ && last_op_ == LastOp::Write) std::fseek(f_, 0, SEEK_CUR);
  last_op_ = LastOp::Read;
}

void File::before_write() {
  if (f_ && last_op_ == LastOp::Read) std::fseek(f_, 0, SEEK_CUR);
  last_op_ = LastOp::Write;
}

int File::raw_getc() {
  // After a Ctrl-Z in text mode, every read reports end of file until a seek clears it.
  if (!open_ || !f_ || ctrlz_) {
    eof_ = true;
    return EOF;
  }
  int c = std::getc(f_);
  if (c == EOF) eof_ = true;
  return c;
}

int File::getc() {
  if (!open_) return EOF;
  before_read();
  int c = raw_getc();
  if (!text_ || c == EOF) return c;
  // In text mode the byte 0x1A ends the file.
  if (c == 0x1A) {
    ctrlz_ = eof_ = true;
    return EOF;
  }
  // CR LF becomes LF; a lone CR is returned as it is, and the character after it is put back.
  if (c == '\r') {
    int next = std::getc(f_);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, f_);
  }
  return c;
}

size_t File::read(void* buffer, size_t size) {
  if (!open_ || size == 0) return 0;
  before_read();
  if (!f_) {
    eof_ = true;
    return 0;
  }
  if (!text_) {
    size_t n = std::fread(buffer, 1, size, f_);
    // A short read marks end of file.
    if (n < size) eof_ = true;
    return n;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  size_t n = 0;
  while (n < size) {
    int c = getc();
    if (c == EOF) break;
    out[n++] = static_cast<unsigned char>(c);
  }
  return n;
}

char* File::gets(char* buffer, int size) {
  if (!open_ || size <= 0) return nullptr;
  int n = 0;
  while (n < size - 1) {
    int c = getc();
    if (c == EOF) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  // The result is null only when nothing was read; a buffer of size 1 always gets an empty string.
  return n == 0 && size > 1 ? nullptr : buffer;
}

bool File::write_raw(const char* data, size_t size) {
  if (size == 0) return true;
  switch (device_) {
    // Printer output goes straight to the printer sink instead of a stream, and NUL discards its
    // output.
    case Device::Printer: return platform::printer_write(data, size);
    case Device::Null: return true;
    case Device::None: break;
  }
  if (std::fwrite(data, 1, size, f_) != size) {
    error_ = true;
    return false;
  }
  return true;
}

size_t File::write(const void* data, size_t size) {
  if (!open_ || size == 0) return 0;
  before_write();
  const char* p = static_cast<const char*>(data);
  // In binary mode the write is all or nothing.
  if (!text_) return write_raw(p, size) ? size : 0;
  size_t done = 0;
  while (done < size) {
    const void* nl = std::memchr(p + done, '\n', size - done);
    // Text mode writes each LF as CR LF, and the count returned is in caller bytes: "a\nb" counts
    // 3 though 4 bytes are written.
    size_t chunk = nl ? static_cast<size_t>(static_cast<const char*>(nl) - (p + done)) : size - done;
    if (!write_raw(p + done, chunk)) return done;
    done += chunk;
    if (nl) {
      if (!write_raw("\r\n", 2)) return done;
      ++done;
    }
  }
  return done;
}

bool File::putc(int c) {
  char ch = static_cast<char>(c);
  return write(&ch, 1) == 1;
}

bool File::puts(std::string_view text) { return write(text.data(), text.size()) == text.size(); }

int File::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The length is measured on a copy of the argument list first, since a va_list can be used only
  // once.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) {
    va_end(args);
    return -1;
  }
  // The extra byte holds the terminator vsnprintf writes; resize removes it afterwards.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.resize(static_cast<size_t>(n));
  return write(text.data(), text.size()) == text.size() ? n : -1;
}

bool File::seek(long offset, int whence) {
  if (!open_ || !f_) return false;
  // A seek clears the end-of-file and Ctrl-Z state and the record of the last operation, so
  // reading can resume.
  eof_ = ctrlz_ = false;
  last_op_ = LastOp::None;
  return std::fseek(f_, offset, whence) == 0;
}

long File::tell() {
  if (!open_ || !f_) return 0;
  return std::ftell(f_);
}

bool File::eof() const { return eof_; }

bool File::error() const { return error_ || (open_ && f_ && std::ferror(f_)); }

bool File::flush() {
  if (!open_) return false;
  return !f_ || std::fflush(f_) == 0;
}

bool File::close() {
  if (!open_) return false;
  open_ = false;
  // The File leaves the open list before its stream closes; close_all_files relies on each close
  // taking the head off the list.
  if (prev_open_) prev_open_->next_open_ = next_open_;
  else open_list() = next_open_;
  if (next_open_) next_open_->prev_open_ = prev_open_;
  prev_open_ = next_open_ = nullptr;
  // The result is false when an earlier write failed, when the stream reports an error, or when
  // fclose fails.
  bool ok = !error_;
  if (f_) {
    if (std::ferror(f_)) ok = false;
    if (std::fclose(f_) != 0) ok = false;
    f_ = nullptr;
  }
  return ok;
}

uint32_t File::size() {
  if (!open_ || !f_) return 0;
  // Buffered writes are flushed first so that the size includes them.
  std::fflush(f_);
  struct stat st;
  if (::fstat(fileno(f_), &st) != 0) return 0;
  return st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
}

// Each close removes the head, so the loop ends once the list is empty.
void close_all_files() {
  while (File* f = open_list()) f->close();
}

std::optional<std::vector<uint8_t>> read_all(std::string_view dos_name) {
  auto f = File::open(dos_name, "rb");
  if (!f) return std::nullopt;
  // The buffer is sized from the file, and a short read fails the whole call.
  std::vector<uint8_t> data(f->size());
  if (!data.empty() && f->read(data.data(), data.size()) != data.size()) return std::nullopt;
  return data;
}

bool write_all(std::string_view dos_name, const void* data, size_t size) {
  auto f = File::open(dos_name, "wb");
  if (!f) return false;
  bool ok = size == 0 || f->write(data, size) == size;
  // close is called here so that a failed flush while closing makes the call return false.
  return f->close() && ok;
}

}  // namespace dos
