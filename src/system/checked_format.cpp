/*
 * Walks the format once, copying plain characters and, for each conversion, reading its flags,
 * width, precision and length, checking the next argument's kind, and rebuilding a clean
 * conversion with a long long length for snprintf to format. read_count takes '*' values from the
 * same argument cursor, so a star's int comes before the value it applies to. A mismatch, an
 * unknown conversion or a left-over argument gives nullopt, never partial text. checked_format_to
 * copies the result into a fixed buffer.
 */
#include "system/checked_format.h"

#include <cstdio>
#include <cstring>

namespace {

// The cap on every width and precision, whether written as digits or given by '*', which bounds
// each conversion's output.
constexpr int kMaxWidth = 1024;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number of the format, or '*' taking an int argument. False when refused.
bool read_count(std::string_view format, size_t& i, const FormatArg*& arg, const FormatArg* end,
                int& value, bool allow_negative_star) {
  if (i < format.size() && format[i] == '*') {
    ++i;
    if (arg == end || arg->kind() != FormatArg::Kind::Int) return false;
    long long v = arg->integer();
    ++arg;
    // A negative '*' width is kept, and printf reads it as left-justified: -5 becomes "%-5". A
    // negative precision becomes -1, which the caller leaves out.
    if (v < 0 && !allow_negative_star) v = -1;  // a negative precision means none
    if (v > kMaxWidth || v < -kMaxWidth) return false;
    value = static_cast<int>(v);
    return true;
  }
  long long v = 0;
  while (i < format.size() && is_digit(format[i])) {
    v = v * 10 + (format[i++] - '0');
    // Checked after each digit, so a long run of digits is refused before v can overflow: "1025"
    // stops at its fourth digit.
    if (v > kMaxWidth) return false;
  }
  value = static_cast<int>(v);
  return true;
}

// One checked conversion, `conversion_text` built here from the parsed parts and `value` of its type.
template <typename T>
void append_formatted(std::string& out, const std::string& conversion_text, T value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The first call, with no buffer, only measures. The second writes into room for the text plus
  // its terminator, and the last resize drops the terminator.
  int n = std::snprintf(nullptr, 0, conversion_text.c_str(), value);
  if (n <= 0) return;
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(n) + 1);
  std::snprintf(out.data() + at, static_cast<size_t>(n) + 1, conversion_text.c_str(), value);
  out.resize(at + static_cast<size_t>(n));
#pragma GCC diagnostic pop
}

}  // namespace

std::optional<std::string> checked_format(std::string_view format,
                                          std::span<const FormatArg> args) {
  std::string out;
  const FormatArg* arg = args.data();
  const FormatArg* end = args.data() + args.size();
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // Flags, width, precision, length, conversion.
    std::string conversion_text = "%";
    // strchr also matches the terminating null, so the second test keeps a '\0' inside the view
    // from being read as a flag.
    while (i < format.size() && std::strchr("-+ #0", format[i]) && format[i] != '\0')
      conversion_text += format[i++];
    int width = 0;
    bool has_width = i < format.size() && (format[i] == '*' || is_digit(format[i]));
    if (has_width) {
      if (!read_count(format, i, arg, end, width, true)) return std::nullopt;
      // The width is written back as digits, so a '*' becomes literal text and the rebuilt
      // conversion consumes only the value argument.
      conversion_text += std::to_string(width);
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      int precision = 0;
      if (!read_count(format, i, arg, end, precision, false)) return std::nullopt;
      // A negative '*' precision arrives as -1 and is left out, which gives the default precision.
      if (precision >= 0) conversion_text += "." + std::to_string(precision);
    }
    char length = 0;
    if (i < format.size() && (format[i] == 'h' || format[i] == 'l')) length = format[i++];
    if (i >= format.size()) return std::nullopt;
    char conversion = format[i++];
    if (arg == end) return std::nullopt;  // more conversions than arguments
    const FormatArg& a = *arg++;
    switch (conversion) {
      case 'd':
      case 'i': {
        if (a.kind() != FormatArg::Kind::Int && a.kind() != FormatArg::Kind::Long)
          return std::nullopt;
        long long v = a.integer();
        // The value is narrowed to the size the length names, then printed as long long: 70000
        // with 'h' prints 4464.
        if (length == 'h') v = static_cast<short>(v);
        else if (length == 0) v = static_cast<int32_t>(v);
        append_formatted(out, conversion_text + "lld", v);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        if (a.kind() != FormatArg::Kind::Int && a.kind() != FormatArg::Kind::Long)
          return std::nullopt;
        // Without 'l', a negative int prints through its 32-bit pattern: -1 with %x gives
        // ffffffff. With 'l', all 64 bits stay.
        unsigned long long v = static_cast<unsigned long long>(a.integer());
        if (length == 'h') v = static_cast<unsigned short>(v);
        else if (length == 0) v = static_cast<uint32_t>(v);
        append_formatted(out, conversion_text + "ll" + conversion, v);
        break;
      }
      case 'c':
        if (length || (a.kind() != FormatArg::Kind::Char && a.kind() != FormatArg::Kind::Int))
          return std::nullopt;
        // Only the low byte of the value is printed.
        append_formatted(out, conversion_text + "c", static_cast<int>(static_cast<unsigned char>(a.integer())));
        break;
      case 's':
        if (length || a.kind() != FormatArg::Kind::String || !a.string()) return std::nullopt;
        append_formatted(out, conversion_text + "s", a.string());
        break;
      default:
        return std::nullopt;
    }
  }
  if (arg != end) return std::nullopt;  // arguments left over
  return out;
}

bool checked_format_to(char* out, size_t size, std::string_view format,
                       std::span<const FormatArg> args) {
  // With no room even for the terminator, nothing is written.
  if (size == 0) return false;
  auto text = checked_format(format, args);
  if (!text) {
    out[0] = '\0';
    return false;
  }
  // The text is cut to size - 1 characters: with size 4, "hello" becomes "hel".
  size_t n = text->size() < size - 1 ? text->size() : size - 1;
  std::memcpy(out, text->data(), n);
  out[n] = '\0';
  return true;
}
