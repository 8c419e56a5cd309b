// The help text in memory: preparing the markup, wrapping, styles, scrolling inside a topic,
// anchors and links, the history and the printed text; and the faults of a bad help file
// (anchor numbers out of range, stray '#', links to nowhere) handled without a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/ui_harness.h"
#include "ui/font.h"
#include "ui/help_text.h"

namespace {

std::string Shown(const std::string& s) {
  std::string out = s;
  std::replace(out.begin(), out.end(), char(kHelpLineBreak), '|');
  return out;
}

std::string Text() { return std::string(help_text.begin(), help_text.end()); }

void Prepared(const std::string& bytes) {
  LoadHelpBytes(bytes);
  PrepareHelpText();
}

// Every glyph 7 pixels wide: 8 a character when wrapping, 60 characters to a line.
class HelpTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallUiTestServices();
    CapturedLog().clear();
    std::copy(std::begin(bitmap_font.widths), std::end(bitmap_font.widths), saved_widths_);
    std::fill(std::begin(bitmap_font.widths), std::end(bitmap_font.widths), uint8_t(7));
    fixed_width_text = 0;
  }
  void TearDown() override {
    std::copy(std::begin(saved_widths_), std::end(saved_widths_), bitmap_font.widths);
    FreeHelpText();
  }
  uint8_t saved_widths_[256];
};

TEST_F(HelpTextTest, PreparingJoinsLinesAndTakesAnchorsOut) {
  struct Case {
    const char* file;
    const char* prepared;
  } cases[] = {
      {"one##\r\ntwo\r\nthree", "one two|three"},  // "##" and its CR LF become one space
      {"one##\rtwo", "one two"},
      {"a##b", "a b"},
      {"a\rb\r\nc", "a|b|c"},
      {"#r(7)Title\r\n#a(7) back", "Title|#a(7) back"},
      {"x#r(1)#r(2)y", "xy"},  // two anchors in a row are both taken out
      {"#r(x)#r(", "#r(x)#r("},  // not an anchor: kept as text
  };
  for (const Case& c : cases) {
    Prepared(c.file);
    EXPECT_EQ(Shown(Text()), Shown(c.prepared)) << c.file;
  }
  Prepared(std::string("a\0b", 3));
  EXPECT_EQ(Text(), "a b") << "a NUL is measured and drawn as a space";
  Prepared("Top\r\n#r(7)Title\r\nx#r(299)y");
  EXPECT_EQ(HelpAnchorPosition(7), 4);
  EXPECT_EQ(HelpAnchorPosition(299), 11);
  EXPECT_EQ(help_text[size_t(HelpAnchorPosition(299))], 'y');
}

// An anchor number outside 0-299 is left out with a log line; the rest of the file is shown.
TEST_F(HelpTextTest, AnchorsOutOfRangeAreSkippedWithAMessage) {
  Prepared("a#r(300)b#r(-1)c#r(99999999999)d#r(12)e");
  EXPECT_EQ(Text(), "abcde");
  EXPECT_EQ(HelpAnchorPosition(12), 4);
  EXPECT_EQ(std::count(CapturedLog().begin(), CapturedLog().end(),
                       std::string("Too many references in help file\n")),
            3);
}

// Links are followed only to anchors the text sets, and the table starts empty for each file.
TEST_F(HelpTextTest, LinkTargetsAreRangeChecked) {
  Prepared("#r(5)five");
  for (int n : {-1, 0, 4, 6, 299, 300, 1 << 30}) EXPECT_EQ(HelpAnchorPosition(n), kHelpNoPosition) << n;
  EXPECT_EQ(HelpAnchorPosition(5), 0);
  Prepared("no anchors");
  EXPECT_EQ(HelpAnchorPosition(5), kHelpNoPosition);
}

// Measured width of each wrapped line as the viewer draws it.
std::vector<int> LineWidths() {
  std::vector<int> widths(1, 0);
  for (int32_t i = 0; i < int32_t(help_text.size());) {
    const HelpMarkerInfo m = HelpMarkerAt(i);
    if (m.kind == HelpMarker::kTopicEnd) { i += 2; widths.push_back(0); continue; }
    if (help_text[size_t(i)] == kHelpLineBreak) { ++i; widths.push_back(0); continue; }
    if (m.kind == HelpMarker::kBold || m.kind == HelpMarker::kUnderline) { i += 3; continue; }
    if (m.kind == HelpMarker::kLink) { widths.back() += kHelpLinkWidth; i += m.length; continue; }
    widths.back() += HelpCharWidth(help_text[size_t(i++)]);
  }
  return widths;
}

TEST_F(HelpTextTest, WrappingBreaksAtTheLastSpaceAndNeverPastTheWindow) {
  Prepared(std::string(50, 'a') + " " + std::string(20, 'b'));
  WrapHelpText();
  EXPECT_EQ(Shown(Text()), std::string(50, 'a') + "|" + std::string(20, 'b'));
  // A word wider than the window: the character at which the width is reached becomes the break.
  Prepared(std::string(70, 'w'));
  WrapHelpText();
  EXPECT_EQ(Shown(Text()), std::string(59, 'w') + "|" + std::string(10, 'w'));
  // Stray '#', markers, links and broken markers all measured as they are drawn.
  const std::string nasty[] = {
      std::string(200, '#'),
      "#x#y#z " + std::string(100, '#') + " #b[bold#b] #a(1)#a(2)#a(3)",
      std::string(40, ' ') + "#a(9)#a(9)#a(9)#a(9)#a(9)#a(9)#a(9)#a(9)#a(9)#a(9)",
      "#b#u#a(#a(1#a()" + std::string(80, 'x') + "#e" + std::string(90, '#'),
  };
  for (const std::string& text : nasty) {
    Prepared(text);
    WrapHelpText();
    for (int w : LineWidths()) EXPECT_LE(w, kHelpWrapWidth) << text;
  }
}

TEST_F(HelpTextTest, StylesAtAPositionComeFromTheTopic) {
  Prepared("#b[on#e\r\nplain #b[bold\r\nline #u[under#u] x#b]y");
  const std::string t = Text();
  const auto at = [&](const char* word) { return int32_t(t.find(word)); };
  struct Case { const char* word; bool bold, underline; } cases[] = {
      {"plain", false, false}, {"bold", true, false}, {"line", true, false},
      {"under", true, true}, {" x", true, false}, {"y", false, false},
  };
  for (const Case& c : cases) {
    HelpStylesAt(at(c.word));
    EXPECT_EQ(help_bold, c.bold) << c.word;
    EXPECT_EQ(help_underline, c.underline) << c.word;
  }
}

TEST_F(HelpTextTest, ScrollingStaysInsideTheTopic) {
  Prepared("intro\r\n#e\r\nt1\r\nt2\r\nt3\r\nt4\r\n#e\r\nnext");
  const std::string t = Text();
  const int32_t t1 = int32_t(t.find("t1")), t3 = int32_t(t.find("t3")), t4 = int32_t(t.find("t4"));
  EXPECT_EQ(ScrollHelp(t1, 2), t3);
  EXPECT_EQ(ScrollHelp(t1, 24), t4) << "paging down stops with the topic's last line at the top";
  EXPECT_EQ(ScrollHelp(t4, 1), t4);
  EXPECT_EQ(ScrollHelp(t4, -1), t3);
  EXPECT_EQ(ScrollHelp(t4, -24), t1) << "paging up stops at the topic's first line";
  EXPECT_EQ(ScrollHelp(t1, -1), t1);
  EXPECT_EQ(ScrollHelp(int32_t(t.find("intro")), -5), 0);
  EXPECT_EQ(ScrollHelp(int32_t(t.find("next")), 3), int32_t(t.find("next")));
}

TEST_F(HelpTextTest, HistoryKeepsTheLast38Positions) {
  Prepared("x");
  EXPECT_EQ(PopHelpHistory(), kHelpNoPosition);
  for (int i = 1; i <= 40; ++i) PushHelpHistory(i);
  EXPECT_EQ(help_history_count, kHelpHistorySize);
  for (int i = 40; i >= 3; --i) EXPECT_EQ(PopHelpHistory(), i);
  EXPECT_EQ(PopHelpHistory(), kHelpNoPosition);
}

TEST_F(HelpTextTest, PrintedTextLeavesTheMarkupOut) {
  Prepared("#r(1)#b[Title#b]\r\nsee #a(1)here, #u[under#u] a#b#e\r\n#e\r\nnext");
  EXPECT_EQ(HelpPrintText(), "Title\nsee here, under a#b\n\nnext");
}

}  // namespace
