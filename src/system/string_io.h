// Strings in binary files (counted: a length byte and the bytes; zero-terminated) and the
// trimming of text lines.
#pragma once

#include <cstddef>

namespace dos {
class File;
}

constexpr size_t kCountedStringMax = 255;

// Reads a counted string into `buffer` (room for 256 bytes) and terminates it. Returns the
// bytes consumed (1 + n), 0 on a short read (the buffer then holds an empty string).
size_t read_counted_string(char* buffer, dos::File* stream);
// Writes `text` as a counted string; a text longer than 255 bytes is cut to 255 so that the
// file stays readable. Returns the bytes written (1 + n), 0 on failure.
size_t write_counted_string(const char* text, dos::File* stream);
// Reads characters up to a zero byte, the end of the file or `size` - 1 characters, and
// terminates the buffer. Returns the length.
size_t read_zstring(char* buffer, dos::File* stream, size_t size);
// Removes leading spaces and cuts the line at its first newline.
void trim_line(char* line);
