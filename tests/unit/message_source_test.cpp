/*
 * Checks the program's message table in two ways. message_text looks up the built-in English texts
 * by number. parse_message_source turns a source text of numbered, quoted messages into a
 * number-to-text map, or into an error message that names the line.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "games/message_source.h"
#include "system/checked_format.h"

namespace {

// The messages the program takes from the English source are there, and the ones used as
// formats take their arguments.
TEST(MessageSource, EnglishMessagesOfTheProgram) {
  EXPECT_STREQ(message_text(21), "PNBRQK");
  EXPECT_STREQ(message_text(159), "WB");
  EXPECT_STREQ(message_text(140), "White");
  EXPECT_STREQ(message_text(141), "Black");
  EXPECT_STREQ(message_text(142), "FEN");
  EXPECT_STREQ(message_text(158), "Event");
  // Only non-emptiness is checked for these numbers, not the wording.
  for (int n : {76, 79, 231}) EXPECT_GT(std::string(message_text(n)).size(), 0u) << n;
  // checked_format must accept message 197 as a format that takes the one integer argument 12.
  EXPECT_TRUE(checked_format(message_text(197), {12}).has_value());
  // A negative number, a number without an entry and one far past the table all give the empty
  // string, not a null pointer, since EXPECT_STREQ treats those two as different.
  EXPECT_STREQ(message_text(-1), "");
  EXPECT_STREQ(message_text(122), "") << "a number without an entry";
  EXPECT_STREQ(message_text(100000), "");
}

TEST(MessageSource, ReadsPiecesEscapesAndComments) {
  std::map<int, std::string> m;
  std::string error;
  ASSERT_TRUE(parse_message_source("# comment\n"
                                   "21 \"PNBRQK\"  # letters\n"
                                   "\n"
                                   "5 \"two \" \"pieces\"\n"
                                   "  \"and a third\"\n"
                                   "7\t\"esc \\\"q\\\" \\\\ \\n\\t\\r \\xB1\\x01\"\n"
                                   "8 \"\"\n",
                                   &m, &error))
      << error;
  // The comment line and the blank line add no entry, and the three quoted pieces of message 5
  // join into one text with nothing between them, so four numbers remain.
  EXPECT_EQ(m.size(), 4u);
  EXPECT_EQ(m[21], "PNBRQK");
  EXPECT_EQ(m[5], "two piecesand a third");
  // The escapes for quote, backslash, newline, tab and return and the two-digit hex form each
  // become one byte; \xB1 shows that a hex escape may give a byte above ASCII, which a raw byte in
  // the text may not.
  EXPECT_EQ(m[7], "esc \"q\" \\ \n\t\r \xB1\x01");
  EXPECT_EQ(m[8], "");
}

struct BadCase {
  const char* text;
  const char* error;
};

// A raw tab inside the quotes is refused, though the \t escape is accepted above; \x with one
// digit and \x00 are refused too.
TEST(MessageSource, RefusesMalformedSources) {
  const BadCase cases[] = {
      {"21 \"a\"\n21 \"b\"\n", "line 2: message 21 is given twice"},
      {"21 \"open\n\"\n", "line 1: the text is not closed"},
      {"21 PNBRQK\n", "line 1: a quoted text was expected"},
      {"\"text\"\n", "line 1: a message number was expected"},
      {"1 \"a\"\n2 \"\\q\"\n", "line 2: unknown escape"},
      {"1 \"\\x4\"\n", "line 1: \\x needs two hexadecimal digits"},
      {"1 \"\\x00\"\n", "line 1: the byte 00"},
      {"1 \"caf\xC3\xA9\"\n", "line 1: a byte outside printable ASCII"},
      {"1 \"tab\there\"\n", "line 1: a byte outside printable ASCII"},
      {"12345 \"x\"\n", "line 1: message number above 9999"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::map<int, std::string> m;
    std::string error;
    EXPECT_FALSE(parse_message_source(c.text, &m, &error));
    // rfind(prefix, 0) == 0 tests for a prefix, so the error must start with "line N:" and the
    // expected text, and it may go on with more detail.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

}  // namespace
