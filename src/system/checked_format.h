// printf-style formatting of formats that come from files (resource messages): the format is
// checked against the typed arguments before anything is formatted, and a format whose
// conversions do not match them in number or type is refused, never run.
//
// Accepted conversions: %d %i %u %x %X %o (an int or a long argument; 'h' and 'l' allowed),
// %c (a char or an int), %s (a non-null string), %% ; flags "-+ #0", a width and a precision
// (numbers up to 1024, or '*' taking an int argument). Everything else (%n, %p, floating
// point, positional arguments, other length modifiers) is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class FormatArg {
 public:
  enum class Kind : uint8_t { Int, Long, Char, String };

  FormatArg(int v) : kind_(Kind::Int), integer_(v) {}
  FormatArg(unsigned v) : kind_(Kind::Int), integer_(v) {}
  FormatArg(long v) : kind_(Kind::Long), integer_(v) {}
  FormatArg(unsigned long v) : kind_(Kind::Long), integer_(static_cast<long long>(v)) {}
  FormatArg(long long v) : kind_(Kind::Long), integer_(v) {}
  FormatArg(char c) : kind_(Kind::Char), integer_(static_cast<unsigned char>(c)) {}
  FormatArg(const char* s) : kind_(Kind::String), string_(s) {}
  FormatArg(const std::string& s) : kind_(Kind::String), string_(s.c_str()) {}

  Kind kind() const { return kind_; }
  long long integer() const { return integer_; }
  const char* string() const { return string_; }

 private:
  Kind kind_;
  long long integer_ = 0;
  const char* string_ = nullptr;
};

// The formatted text, or nothing when the format does not match the arguments.
std::optional<std::string> checked_format(std::string_view format,
                                          std::span<const FormatArg> args);
inline std::optional<std::string> checked_format(std::string_view format,
                                                 std::initializer_list<FormatArg> args) {
  return checked_format(format, std::span<const FormatArg>(args.begin(), args.size()));
}
// The same into a buffer (cut to fit, always terminated). False, with an empty buffer, when
// the format is refused.
bool checked_format_to(char* out, size_t size, std::string_view format,
                       std::span<const FormatArg> args);
inline bool checked_format_to(char* out, size_t size, std::string_view format,
                              std::initializer_list<FormatArg> args) {
  return checked_format_to(out, size, format,
                           std::span<const FormatArg>(args.begin(), args.size()));
}
