// File names of the shared-directory link: the record files KVTnnn.TMP, the rendezvous and
// access-test files, and the check of a name the other program sends us.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kLinkRendezvousName = "TEMP.TMP";
inline constexpr const char* kLinkAccessTestName = "TEST.TMP";
inline constexpr int kLinkNameBytes = 11;  // "KVTnnn.TMP" and its terminating zero
inline constexpr int kLinkMaxFileNumber = 999;

// A bare DOS 8.3 name: 1-8 letters, digits, '_' or '-', optionally a dot and 1-3 more. No
// drive, no directory, no "." or "..", nothing a host path could make more of.
bool is_bare_short_name(std::string_view name);

// The directory as typed, without trailing backslashes (a drive root keeps "C:\").
std::string trim_link_directory(std::string_view typed);
// "DIR\NAME"; a directory ending in a backslash (a drive root) gets none added.
std::string link_path(std::string_view directory, std::string_view name);

// The number of the own record file among the names in the directory: the highest number of a
// "KVTnnn.TMP" plus one, 0 when there is none. After 999 the lowest free number is taken, so
// the name keeps three digits; nothing when all thousand are taken.
std::optional<int> next_link_file_number(const std::vector<std::string>& names);
// "KVTnnn.TMP" for 0-999.
std::string link_file_name(int number);
