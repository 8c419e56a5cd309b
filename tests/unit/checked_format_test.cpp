/*
 * Checks checked_format, which formats a printf-style string against a list of typed FormatArg
 * values and returns an optional string, and checked_format_to, which writes into a fixed buffer
 * and reports success. Matching formats must give printf's text; any mismatch in type, count,
 * conversion or size must give no value at all.
 */
#include "system/checked_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

TEST(CheckedFormat, MatchingFormatsAreFormattedLikePrintf) {
  EXPECT_EQ(checked_format("Move %d of %s", {12, "game"}), "Move 12 of game");
  EXPECT_EQ(checked_format("%5d|%-5d|%05d", {42, 42, 42}), "   42|42   |00042");
  // Under %u the -1 wraps to the 32-bit unsigned value 4294967295.
  EXPECT_EQ(checked_format("%x %X %o %u", {255, 255, 8, -1}), "ff FF 10 4294967295");
  EXPECT_EQ(checked_format("%ld bytes", {1234567L}), "1234567 bytes");
  EXPECT_EQ(checked_format("%d", {1234567L}), "1234567");  // int and long are both 32-bit words
  // %hd cuts the value to 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(checked_format("%hd", {70000}), "4464");
  EXPECT_EQ(checked_format("%c%c", {'o', 'k'}), "ok");
  EXPECT_EQ(checked_format("%c", {65}), "A");
  EXPECT_EQ(checked_format("%.3s|%10.2s|", {"abcdef", "xyz"}), "abc|        xy|");
  // Each '*' takes the next argument: width 4 for 7, left-aligned width 3 for "a", then precision
  // 2 cuts "abc" to "ab".
  EXPECT_EQ(checked_format("%*d|%-*s|%.*s", {4, 7, 3, "a", 2, "abc"}), "   7|a  |ab");
  EXPECT_EQ(checked_format("100%%", {}), "100%");
  EXPECT_EQ(checked_format("plain", {}), "plain");
  EXPECT_EQ(checked_format("%d", {INT_MIN}), "-2147483648");
  std::string long_text(5000, 'q');
  EXPECT_EQ(checked_format("[%s]", {long_text}), "[" + long_text + "]");
}

TEST(CheckedFormat, MismatchedFormatsAreRefused) {
  struct Case {
    const char* format;
    std::vector<FormatArg> args;
  };
  const Case cases[] = {
      {"%s", {42}},                 // an int for a string
      {"%d", {"text"}},             // a string for an int
      {"%s %s", {"one"}},           // too few arguments
      {"%d", {1, 2}},               // too many
      {"", {1}},
      {"%c", {"x"}},
      {"%n", {1}},                  // writes memory
      {"%p", {1}},
      {"%f", {1}},                  // no floating point
      {"%lld", {1L}},
      {"%ls", {"wide"}},
      {"%1$d", {1}},                // positional
      {"%", {}},                    // cut off
      {"%5", {1}},
      {"%*d", {"x", 1}},            // '*' takes an int
      {"%99999d", {1}},             // absurd widths
      {"%.5000s", {"x"}},
      {"%s", {static_cast<const char*>(nullptr)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_FALSE(checked_format(c.format, c.args).has_value());
  }
}

TEST(CheckedFormat, IntoABuffer) {
  char buffer[8];
  EXPECT_TRUE(checked_format_to(buffer, sizeof buffer, "%d-%d", {123, 456}));
  EXPECT_STREQ(buffer, "123-456");
  // A longer result is cut to fit and still counts as success: eight bytes hold seven characters
  // and the terminator.
  EXPECT_TRUE(checked_format_to(buffer, sizeof buffer, "%s", {"truncated"}));
  EXPECT_STREQ(buffer, "truncat");
  // On a mismatch the call fails and leaves an empty string in the buffer rather than partial
  // text.
  EXPECT_FALSE(checked_format_to(buffer, sizeof buffer, "%s", {1}));
  EXPECT_STREQ(buffer, "");
}
