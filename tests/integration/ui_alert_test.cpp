// Alert boxes on the headless board screen: line cutting and box sizes, dragging against the
// screen edges, the timer, clicks inside and outside, nested progress boxes and the console
// before graphics start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/ui_harness.h"
#include "system/game_clock.h"
#include "ui/alert_box.h"
#include "ui/bios_keys.h"
#include "ui/gfx_library.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"

namespace {

namespace headless = platform::headless;

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l;
  return all;
}

class AlertTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartBoardScreen();
    SelectViewPalette();
    FadeIn();
  }
  void SetUp() override {
    headless::advance_ms(2000);
    alert_place = Rect{-1, -1, -1, -1};
  }
};

TEST_F(AlertTest, FortySevenCharactersAreOneLineOfWidth408) {
  const std::string text(47, 'a');
  auto lines = AlertLines(text.c_str(), nullptr);
  ASSERT_EQ(lines.size(), 1u);
  int w, h;
  AlertBoxSize(lines, text.c_str(), nullptr, false, &w, &h);
  EXPECT_EQ(w, 408);
  EXPECT_EQ(h, 48);
}

TEST_F(AlertTest, LongTextsAreCutWithoutLosingCharacters) {
  const std::string solid(200, 'x');
  auto lines = AlertLines(solid.c_str(), nullptr);
  ASSERT_EQ(lines.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[size_t(i)].size(), 48u);
  EXPECT_EQ(Joined(lines), solid);
  // One character left after the last cut is kept.
  const std::string one_over(49, 'y');
  lines = AlertLines(one_over.c_str(), nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "y");
  // Cuts at the last blank of the 48; the blank is dropped.
  std::string words;
  for (int i = 0; i < 12; ++i) words += "word" + std::to_string(i) + " ";
  lines = AlertLines(words.c_str(), nullptr);
  for (const std::string& l : lines) {
    EXPECT_LE(l.size(), 48u);
    EXPECT_NE(l.front(), ' ');
  }
  EXPECT_EQ(lines[0], "word0 word1 word2 word3 word4 word5 word6 word7");
}

TEST_F(AlertTest, TwoTextsAreEachWrapped) {
  const std::string first = "Cannot open the file";
  const std::string second(60, 'p');
  auto lines = AlertLines(first.c_str(), second.c_str());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1] + lines[2], second);
  int w, h;
  AlertBoxSize(lines, first.c_str(), second.c_str(), true, &w, &h);
  EXPECT_EQ(h, 5 * 16);
  EXPECT_EQ(w, 48 * 8 + 16);
  // At most ten lines, the widest box 632 pixels.
  const std::string huge(1000, 'z');
  lines = AlertLines(huge.c_str(), nullptr);
  EXPECT_EQ(lines.size(), 10u);
  AlertBoxSize(lines, huge.c_str(), nullptr, false, &w, &h);
  EXPECT_LE(w, 632);
}

TEST_F(AlertTest, DraggedAgainstTheEdgeTheBoxStaysOnScreen) {
  const uint64_t before = ScreenHash();
  // The first box opens centred below the board; its frame is 8 pixels wide.
  AlertBox(alert_flags::kStayOpen, "Drag me", nullptr);
  const Rect first = alert_place;
  AlertBox(alert_flags::kClose, nullptr, nullptr);
  EXPECT_EQ(ScreenHash(), before);
  headless::push_drag(first.x1 - 4, first.y1 + 4, first.x1 - 600, first.y1 + 500);
  headless::push_key(bios_key::kEsc);
  EXPECT_EQ(AlertBox(0, "Drag me", nullptr), 0);
  EXPECT_GE(alert_place.x1, 8);
  EXPECT_LE(alert_place.y2, 479 - 8);
  EXPECT_EQ(RectWidth(alert_place), RectWidth(first));
  EXPECT_EQ(ScreenHash(), before);
  // The next box opens at the remembered place.
  AlertBox(alert_flags::kStayOpen, "Drag me", nullptr);
  EXPECT_EQ(alert_place.x1, 8);
  AlertBox(alert_flags::kClose, nullptr, nullptr);
}

TEST_F(AlertTest, ClickInsideOrOutsideAndTheTimer) {
  AlertBox(alert_flags::kStayOpen, "Click", nullptr);
  const Rect box = alert_place;
  AlertBox(alert_flags::kClose, nullptr, nullptr);
  headless::push_click(box.x1 + 10, box.y1 + 10);
  EXPECT_EQ(AlertBox(0, "Click", nullptr), 1);
  headless::push_click(5, 5);
  EXPECT_EQ(AlertBox(0, "Click", nullptr), 0);
  // Closed by the clock after 90 ticks: the key that follows stays unread.
  hook_clock_interrupt();
  headless::push_wait_ms(8000);
  headless::push_key(bios_key::kEsc);
  const uint64_t start = platform::milliseconds();
  AlertBox(alert_flags::kAutoClose, "Timed", nullptr);
  const uint64_t took = platform::milliseconds() - start;
  unhook_clock_interrupt();
  EXPECT_GE(took, 4900u);
  EXPECT_LE(took, 5200u);
  headless::advance_ms(4000);
  EXPECT_TRUE(platform::key_available());
  platform::key_flush();
}

TEST_F(AlertTest, FixedPlace) {
  AlertBox(alert_flags::kFixedPlace | alert_flags::kStayOpen, "Fixed", nullptr);
  EXPECT_EQ(alert_place.x1, 40);
  AlertBox(alert_flags::kClose, nullptr, nullptr);
}

TEST_F(AlertTest, NestedRollingAlertsAndUnchangedUpdates) {
  const uint64_t before = ScreenHash();
  RollingAlert(0, 0, 10);
  const uint64_t open = ScreenHash();
  EXPECT_NE(open, before);
  RollingAlert(0, 0, 10);  // nested: nothing drawn again
  EXPECT_EQ(rolling_alert_depth(), 2);
  RollingAlert(0, 1, 50);  // updates only at depth 1
  EXPECT_EQ(ScreenHash(), open);
  RollingAlert(0, 2, 0);
  EXPECT_EQ(ScreenHash(), open);  // still on screen
  // An unchanged value draws nothing: a pixel of the text row keeps what was put there.
  const int x = (alert_place.x1 + alert_place.x2) / 2, y = alert_place.y1 + 24;
  gfx::put_pixel(x, y, 201);
  RollingAlert(0, 1, 10);
  EXPECT_EQ(gfx::get_pixel(x, y), 201);
  RollingAlert(0, 1, 60);
  EXPECT_NE(gfx::get_pixel(x, y), 201);
  RollingAlert(0, 2, 0);
  EXPECT_EQ(rolling_alert_depth(), 0);
  EXPECT_EQ(ScreenHash(), before);
  RollingAlert(0, 2, 0);  // an extra close does nothing
  EXPECT_EQ(ScreenHash(), before);
}

TEST_F(AlertTest, BeforeGraphicsTheTextGoesToTheConsole) {
  graphics_ready = 0;
  const uint64_t start = platform::milliseconds();
  EXPECT_EQ(AlertBox(0, "First line", "Second line"), 0);
  graphics_ready = 1;
  EXPECT_GE(platform::milliseconds() - start, 3000u);
  const std::string console = headless::console_output();
  EXPECT_NE(console.find("First line\nSecond line\n"), std::string::npos);
}

}  // namespace
