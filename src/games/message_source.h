// Message texts by number. For now they come from the English message source
// (data/eng/messages.txt, built into the program); the language resource file takes its place
// later behind the same call.
#pragma once

#include <map>
#include <string>
#include <string_view>

// The text of message n; "" when the message has no text.
const char* message_text(int n);

// Reads the message source format (described at the top of data/eng/messages.txt). False with
// a message naming the line when the text is not in that format.
bool parse_message_source(std::string_view text, std::map<int, std::string>* messages,
                          std::string* error);
