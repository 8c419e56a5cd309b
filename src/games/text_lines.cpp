/*
 * Reads lines one at a time. FileLines joins File::gets pieces of up to 1024 bytes until a
 * newline, and MemoryLines slices a string_view at each '\n'; both drop a trailing CR.
 */
#include "games/text_lines.h"

#include <cstring>

#include "platform/dos_files.h"

bool FileLines::next(std::string& line) {
  line.clear();
  char buffer[1024];
  bool any = false;
  while (file_.gets(buffer, sizeof buffer)) {
    any = true;
    const size_t n = std::strlen(buffer);
    if (n && buffer[n - 1] == '\n') {
      line.append(buffer, n - 1);
      break;
    }
    line.append(buffer, n);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // True when any piece was read, so a last line without a newline still counts.
  return any;
}

long FileLines::position() const { return const_cast<dos::File&>(file_).tell(); }

bool MemoryLines::next(std::string& line) {
  if (pos_ >= text_.size()) return false;
  size_t end = text_.find('\n', pos_);
  if (end == std::string_view::npos) end = text_.size();
  line.assign(text_.substr(pos_, end - pos_));
  pos_ = end + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}
