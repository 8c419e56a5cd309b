// Checks of the files the commands read, so that a directory, a binary file or an empty file is
// refused with a message instead of being read as nothing.
#pragma once

#include <string>

namespace tool {

// "" when `path` is a regular file that can be opened; else the reason it cannot be read.
std::string unreadable_file_reason(const std::string& path);

// True when the start of the file does not look like text: more than one byte in ten of its
// first 4 KB is a control character other than tab, line feed, form feed and carriage return.
// (A single stray byte in a text file does not make it binary.)
bool looks_binary(const std::string& path);

}  // namespace tool
