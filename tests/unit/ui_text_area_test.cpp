// Word wrapping, text areas and the text editor, with text in 8-pixel cells on the board screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "support/ui_harness.h"
#include "ui/bios_keys.h"
#include "ui/font.h"
#include "ui/text_area.h"
#include "ui/text_editor.h"
#include "ui/text_wrap.h"

namespace {

// Lines of 80 pixels (nine 8-pixel characters fit below it), two rows.
constexpr Rect kArea{100, 100, 187, 131};

class TextAreaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartBoardScreen(); }
  void SetUp() override {
    platform::shutdown();
    StartBoardScreen();
    fixed_width_text = 1;
    text_editing_done = 1;
  }
  void TearDown() override { fixed_width_text = 0; }

  static std::vector<std::string> Lines(const char* text, const Rect& area = kArea) {
    WrappedText w;
    WrapText(text, area, &w);
    std::vector<std::string> lines;
    for (int i = 0; i < w.lines(); ++i) lines.push_back(w.line_text(i));
    return lines;
  }

  // Runs the editor on `buffer` from a click at (x, y) with the keys given.
  static void Edit(char* buffer, int capacity, int x, int y, std::initializer_list<uint16_t> keys) {
    for (uint16_t key : keys) platform::headless::push_key(key);
    platform::headless::push_key(bios_key::kEsc);
    EditTextField(buffer, kArea, x, y, capacity, 0, nullptr);
  }
};

TEST_F(TextAreaTest, WrapsAfterTheLastBreakCharacterThatFits) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"short", {"short"}},
      {"hello world again", {"hello ", "world ", "again"}},
      {"one,two.three four", {"one,two.", "three ", "four"}},
      // A word longer than a line runs on to its break character and is clipped when drawn.
      {"abcdefghijklmnop qr", {"abcdefghijklmnop ", "qr"}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << c.text;
}

TEST_F(TextAreaTest, FitResultCountsLinesAndClippedWords) {
  WrappedText w;
  EXPECT_EQ(WrapText("abcd efg abcd efg", kArea, &w), 0);
  EXPECT_EQ(WrapText("abcd efg abcd efg abcd", kArea, &w), 1);  // three lines in two rows
  EXPECT_EQ(WrapText("abcdefghijklmnop", kArea, &w), 1);        // clipped
  EXPECT_TRUE(w.clipped);
}

TEST_F(TextAreaTest, IndexAndPointAgree) {
  const Rect area{100, 100, 187, 163};  // four rows
  WrappedText w;
  WrapText("hello world again", area, &w);
  for (int index : {0, 3, 6, 9, 12, 17}) {
    int x, y;
    IndexToPoint(w, area, index, &x, &y);
    EXPECT_EQ(PointToIndex(w, area, x + 1, y + 1), index) << index;
  }
  EXPECT_EQ(PointToIndex(w, area, area.x2 + 1, area.y1), -1);
  EXPECT_EQ(PointToIndex(w, area, area.x2 - 1, area.y1 + 17), 11);  // right of a line: before its blank
  EXPECT_EQ(PointToIndex(w, area, area.x1 + 1, area.y2), 17);        // below the text: its end
}

TEST_F(TextAreaTest, CutMarkOnTheLastVisibleLine) {
  EXPECT_EQ(MarkCutLine("hello "), "hel...");
  EXPECT_EQ(MarkCutLine("abc"), "...");
  // Shorter than the mark: the mark alone, nothing before the line touched.
  EXPECT_EQ(MarkCutLine("ab"), "...");
  EXPECT_EQ(MarkCutLine(""), "...");
}

TEST_F(TextAreaTest, CutMarkShowsOnlyOnceEditingIsDone) {
  const char* text = "abcd efg abcd efg abcd";
  text_editing_done = 0;
  DrawTextArea(text, nullptr, kArea, 0, nullptr);
  const uint64_t editing = ScreenHash();
  text_editing_done = 1;
  DrawTextArea(text, nullptr, kArea, 0, nullptr);
  EXPECT_NE(ScreenHash(), editing);
  // A text that fits looks the same either way.
  DrawTextArea("abc", nullptr, kArea, 0, nullptr);
  const uint64_t done = ScreenHash();
  text_editing_done = 0;
  DrawTextArea("abc", nullptr, kArea, 0, nullptr);
  EXPECT_EQ(ScreenHash(), done);
}

TEST_F(TextAreaTest, HighlightedWordInItsColours) {
  constexpr int kHighlight = 201;
  DrawTextWithWord("hello world again", kArea, 8, 0, nullptr, 15, kHighlight);
  // "world " is the second line's first word: its cells from x1 + 4, five characters wide.
  auto highlighted = [&](int x, int y) { return platform::framebuffer()[y * platform::pitch() + x] == kHighlight; };
  int inside = 0;
  for (int x = kArea.x1 + 4; x < kArea.x1 + 4 + 40; ++x) inside += highlighted(x, kArea.y1 + 16) ? 1 : 0;
  EXPECT_GT(inside, 0);
  for (int x = kArea.x1; x <= kArea.x2; ++x) EXPECT_FALSE(highlighted(x, kArea.y1)) << x;  // first line plain
  for (int x = kArea.x1 + 4 + 48; x <= kArea.x2; ++x) EXPECT_FALSE(highlighted(x, kArea.y1 + 16)) << x;
}

TEST_F(TextAreaTest, DrawingStaysInsideTheAreaAndLeavesTheTextAlone) {
  uint8_t* fb = platform::framebuffer();
  std::memset(fb, 77, size_t(platform::pitch()) * 480);
  std::string text(100, 'W');  // 800 pixels without a break: wider than the line buffer
  text += " \xFF end";
  const std::string before = text;
  const Rect wide{0, 200, 639, 231};
  DrawTextArea(text.c_str(), nullptr, wide, 0, nullptr);
  DrawTextArea(text.c_str(), nullptr, kArea, 0, nullptr);
  EXPECT_EQ(text, before);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = PointInRect(x, y, wide) || PointInRect(x, y, kArea);
      if (!inside) {
        ASSERT_EQ(fb[y * platform::pitch() + x], 77) << x << "," << y;
      }
    }
}

TEST_F(TextAreaTest, EditorInsertsUntilTheAreaIsFull) {
  char buffer[64] = "abcd efg abcd efg";
  Edit(buffer, sizeof buffer, kArea.x2 - 1, kArea.y2 - 1, {'x', 'y', 'z'});
  EXPECT_STREQ(buffer, "abcd efg abcd efgx");  // y and z would need a third line
}

TEST_F(TextAreaTest, EditorBackspaceAtTheStartDoesNothing) {
  char buffer[64] = "abc";
  Edit(buffer, sizeof buffer, kArea.x1 + 1, kArea.y1 + 1, {bios_key::kBackspace});
  EXPECT_STREQ(buffer, "abc");
  Edit(buffer, sizeof buffer, kArea.x1 + 1, kArea.y1 + 1, {bios_key::kRight, bios_key::kBackspace});
  EXPECT_STREQ(buffer, "bc");
}

TEST_F(TextAreaTest, EditorMovesTheCursorAndKeepsEveryByte) {
  char buffer[64] = "a\xFF" "c";
  Edit(buffer, sizeof buffer, kArea.x1 + 1, kArea.y1 + 1,
       {bios_key::kEnd, 'd', bios_key::kHome, 'S', bios_key::kLeft, bios_key::kRight, bios_key::kRight, '-'});
  EXPECT_STREQ(buffer, "Sa-\xFF" "cd");
  EXPECT_EQ(text_editing_done, 1);
}

TEST_F(TextAreaTest, EditorKeepsTheBufferLimit) {
  // Room for 9 bytes: the longest text is 9 - 2 rows - 1 = 6 characters.
  char buffer[9] = "abc";
  Edit(buffer, sizeof buffer, kArea.x2 - 1, kArea.y2 - 1, {'1', '2', '3', '4', '5'});
  EXPECT_STREQ(buffer, "abc123");
}

TEST_F(TextAreaTest, EditorClickOutsideEndsAtOnce) {
  char buffer[64] = "abc";
  EditTextField(buffer, kArea, kArea.x2 + 5, kArea.y1, sizeof buffer, 0, nullptr);
  EXPECT_STREQ(buffer, "abc");
}

}  // namespace
