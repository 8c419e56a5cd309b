// DOS path pieces, file-name building, the extension test of the collection layer, a bounded
// string copy, the date text of a time and the time of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

struct PathParts {
  std::string drive;      // "d:" or empty
  std::string directory;  // up to and including the last backslash, or empty
  std::string name;       // up to the first "." after the directory
  std::string extension;  // from that "." (included) to the end, or empty
};
PathParts split_path(std::string_view path);

// The path's drive (the current drive when none), its directory (a directory that does not
// start with a backslash lies under the current directory), its name cut to 8 characters and
// the extension: "%s%s%s.%s", upper case. "games" with "CHG" in C:\DATABASE gives
// "C:\DATABASE\GAMES.CHG".
std::string build_file_name(std::string_view path, std::string_view extension);

// The last "." of the path's last component and up to three characters after it, lower case,
// packed into a word (first character in the low byte); 0 when there is none.
uint32_t file_extension(std::string_view path);
constexpr uint32_t pack_extension(std::string_view ext) {
  uint32_t v = 0;
  for (size_t i = 0; i < ext.size() && i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<uint8_t>(ext[i])) << (8 * i);
  return v;
}
constexpr uint32_t kForeignCollectionExtension = pack_extension(".cbf");

// 1 when the file cannot be opened for update.
int file_not_writable(const char* path);

// At most n - 1 characters and always a terminating NUL (nothing when n is 0). Returns the
// bytes written, the NUL included.
size_t copy_string_bounded(char* out, const char* text, size_t n);

// The run-time library's date text of a time ("Wed Jun 30 21:49:08 1993", 24 characters),
// empty for 0.
std::string date_text(std::time_t time);

// The modification time of a file, 0 when it cannot be read.
std::time_t file_time(const char* path);
