/*
 * Answers whether a host path can be read as a file and whether it looks like text, using a status
 * query, an open attempt and a 4 KB sample of its start.
 */
#include "app/tool/input_files.h"

#include <filesystem>
#include <fstream>

namespace tool {

std::string unreadable_file_reason(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // A failed status query is reported as "does not exist", whatever the reason for the failure
  // was.
  if (ec || !std::filesystem::exists(status)) return path + " does not exist";
  if (std::filesystem::is_directory(status)) return path + " is a directory, not a file";
  if (!std::filesystem::is_regular_file(status)) return path + " is not a regular file";
  std::ifstream in(path, std::ios::binary);
  if (!in) return path + " cannot be opened";
  return "";
}

bool looks_binary(const std::string& path) {
  constexpr std::streamsize kSample = 4096;
  std::ifstream in(path, std::ios::binary);
  char buffer[kSample];
  in.read(buffer, kSample);
  const std::streamsize n = in.gcount();
  int control = 0;
  for (std::streamsize i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(buffer[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') ++control;
  }
  // This is the integer form of control/n > 1/10. An empty or unopenable file gives 0 > 0, so it
  // is not called binary. Example: 410 control bytes in 4096 gives 4100 > 4096, so the file is
  // binary, while 409 gives 4090 and it is not.
  return control * 10 > n;
}

}  // namespace tool
