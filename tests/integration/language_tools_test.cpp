// The build tools of the languages: cp437text turns the UTF-8 sources into the program's
// character set (or escapes for the resource sources) and refuses what it cannot convert;
// make_book writes each language's opening names through its translation table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_game_dir.h"

using test_support::run_program;
using test_support::TempDir;

namespace {

// Holds the run's result, whether out.txt exists afterwards, and its contents when it does.
struct Converted {
  test_support::ProgramResult result;
  bool output_exists;
  std::string output;
};

// The flags are taken by copy; the input and output paths are appended after them, and the output
// is read only if the tool left one.
Converted convert(const TempDir& dir, const std::string& text, std::vector<std::string> flags) {
  dir.write("in.txt", text);
  const std::string p = dir.path().string();
  flags.push_back(p + "/in.txt");
  flags.push_back(p + "/out.txt");
  Converted c{run_program("cp437text", flags), dir.exists("out.txt"), ""};
  if (c.output_exists) c.output = dir.read("out.txt");
  return c;
}

TEST(Cp437Text, SourcesBecomeTheProgramsCharacterSet) {
  struct Case {
    const char* text;
    std::vector<std::string> flags;
    std::string out;
  };
  // Each multi-byte UTF-8 letter becomes a single byte; --escape writes backslash-x escapes
  // instead; --dos turns a lone LF into CRLF but leaves an existing CRLF as it is.
  const Case cases[] = {
      {"K\xC3\xB6nig L\xC3\xA4ufer Wei\xC3\x9F\n", {}, "K\x94nig L\x84" "ufer Wei\xE1\n"},
      {"\"K\xC3\xB6nig\" # \xC3\xA9\n", {"--escape"}, "\"K\\x94nig\" # \\x82\n"},
      {"Pe\xC3\xB3n \xC2\xBF\xC3\x91?\r\nx\n", {"--dos"}, "Pe\xA2n \xA8\xA5?\r\nx\r\n"},
      {"plain ASCII\n", {"--escape", "--dos"}, "plain ASCII\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    const Converted r = convert(dir, c.text, c.flags);
    EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
    EXPECT_EQ(r.output, c.out);
  }
}

TEST(Cp437Text, WhatCannotBeConvertedIsRefusedWithItsLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"one\ntwo \xE2\x82\xAC\n", ":2: a character that code page 437 does not have"},  // the euro sign
      {"one\n\xC3(\n", ":2: not UTF-8"},
      {"\xF0\x9F\x98", ":1: not UTF-8"},  // cut short at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    // A stale output is written first, so the check proves that a refused conversion removes it
    // rather than leaving it behind.
    dir.write("out.txt", "stale");
    const Converted r = convert(dir, c.text, {});
    EXPECT_EQ(r.result.exit_code, 1);
    EXPECT_NE(r.result.err.find(std::string("in.txt") + c.error), std::string::npos) << r.result.err;
    EXPECT_FALSE(r.output_exists) << "no output is left";
  }
}

constexpr const char* kRepertoire =
    "[Opening \"Sicilian Defence\"]\n[Variation \"Najdorf\"]\n\n1. e4 c5 *\n\n"
    "[Opening \"Ruy Lopez\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 *\n";

TEST(MakeBook, EachLanguageGetsItsNamesThroughItsTable) {
  TempDir dir;
  dir.write("openings.pgn", kRepertoire);
  dir.write("ger.txt", "# comment\nSicilian Defence\tSizilianische Verteidigung\nRuy Lopez\tSpanische Partie\n");
  const std::string p = dir.path().string();
  // Each language after the home directory is either a bare code, which has no table, or
  // code=path, which names its translation table; each language gets DATAFILE/<code>open.txt.
  auto r = run_program("make_book", {p + "/openings.pgn", p + "/home", "eng", "ger=" + p + "/ger.txt", "fre"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The name and variation are joined by a single separator byte, each line ends in CRLF, and
  // every move is written as from-to squares followed by a space.
  EXPECT_EQ(dir.read("home/DATAFILE/engopen.txt"),
            "Sicilian Defence\xAFNajdorf\r\ne2e4 c7c5 \r\nRuy Lopez\r\ne2e4 e7e5 g1f3 b8c6 f1b5 \r\n");
  // Najdorf is not in the table: it stays English.
  EXPECT_EQ(dir.read("home/DATAFILE/geropen.txt"),
            "Sizilianische Verteidigung\xAFNajdorf\r\ne2e4 c7c5 \r\nSpanische Partie\r\ne2e4 e7e5 g1f3 b8c6 f1b5 \r\n");
  // A language given without a table gets the English names unchanged.
  EXPECT_EQ(dir.read("home/DATAFILE/freopen.txt"), dir.read("home/DATAFILE/engopen.txt"));
}

TEST(MakeBook, ABadTableIsRefusedWithItsLine) {
  struct Case {
    const char* table;
    const char* error;
  };
  const Case cases[] = {
      {"Ruy Lopez Spanische Partie\n", ":1: expected \"English name<TAB>translated name\""},
      {"Ruy Lopez\tSpanische\tPartie\n", ":1: expected"},
      {"\n\nRuy Lopez\tA\nRuy Lopez\tB\n", ":4: the name is given twice"},
      {"Ruy Lopez\tPartie \xE2\x82\xAC\n", ":1: a character that code page 437 does not have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    TempDir dir;
    dir.write("openings.pgn", kRepertoire);
    dir.write("table.txt", c.table);
    const std::string p = dir.path().string();
    auto r = run_program("make_book", {p + "/openings.pgn", p + "/home", "ger=" + p + "/table.txt"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(std::string("table.txt") + c.error), std::string::npos) << r.err;
  }
}

}  // namespace
