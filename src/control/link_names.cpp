/*
 * Builds and checks the link's file names. Record names KVTnnn.TMP are matched without regard to
 * case, and the next own number is taken from the names found in the directory. Paths are joined
 * with backslashes, and a name from the peer passes only as a bare short name.
 */
#include "control/link_names.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace {

constexpr size_t kStemMax = 8;
constexpr size_t kExtensionMax = 3;
constexpr std::string_view kRecordPrefix = "KVT";
constexpr std::string_view kRecordExtension = ".TMP";
constexpr size_t kDigits = 3;

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

bool name_part(std::string_view part, size_t max) {
  if (part.empty() || part.size() > max) return false;
  for (char c : part)
    if (!name_char(c)) return false;
  return true;
}

// Compares ignoring ASCII case, so "kvt042.tmp" matches the prefix and extension.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The number of "KVTnnn.TMP", or -1 for any other name.
int record_file_number(std::string_view name) {
  // Names must be exactly ten characters; "KVT042.TMP" gives 42, while "KVT42.TMP" or "KVT04A.TMP"
  // give -1.
  const size_t length = kRecordPrefix.size() + kDigits + kRecordExtension.size();
  if (name.size() != length || !same_text(name.substr(0, kRecordPrefix.size()), kRecordPrefix) ||
      !same_text(name.substr(kRecordPrefix.size() + kDigits), kRecordExtension))
    return -1;
  int number = 0;
  for (char c : name.substr(kRecordPrefix.size(), kDigits)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

bool is_bare_short_name(std::string_view name) {
  // Only the first dot splits the name; a second dot lands in the extension and fails name_char,
  // so "A.B.C" and ".." are both rejected.
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return name_part(name, kStemMax);
  return name_part(name.substr(0, dot), kStemMax) &&
         name_part(name.substr(dot + 1), kExtensionMax);
}

std::string trim_link_directory(std::string_view typed) {
  std::string dir(typed);
  while (!dir.empty() && dir.back() == '\\') dir.pop_back();
  // "C:" alone would name the drive's current directory; "C:\" is its root.
  if (dir.size() == 2 && dir[1] == ':') dir += '\\';
  return dir;
}

std::string link_path(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // An empty directory gives the bare name.
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += name;
  return path;
}

std::optional<int> next_link_file_number(const std::vector<std::string>& names) {
  std::array<bool, kLinkMaxFileNumber + 1> taken{};
  int highest = -1;
  for (const std::string& name : names) {
    const int number = record_file_number(name);
    if (number < 0) continue;
    taken[static_cast<size_t>(number)] = true;
    if (number > highest) highest = number;
  }
  // For example, KVT002.TMP and KVT005.TMP give 6, and an empty list gives 0; the search for the
  // lowest free number starts only once 999 is taken.
  if (highest < kLinkMaxFileNumber) return highest + 1;
  for (int number = 0; number <= kLinkMaxFileNumber; ++number)
    if (!taken[static_cast<size_t>(number)]) return number;
  return std::nullopt;
}

std::string link_file_name(int number) {
  char name[16];
  // The 16-byte buffer holds the ten characters and the terminating zero for 0-999.
  std::snprintf(name, sizeof name, "KVT%03d.TMP", number);
  return name;
}
