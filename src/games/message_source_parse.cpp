// The message source format, read by the program's built-in copy and by the resource compiler.
#include <string>

#include "games/message_source.h"

namespace {

// Checked after each digit, so the number never overflows: "10000" fails at its fifth digit.
constexpr int kMaxMessageNumber = 9999;

class SourceReader {
 public:
  explicit SourceReader(std::string_view text) : text_(text) {}

  // Each entry is a number, then one or more quoted pieces joined into one text (12 "ab" "cd"
  // gives message 12 the text abcd); blanks and # comments may come between tokens. The map is
  // cleared first and keeps earlier entries when a later one fails.
  bool read(std::map<int, std::string>* messages, std::string* error) {
    messages->clear();
    skip_space();
    while (pos_ < text_.size()) {
      int number = 0;
      if (!is_digit(peek())) return fail(error, "a message number was expected");
      while (is_digit(peek())) {
        number = number * 10 + (text_[pos_++] - '0');
        if (number > kMaxMessageNumber) return fail(error, "message number above 9999");
      }
      if (messages->count(number))
        return fail(error, "message " + std::to_string(number) + " is given twice");
      skip_space();
      if (peek() != '"') return fail(error, "a quoted text was expected after the number");
      std::string text;
      while (peek() == '"') {
        if (!read_quoted(&text, error)) return false;
        skip_space();
      }
      (*messages)[number] = std::move(text);
    }
    return true;
  }

 private:
  static bool is_digit(int c) { return c >= '0' && c <= '9'; }
  static int hex_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // Bytes are read unsigned and the end gives -1, so bytes from 0x80 up are never taken for the
  // end.
  int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }

  // Blanks, tabs, line ends and comments.
  void skip_space() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  bool read_quoted(std::string* out, std::string* error) {
    ++pos_;  // the opening quote
    for (;;) {
      const int c = peek();
      // A text must close on its own line, so every line end passes through skip_space and line_
      // stays exact.
      if (c < 0 || c == '\n') return fail(error, "the text is not closed by a quote");
      ++pos_;
      if (c == '"') return true;
      if (c != '\\') {
        if (c < 0x20 || c > 0x7E)
          return fail(error, "a byte outside printable ASCII must be written as an escape");
        out->push_back(static_cast<char>(c));
        continue;
      }
      const int e = peek();
      ++pos_;
      switch (e) {
        case 'n': out->push_back('\n'); break;
        case 't': out->push_back('\t'); break;
        case 'r': out->push_back('\r'); break;
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        case 'x': {
          const int hi = hex_value(peek());
          // peek looks only at the current byte, so the second digit is bounds-checked here; a
          // text that ends early gives -1 and fails.
          const int lo = pos_ + 1 < text_.size() ? hex_value(text_[pos_ + 1]) : -1;
          if (hi < 0 || lo < 0) return fail(error, "\\x needs two hexadecimal digits");
          pos_ += 2;
          // A zero byte would end the text early when read through message_text's C string.
          if (hi == 0 && lo == 0) return fail(error, "the byte 00 cannot be part of a text");
          out->push_back(static_cast<char>(hi * 16 + lo));
          break;
        }
        // This also catches a backslash as the last byte, where peek gives -1.
        default: return fail(error, "unknown escape");
      }
    }
  }

  bool fail(std::string* error, const std::string& what) {
    if (error) *error = "line " + std::to_string(line_) + ": " + what;
    return false;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

bool parse_message_source(std::string_view text, std::map<int, std::string>* messages,
                          std::string* error) {
  return SourceReader(text).read(messages, error);
}
