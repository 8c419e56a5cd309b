// Lines of a text, read one after the other from a DOS file or from memory, without their line
// ends (LF or CR LF).
#pragma once

#include <string>
#include <string_view>

namespace dos {
class File;
}

class TextLines {
 public:
  virtual ~TextLines() = default;
  // The next line; false at the end of the text.
  virtual bool next(std::string& line) = 0;
  // How far the reading has come, as bytes of the text (for progress figures).
  virtual long position() const = 0;
};

// Lines of an open stream (text or binary mode).
class FileLines : public TextLines {
 public:
  explicit FileLines(dos::File& file) : file_(file) {}
  bool next(std::string& line) override;
  long position() const override;

 private:
  dos::File& file_;
};

// Lines of a text in memory (the text must outlive the reader).
class MemoryLines : public TextLines {
 public:
  explicit MemoryLines(std::string_view text) : text_(text) {}
  bool next(std::string& line) override;
  long position() const override { return static_cast<long>(pos_); }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};
