// The pop-up pick list and the drop-down list on the headless screen: the click with an
// immediate release, the information list's arrow rows, the placement at the right edge and in
// a drop-down, type-ahead with backspace and space, rows beginning with punctuation, and the
// cutting of rows too wide (never longer, never in the caller's strings).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/ui_harness.h"
#include "ui/bios_keys.h"
#include "ui/font.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/popup_list.h"
#include "ui/resources.h"
#include "ui/screen.h"

namespace {

namespace headless = platform::headless;

// Every picture of an open list: its rectangle, first row and highlighted row, and the screen.
struct Drawn {
  Rect rect;
  int top;
  int highlighted;
};
std::vector<Drawn> drawn;
std::vector<uint8_t> first_frame;

void record(const Rect& rect, int top, int highlighted) {
  if (drawn.empty()) {
    const uint8_t* fb = platform::framebuffer();
    first_frame.assign(fb, fb + platform::pitch() * kScreenRows);
  }
  drawn.push_back({rect, top, highlighted});
}

std::string Block(const std::vector<std::string>& rows) {
  std::string block;
  for (const std::string& r : rows) block.append(r).push_back('\0');
  return block;
}

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> rows;
  for (int i = 0; i < n; ++i) rows.push_back("Row " + std::to_string(i));
  return rows;
}

class PopupList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartBoardScreen(); }
  static void TearDownTestSuite() {
    FreeAllImages();
    FreeMonoImages();
  }
  void SetUp() override {
    view_mode = 1;
    ApplyViewMode(0);
    drawn.clear();
    first_frame.clear();
    pick_rows_drawn = record;
    headless::set_spin_limit(10000);
    while (platform::key_available()) platform::key_read();
  }
  void TearDown() override {
    pick_rows_drawn = nullptr;
    Drain();
    fixed_width_text = 0;
  }
  // Delivers what the script still holds, so the next test starts with a released button.
  static void Drain() {
    headless::push_mouse(0, 0, 0);
    for (int i = 0; i < 100 && !headless::script_done(); ++i) platform::mouse_state();
    while (platform::key_available()) platform::key_read();
  }
  static int Open(int x, int y, const std::vector<std::string>& rows, int choose,
                  const char* title = nullptr) {
    const std::string block = Block(rows);
    return PopupPickList(x, y, block.data(), int(rows.size()), choose, title);
  }
};

TEST_F(PopupList, ImmediateReleaseReturnsTheRowUnderThePointerAndRestoresTheScreen) {
  const uint64_t before = ScreenHash();
  // Rows start at y + 1: row 2 spans y + 33 to y + 48.
  headless::push_mouse(120, 100 + 1 + 2 * 16 + 5, 0);
  EXPECT_EQ(Open(100, 100, Numbered(5), 1), 2);
  EXPECT_EQ(ScreenHash(), before);
  headless::push_mouse(20, 20, 0);
  EXPECT_EQ(Open(100, 100, Numbered(5), 1), -1) << "released outside the list";
  // With a title the rows start 16 pixels lower.
  headless::push_mouse(120, 100 + 1 + 16 + 5, 0);
  EXPECT_EQ(Open(100, 100, Numbered(5), 1, "Title"), 0);
  EXPECT_EQ(ScreenHash(), before);
}

TEST_F(PopupList, HeldButtonFollowsThePointerAndTakesTheRowAtTheRelease) {
  headless::push_mouse(120, 100 + 1 + 5, 1);
  headless::push_mouse(120, 100 + 1 + 3 * 16 + 5, 1);
  headless::push_mouse(120, 100 + 1 + 3 * 16 + 5, 0);
  EXPECT_EQ(Open(100, 100, Numbered(5), 1), 3);
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].highlighted, -1) << "the list as it opens";
  EXPECT_EQ(drawn[1].highlighted, 0);
  EXPECT_EQ(drawn.back().highlighted, 3);
}

TEST_F(PopupList, InformationListHighlightsOnlyItsArrowRowsAndScrollsOnThem) {
  // 40 rows at y = 300: (461 - 300) / 16 = 10 visible.
  const int y = 300, middle = y + 1 + 4 * 16 + 5, last = y + 1 + 9 * 16 + 5;
  headless::push_mouse(120, middle, 1);
  headless::push_wait_ms(100);
  headless::push_mouse(120, middle, 0);
  EXPECT_EQ(Open(100, y, Numbered(40), 0), -1);
  for (const Drawn& d : drawn) EXPECT_EQ(d.highlighted, -1);
  EXPECT_FALSE(pick_rows_above) << "no scrolling on an ordinary row";

  Drain();
  drawn.clear();
  headless::push_mouse(120, last, 1);
  headless::push_wait_ms(60);
  headless::push_mouse(120, last, 0);
  EXPECT_EQ(Open(100, y, Numbered(40), 0), -1);
  ASSERT_FALSE(drawn.empty());
  EXPECT_GT(drawn.back().top, 0) << "the down arrow scrolls";
  EXPECT_TRUE(pick_rows_above);
  for (size_t i = 1; i < drawn.size(); ++i)
    EXPECT_EQ(drawn[i].highlighted, drawn[i].top + 9) << "only the arrow row";
}

TEST_F(PopupList, TooLittleRoomBelowForTwoRowsOpensNothing) {
  const uint64_t before = ScreenHash();
  headless::push_mouse(120, 450, 0);
  EXPECT_EQ(Open(100, 440, Numbered(5), 1), -1);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(ScreenHash(), before);
}

TEST_F(PopupList, AListAtTheRightEdgeMovesLeftToEndAt631) {
  fixed_width_text = 1;  // 8 pixels a character: 12 characters are 96 pixels, 112 with margins
  headless::push_mouse(0, 0, 0);
  Open(600, 100, {"abcdefghijkl", "x"}, 1);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front().rect.x2, 631 - 8);
  EXPECT_EQ(drawn.front().rect.x1, 631 - 112 + 8);
  // The box's outline runs at columns 519 and 631.
  const auto pixel = [](int x, int y) { return first_frame[size_t(y * platform::pitch() + x)]; };
  EXPECT_EQ(pixel(631, 110), ui_dark_colour);
  EXPECT_EQ(pixel(631 - 112, 110), ui_dark_colour);
}

TEST_F(PopupList, TypeAheadWithBackspaceAndSpace) {
  const std::vector<const char*> rows = {"Apple", "Banana", "Berry", "Blue", "Cherry", "Bean"};
  const int n = int(rows.size());
  typed_prefix[0] = 0;
  struct Step {
    uint16_t key;
    int highlighted;
    int top;
    int expected_top;
    const char* prefix;
  } steps[] = {
      {'b', 0, 0, 1, "B"},             // Banana moves under the pointer (row 0's place)
      {'e', 1, 1, 2, "BE"},            // from the highlighted row: Berry
      {bios_key::kBackspace, 2, 2, 1, "B"},      // again from row 0: Banana, under the pointer
      {' ', 1, 0, 1, "B"},             // the next row with the beginning: Berry
      {' ', 5, 0, -5 + 1, "B"},        // past the last row it wraps to row 0: Banana
      {0x4800, 1, 0, 0, "B"},          // an extended key is dropped
      {'-', 1, 0, 0, "B"},             // other keys change nothing
      {'z', 1, 0, 0, "BZ"},            // no match: top unchanged
  };
  for (const Step& s : steps) {
    headless::push_key(s.key);
    EXPECT_EQ(PickListTypeAhead(rows.data(), s.top, s.highlighted, n), s.expected_top) << s.key;
    EXPECT_STREQ(typed_prefix, s.prefix) << s.key;
  }
  EXPECT_EQ(PickListTypeAhead(rows.data(), 7, 1, n), 7) << "no key waiting";
  // At most 20 letters are kept; the search still runs.
  typed_prefix[0] = 0;
  for (int i = 0; i < 25; ++i) {
    headless::push_key('a');
    PickListTypeAhead(rows.data(), 0, 0, n);
  }
  EXPECT_EQ(std::strlen(typed_prefix), 20u);
}

TEST_F(PopupList, RowsBeginningWithBlanksOrPunctuationMatchFromTheirFirstLetter) {
  const std::vector<const char*> rows = {"  -- Zeta", "(Alpha)", "...", "12 Rooks"};
  EXPECT_STREQ(FirstAlphanumeric(rows[0]), "Zeta");
  EXPECT_EQ(FirstAlphanumeric(rows[2]), nullptr);
  typed_prefix[0] = 0;
  headless::push_key('a');
  EXPECT_EQ(PickListTypeAhead(rows.data(), 0, 0, 4), 1);
  typed_prefix[0] = 0;
  headless::push_key('z');
  EXPECT_EQ(PickListTypeAhead(rows.data(), 0, 1, 4), -1) << "wraps to row 0";
  typed_prefix[0] = 0;
  headless::push_key('1');
  EXPECT_EQ(PickListTypeAhead(rows.data(), 0, 0, 4), 3);
}

TEST_F(PopupList, TypingWhileTheListIsOpenMovesTheMatchUnderThePointer) {
  // On row 1 (not an arrow row once the list has scrolled): "d" brings Date under the pointer.
  headless::push_mouse(120, 100 + 1 + 16 + 5, 1);
  headless::push_text("d");
  headless::push_wait_ms(30);
  headless::push_mouse(120, 100 + 1 + 16 + 5, 0);
  EXPECT_EQ(Open(100, 100, {"Apple", "Banana", "Cherry", "Date", "Elder", "Fig"}, 1), 3);
  EXPECT_EQ(drawn.back().top, 2);
}

// Cutting: the text and "..." fit, the text never grows, even "..." may not fit.
TEST_F(PopupList, FitWithEllipsisNeverLengthensTheText) {
  fixed_width_text = 1;
  struct Case {
    const char* text;
    int width;
    const char* expected;
  } cases[] = {
      {"abcdef", 48, "abcdef"},      // fits
      {"abcdefgh", 48, "abc..."},    // three letters and the dots
      {"abcd", 24, "..."},           // exactly the dots
      {"abcd", 31, "..."},
      {"abcd", 16, ".."},            // narrower than "...": what fits
      {"ab", 8, "."},
      {"ab", 0, ""},
      {"abcd", 30, "..."},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    char buffer[16];
    std::memset(buffer, 'X', sizeof buffer);
    std::strcpy(buffer, c.text);
    FitWithEllipsis(buffer, c.width);
    EXPECT_STREQ(buffer, c.expected) << c.text << " in " << c.width;
    EXPECT_LE(std::strlen(buffer), std::strlen(c.text));
    EXPECT_EQ(buffer[std::strlen(c.text) + 1], 'X') << "nothing written past the text";
  }
  // In the proportional font "..." may be wider than the letters it replaces: the cut text is
  // still no longer than the text.
  fixed_width_text = 0;
  for (int width = 0; width < 40; ++width) {
    char narrow[] = "iiiiiiiiii\0XXXX";
    FitWithEllipsis(narrow, width);
    EXPECT_LE(std::strlen(narrow), 10u) << width;
    EXPECT_LE(PickTextWidth(narrow), std::max(width, 0)) << width;
    EXPECT_EQ(narrow[11], 'X');
  }
}

TEST_F(PopupList, RowsTooWideAreShownCutButNotChanged) {
  const std::string wide(120, 'W');
  const std::string block = Block({wide, "short"});
  const std::string copy = block;
  headless::push_mouse(0, 0, 0);
  PopupPickList(100, 100, block.data(), 2, 1, wide.c_str());
  EXPECT_EQ(block, copy) << "the caller's rows stay as they were";
  // Drawn into the rows' rectangle only: the box ends at 631.
  ASSERT_FALSE(drawn.empty());
  EXPECT_LE(drawn.front().rect.x2, 631);
}

TEST_F(PopupList, DropDownOpensWithTheCurrentRowOnTheField) {
  const std::vector<std::string> texts = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"};
  std::vector<const char*> rows;
  for (const std::string& t : texts) rows.push_back(t.c_str());
  // Field at y = 200, current row 5: the list begins 80 pixels higher, all rows shown.
  headless::push_mouse(300, 200 + 5, 0);
  headless::push_mouse(300, 200 + 5, 1);
  EXPECT_EQ(DropDownList(250, 200, 80, rows.data(), 8, 5), 5);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front().rect.y1, 200 - 5 * 16);
  EXPECT_EQ(drawn.front().top, 0);
  Drain();

  // Near the top: one row higher, row 4 first.
  drawn.clear();
  headless::push_mouse(300, 40 + 5, 0);
  headless::push_mouse(300, 40 + 5, 1);
  EXPECT_EQ(DropDownList(250, 40, 80, rows.data(), 8, 5), 5);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front().rect.y1, 40 - 16);
  EXPECT_EQ(drawn.front().top, 4);
  Drain();

  // A press outside cancels; the screen comes back.
  const uint64_t before = ScreenHash();
  headless::push_mouse(10, 10, 0);
  headless::push_mouse(10, 10, 1);
  EXPECT_EQ(DropDownList(250, 200, 80, rows.data(), 8, 0), -1);
  EXPECT_EQ(ScreenHash(), before);
  Drain();

  // A long list near the bottom: (462 - 400) / 16 = 3 rows, one more above the field.
  drawn.clear();
  headless::push_mouse(300, 400 + 5, 0);
  headless::push_mouse(300, 400 + 5, 1);
  EXPECT_EQ(DropDownList(250, 400, 80, rows.data(), 8, 6), 6);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front().rect.y1, 400 - 16);
  EXPECT_EQ(drawn.front().rect.y2, 400 - 16 + 4 * 16);
}

}  // namespace
