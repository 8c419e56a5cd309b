#include "games/message_formats.h"

#include <array>
#include <cstring>
#include <vector>

#include "games/message_source.h"
#include "system/program_exit.h"

namespace {

// Every message used as a format, in number order.
constexpr MessageFormat kFormats[] = {
    {7, "dd"},     // time status: current target, reserve (seconds)
    {156, "ss"},   // threat warning: piece name, square
    {197, "d"},    // PGN error line
    {233, "dd"},   // rating range
    {244, "dds"},  // performance rating: games, rating, scale name
};

FormatArg sample_arg(char kind) {
  switch (kind) {
    case 'l': return FormatArg(1L);
    case 'c': return FormatArg('x');
    case 's': return FormatArg("x");
    default: return FormatArg(1);
  }
}

FormatArg::Kind kind_of(char kind) {
  switch (kind) {
    case 'l': return FormatArg::Kind::Long;
    case 'c': return FormatArg::Kind::Char;
    case 's': return FormatArg::Kind::String;
    default: return FormatArg::Kind::Int;
  }
}

}  // namespace

std::span<const MessageFormat> message_formats() { return kFormats; }

const MessageFormat* find_message_format(int message) {
  for (const MessageFormat& f : kFormats)
    if (f.message == message) return &f;
  return nullptr;
}

bool message_text_matches(std::string_view text, const MessageFormat& format) {
  std::vector<FormatArg> args;
  for (const char* k = format.args; *k; ++k) args.push_back(sample_arg(*k));
  return checked_format(text, std::span<const FormatArg>(args)).has_value();
}

std::string format_message(int message, std::initializer_list<FormatArg> args) {
  const MessageFormat* format = find_message_format(message);
  if (!format || std::strlen(format->args) != args.size())
    internal_error("format_message: message not catalogued with these arguments");
  const FormatArg* a = args.begin();
  for (const char* k = format->args; *k; ++k, ++a)
    if (a->kind() != kind_of(*k))
      internal_error("format_message: message not catalogued with these arguments");
  const char* text = message_text(message);
  if (auto out = checked_format(text, args)) return *out;
  return text;
}
