/*
 * Reads and writes strings in the two binary layouts through dos::File and edits text lines in
 * place.
 */
#include "system/string_io.h"

#include <cstring>

#include "platform/dos_files.h"

size_t read_counted_string(char* buffer, dos::File* stream) {
  // The buffer is emptied first, so an early return leaves an empty string.
  buffer[0] = '\0';
  int n = stream->getc();
  // The count byte is 0..255, so the buffer needs at most 256 bytes with its terminator.
  if (n == EOF) return 0;
  size_t length = static_cast<size_t>(n);
  if (length > 0 && stream->read(buffer, length) != length) {
    buffer[0] = '\0';
    return 0;
  }
  buffer[length] = '\0';
  // The count byte is included: "abc" returns 4, an empty string 1.
  return 1 + length;
}

size_t write_counted_string(const char* text, dos::File* stream) {
  size_t length = std::strlen(text);
  if (length > kCountedStringMax) length = kCountedStringMax;
  // The cut above keeps the length within one byte.
  unsigned char n = static_cast<unsigned char>(length);
  if (stream->write(&n, 1) != 1) return 0;
  if (length > 0 && stream->write(text, length) != length) return 0;
  return 1 + length;
}

size_t read_zstring(char* buffer, dos::File* stream, size_t size) {
  if (size == 0) return 0;
  size_t n = 0;
  while (n + 1 < size) {
    int c = stream->getc();
    // A zero byte is consumed but not stored.
    if (c == EOF || c == 0) break;
    buffer[n++] = static_cast<char>(c);
  }
  // With size 1 no byte is read and the buffer holds an empty string.
  buffer[n] = '\0';
  return n;
}

void trim_line(char* line) {
  size_t skip = 0;
  while (line[skip] == ' ') ++skip;
  // memmove because the ranges overlap; the +1 moves the terminator too.
  if (skip) std::memmove(line, line + skip, std::strlen(line + skip) + 1);
  if (char* nl = std::strchr(line, '\n')) *nl = '\0';
}
