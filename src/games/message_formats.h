// The catalogue of messages that the program uses as printf formats, with the kinds of the
// arguments each one takes. A language file's text of such a message must have exactly these
// conversions (the resource loader refuses a file where one does not); format_message formats
// only catalogued messages with the catalogued argument kinds.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "system/checked_format.h"

struct MessageFormat {
  int message;
  // One letter per argument: 'd' int, 'l' long, 'c' char, 's' string.
  const char* args;
};

std::span<const MessageFormat> message_formats();
// The catalogue entry of message n, or null when n is not used as a format.
const MessageFormat* find_message_format(int message);
// True when `text` formats with arguments of the entry's kinds.
bool message_text_matches(std::string_view text, const MessageFormat& format);
// Message n formatted with `args`. A message not catalogued, or arguments of other kinds than
// its entry, is an internal error; a text that does not match (only possible with an unchecked
// table) gives the text itself.
std::string format_message(int message, std::initializer_list<FormatArg> args);
