// Checks of the files the commands read, so that a directory, a binary file or an empty file is
// refused with a message instead of being read as nothing.
#pragma once

#include <fstream>
#include <string>

#include "games/text_lines.h"

namespace tool {

// "" when `path` is a regular file that can be opened; else the reason it cannot be read.
std::string unreadable_file_reason(const std::string& path);

// True when the start of the file does not look like text: more than one byte in ten of its
// first 4 KB is a control character other than tab, line feed, form feed and carriage return.
// (A single stray byte in a text file does not make it binary.)
bool looks_binary(const std::string& path);

// The lines of a file of the host system for the game readers, CR LF or LF.
class HostFileLines : public TextLines {
 public:
  explicit HostFileLines(std::ifstream& in) : in_(in) {}
  bool next(std::string& line) override {
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  long position() const override { return static_cast<long>(in_.tellg()); }

 private:
  std::ifstream& in_;
};

}  // namespace tool
