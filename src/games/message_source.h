// Message texts by number: from the loaded language resource file once one is loaded, else from
// the English message source (data/eng/messages.txt, built into the program for the tools and
// tests that run without a resource file). Both come from the same source file.
#pragma once

#include <map>
#include <string>
#include <string_view>

// The text of message n; "" when the message has no text.
const char* message_text(int n);

// The loaded resource file's message table (count strings) takes over from the built-in copy;
// null goes back to the built-in copy. The table must live until it is replaced.
void set_message_table(const char* const* texts, int count);

// Reads the message source format (described at the top of data/eng/messages.txt). False with
// a message naming the line when the text is not in that format.
bool parse_message_source(std::string_view text, std::map<int, std::string>* messages,
                          std::string* error);
