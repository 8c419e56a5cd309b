/*
 * Builds and splits DOS paths, packs file extensions for comparison, copies strings within a bound
 * and turns file times into date text through the dos layer.
 */
#include "games/file_names.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "platform/dos_files.h"

PathParts split_path(std::string_view path) {
  PathParts p;
  if (path.size() >= 2 && path[1] == ':') {
    p.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  const size_t slash = path.rfind('\\');
  if (slash != std::string_view::npos) {
    p.directory = std::string(path.substr(0, slash + 1));
    path.remove_prefix(slash + 1);
  }
  const size_t dot = path.find('.');
  // The name stops at the first dot, so "GAMES.OLD.CHG" gives the name "GAMES" and the extension
  // ".OLD.CHG".
  p.name = std::string(path.substr(0, dot));
  if (dot != std::string_view::npos) p.extension = std::string(path.substr(dot));
  return p;
}

std::string build_file_name(std::string_view path, std::string_view extension) {
  PathParts p = split_path(path);
  std::string drive = p.drive;
  if (drive.empty()) {
    drive = "A:";
    drive[0] = static_cast<char>('A' + dos::current_drive());
  }
  std::string directory = p.directory;
  // A directory that does not start with a backslash is joined under the current directory, and a
  // closing backslash is then ensured.
  if (directory.empty() || directory[0] != '\\') {
    // The current directory is "\" at the root, else "\NAME" without a closing backslash.
    std::string current = dos::current_directory();
    if (current.empty() || current.back() != '\\') current += '\\';
    directory = current + directory;
  }
  if (directory.back() != '\\') directory += '\\';
  // The path's own extension gives way to the one passed in, and the name is cut to 8 characters.
  std::string out = drive + directory + p.name.substr(0, 8) + "." + std::string(extension);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

uint32_t file_extension(std::string_view path) {
  size_t start = path.find_last_of("\\:");
  start = start == std::string_view::npos ? 0 : start + 1;
  const size_t dot = path.rfind('.');
  // Only a dot after the last backslash or colon counts: C:\DB.X\GAMES gives 0, and "a.CBF" packs
  // ".cbf", which equals kForeignCollectionExtension.
  if (dot == std::string_view::npos || dot < start) return 0;
  // At most four characters are kept, the dot included, so ".cbfx" compares as ".cbf".
  std::string ext(path.substr(dot, 4));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return pack_extension(ext);
}

int file_not_writable(const char* path) {
  std::unique_ptr<dos::File> f = dos::File::open(path, "rb+");
  return f ? 0 : 1;
}

size_t copy_string_bounded(char* out, const char* text, size_t n) {
  if (n == 0) return 0;
  const size_t k = strnlen(text, n - 1);
  std::memcpy(out, text, k);
  out[k] = 0;
  return k + 1;
}

std::string date_text(std::time_t time) {
  if (time == 0) return {};
  std::tm tm{};
  if (!localtime_r(&time, &tm)) return {};
  char buffer[32];
  // The run-time's asctime layout without its newline.
  if (std::strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S %Y", &tm) == 0) return {};
  // A leading zero in the day becomes a blank, giving asctime's space-padded day: "Jun 03" becomes
  // "Jun  3".
  if (buffer[8] == '0') buffer[8] = ' ';
  return buffer;
}

std::time_t file_time(const char* path) {
  std::optional<dos::DosTime> t = dos::get_file_time(path);
  return t ? dos::from_dos_time(*t) : 0;
}
