// The program in a real window driven the way a person does: under a virtual X server it
// starts `chess`, moves and clicks the real pointer (xdotool) to open menus and pick items, types
// a move on the keyboard, saves the game through the file selector and loads it again, and
// compares screenshots of the window with screens drawn by `chesstool render`. Skipped when Xvfb, xdotool or ImageMagick is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/ui_harness.h"
#include "support/window_session.h"
#include "ui/font_loader.h"
#include "ui/layout.h"
#include "ui/menu_bar.h"

namespace fs = std::filesystem;

using namespace window_test;

namespace {

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";

// The OK button of the file selector form.
constexpr int kSelectorOkX = 520, kSelectorOkY = 375;

// Pixels where the two expected screens differ (the squares e2 and e4) that the screenshot
// does not show as `want` shows them.
int squares_wrong(const Screen& s, const Screen& a, const Screen& b, const Screen& want) {
  int wrong = 0;
  for (int y = 24; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (!SameColour(a.at(x, y), b.at(x, y)) && !SameColour(s.at(x, y), want.at(x, y))) ++wrong;
  return wrong;
}

// The menu places as the program computes them: the same files, font and layout code.
const Menu* main_menus() {
  UseHeadlessScreen(BuiltHome());
  LoadDefaultFont();
  if (!main_menu_bar()) LoadMenus("DATAFILE\\eng.mnu", "DATAFILE\\engdb.mnu");
  ActivateMenuBar();
  return main_menu_bar()->menus;
}

// The centre of row `row` of a menu (rows 16 pixels high, 8 pixels inside the frame).
int row_y(const Menu& menu, int row) { return menu.y + 8 + row * 16 + 8; }

TEST_F(WindowSession, MenusAndATypedMoveInTheRealWindow) {
  const Menu* menus = main_menus();
  const Menu& game = menus[0];
  const Menu& display = menus[2];
  ASSERT_STREQ(game.title, "Game");
  ASSERT_STREQ(display.title, "Display");

  const Screen start_view1 = Render("expect-start-1", kStartFen, 1);
  const Screen start_view2 = Render("expect-start-2", kStartFen, 2);
  const Screen e4_view2 = Render("expect-e4-2", kAfterE4, 2);
  ASSERT_TRUE(start_view1.ok() && start_view2.ok() && e4_view2.ok());

  // The main screen: the board of view 1 as rendered, the menu bar over the top rows.
  MoveTo(kRestX, kRestY);
  const uint8_t* texture = start_view1.at(600, 8);
  // The screen shows before start-up ends (the engine's speed is measured last): wait for both.
  Screen main = WaitFor("main", [&](const Screen& s) {
    return !SameColour(s.at(600, 8), texture) && BoardDifferences(s, start_view1, 1) < 200 &&
           Report().find("Startup sequence completed") != std::string::npos;
  }, 30);
  ASSERT_TRUE(main.ok());
  EXPECT_LT(BoardDifferences(main, start_view1, 1), 200) << "the board of view 1";
  const uint8_t* bar = main.at(600, 8);
  EXPECT_FALSE(SameColour(bar, texture)) << "the menu bar";
  EXPECT_NE(Report().find("Startup sequence completed"), std::string::npos);

  // The pointer on a title opens its menu; a click on the first item starts a new game.
  const int new_game_y = row_y(game, 0);
  MoveTo(game.x + 8, 2);
  MoveTo(game.x + 16, new_game_y);
  Screen open = Shot("game-menu");
  ASSERT_TRUE(open.ok());
  EXPECT_TRUE(SameColour(open.at(game.x + 4, new_game_y + 20), bar)) << "the pull-down is drawn";
  Xdo("click 1");
  MoveTo(kRestX, kRestY);
  Screen after_new = WaitFor("new-game", [&](const Screen& s) {
    return BoardDifferences(s, start_view1, 1) < 200;
  }, 10);
  EXPECT_LT(BoardDifferences(after_new, start_view1, 1), 200) << "the menu closed, a new game";

  // Display, Screen layout, Board and search: view mode 2.
  const MenuItem& layout = display.items[2];
  ASSERT_NE(layout.submenu, nullptr);
  MoveTo(display.x + 8, 2);
  MoveTo(display.x + 16, row_y(display, 2));
  const Menu& modes = *layout.submenu;
  MoveTo(modes.x + 16, row_y(modes, 1));
  Xdo("click 1");
  MoveTo(kRestX, kRestY);
  Screen view2 = WaitFor("view-2", [&](const Screen& s) {
    return BoardDifferences(s, start_view2, 2) < 200;
  }, 10);
  EXPECT_LT(BoardDifferences(view2, start_view2, 2), 200) << "the board of view 2";

  // A move typed on the keyboard: e2 and e4 as rendered after 1.e4 (no reply can reach them).
  Xdo("type --delay 80 e2e4");
  Screen moved = WaitFor("e2e4", [&](const Screen& s) {
    int wrong = 0;
    for (int y = 24; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (!SameColour(start_view2.at(x, y), e4_view2.at(x, y)) && !SameColour(s.at(x, y), e4_view2.at(x, y)))
          ++wrong;
    return wrong < 20;
  }, 10);
  int changed = 0, wrong = 0;
  for (int y = 24; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (!SameColour(start_view2.at(x, y), e4_view2.at(x, y))) {
        ++changed;
        if (!SameColour(moved.at(x, y), e4_view2.at(x, y))) ++wrong;
      }
  EXPECT_GT(changed, 100);
  EXPECT_LT(wrong, 20) << "the pawn stands on e4";

  // Saved through the file selector: Game, Save game..., a name typed, OK.
  MoveTo(game.x + 8, 2);
  MoveTo(game.x + 16, row_y(game, 2));
  Xdo("click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  Xdo("type --delay 60 MYGAME");
  ClickAt(kSelectorOkX, kSelectorOkY);
  for (int i = 0; i < 40 && !fs::exists(home_ / "MYGAME.GAM"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ASSERT_TRUE(fs::exists(home_ / "MYGAME.GAM")) << "saved in the game directory";

  // Home steps back to the start; loading the file brings 1.e4 back.
  MoveTo(kRestX, kRestY);
  Xdo("key Home");
  Screen at_start = WaitFor("home", [&](const Screen& s) { return squares_wrong(s, start_view2, e4_view2, start_view2) < 20; }, 10);
  EXPECT_LT(squares_wrong(at_start, start_view2, e4_view2, start_view2), 20) << "back at the start";
  MoveTo(game.x + 8, 2);
  MoveTo(game.x + 16, row_y(game, 1));
  Xdo("click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  Xdo("type --delay 60 MYGAME");
  ClickAt(kSelectorOkX, kSelectorOkY);
  MoveTo(kRestX, kRestY);
  Screen loaded = WaitFor("loaded", [&](const Screen& s) { return squares_wrong(s, start_view2, e4_view2, e4_view2) < 20; }, 10);
  EXPECT_LT(squares_wrong(loaded, start_view2, e4_view2, e4_view2), 20) << "the loaded game";
}

}  // namespace
