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
    {38, "ss"},    // piece sets that failed: 2D name, 3D name
    {46, "dd"},    // database error: code, game number
    {49, "d"},     // progress boxes: percentage
    {50, "d"},
    {81, "d"},     // games with errors
    {83, "d"},
    {86, "d"},
    {87, "d"},
    {88, "d"},
    {89, "dd"},    // book from a collection: games added, growth
    {156, "ss"},   // threat warning: piece name, square
    {164, "d"},
    {166, "d"},    // mate finder: half-moves to mate
    {178, "d"},    // number of test positions
    {191, "s"},    // test suite: the expected move
    {192, "ss"},   // test position: number, annotation (alert texts)
    {193, "s"},    // side to move
    {197, "d"},    // PGN error line
    {232, "dd"},   // speed: positions a second, percentage of the reference
    {233, "dd"},   // rating range
    {244, "dds"},  // performance rating: games, rating, scale name
    {255, "ss"},   // opening book: its name, what is wrong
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
