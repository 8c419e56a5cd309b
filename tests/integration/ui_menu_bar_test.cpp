// The menu bars on the headless board screen: the English menu files give every command number
// the item meant for it; enabling, ticks and hot keys by number; tracking driven by scripted
// mouse moves and clicks (a chosen item, a disabled item, a separator, sub-menus, a sub-menu
// opening to the left); the screen put back afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "ui/board_paint.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/menu_bar.h"
#include "ui/mouse_pointer.h"
#include "ui/piece_set.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

namespace {

namespace headless = platform::headless;

// Pairs a command number with the path the bar gives its item: the menu title, then the labels of
// any sub-menus above it, then the item's own label, joined by '/'. CollectPaths builds the same
// form, so the two can be compared as plain strings.
struct Numbered {
  int number;
  const char* path;
};

// Command numbers of the main bar and the labels (with their menus) they stand for.
const Numbered kMainItems[] = {
    {1, "Game/New game"}, {2, "Game/Load game..."}, {3, "Game/Save game..."},
    {4, "Game/Open game file..."}, {5, "Game/Export"}, {6, "Game/Export/Save as PGN..."},
    {7, "Game/Export/Save board picture..."}, {8, "Game/Player profiles"},
    {9, "Game/Player profiles/New profile..."}, {10, "Game/Player profiles/Select profile"},
    {11, "Game/Player profiles/Delete profile"}, {12, "Game/Player profiles/Edit profile"},
    {13, "Game/Rated game..."}, {14, "Game/Leave rated game"}, {15, "Game/Menu help"},
    {16, "Game/Game database"}, {17, "Game/Quit"}, {18, "Quick/New"}, {19, "Quick/New/New game"},
    {20, "Quick/New/New game with clocks..."}, {21, "Quick/Piece set"}, {22, "Quick/3D board"},
    {23, "Quick/Switch sides"}, {24, "Quick/White"}, {25, "Quick/White/Human"},
    {26, "Quick/White/Computer"}, {27, "Quick/Black"}, {28, "Quick/Black/Human"},
    {29, "Quick/Black/Computer"}, {30, "Quick/Turn board"}, {31, "Quick/Show legal moves"},
    {32, "Quick/Odds..."}, {33, "Display/3D board"}, {34, "Display/Piece set"},
    {35, "Display/Screen layout"}, {36, "Display/Screen layout/Large board"},
    {37, "Display/Screen layout/Board and search"}, {38, "Display/Screen layout/Board and evaluation"},
    {39, "Display/Screen layout/Board and analysis"}, {40, "Display/Plain board"},
    {41, "Display/Background texture"}, {42, "Display/Colours..."}, {43, "Display/Digital clocks"},
    {44, "Display/Coordinates"}, {45, "Display/Rotate board"}, {46, "Display/Rotate board/Turn around"},
    {47, "Display/Rotate board/Quarter turn"}, {48, "Display/Notation"},
    {49, "Display/Notation/Coordinates"}, {50, "Display/Notation/Short algebraic"},
    {51, "Display/Notation/Figurines"}, {52, "Display/Notation/Long algebraic"},
    {53, "Display/Notation/Descriptive"}, {54, "Display/Notation/Numeric"},
    {55, "Display/Hide pieces"}, {56, "Options/Set up position"}, {57, "Options/Time control"},
    {58, "Options/Time control/Game in..."}, {59, "Options/Time control/No time limit"},
    {60, "Options/Time control/Average per move..."}, {61, "Options/Time control/Tournament..."},
    {62, "Options/Time control/Match my speed"}, {63, "Options/Time control/Exact per move..."},
    {64, "Options/Clock options..."}, {65, "Options/Strength..."}, {66, "Options/Playing style"},
    {67, "Options/Playing style/Style settings..."}, {68, "Options/Playing style/Style options..."},
    {69, "Options/Playing style/Save style..."}, {70, "Options/Playing style/Load style"},
    {71, "Options/Playing style/Default style"}, {72, "Options/Draws"},
    {73, "Options/Draws/Always avoid a draw"}, {74, "Options/Draws/Avoid a draw: two pawns"},
    {75, "Options/Draws/Avoid a draw: one pawn"}, {76, "Options/Draws/Avoid a draw: half a pawn"},
    {77, "Options/Draws/Neutral"}, {78, "Options/Draws/Accept a draw: half a pawn"},
    {79, "Options/Draws/Accept a draw: one pawn"}, {80, "Options/Draws/Accept a draw: two pawns"},
    {81, "Options/Draws/Always accept a draw"}, {82, "Options/Memory"},
    {83, "Options/Memory/Hash tables..."}, {84, "Options/Memory/Pawn hash table..."},
    {85, "Options/Memory/Clear hash tables"}, {86, "Options/Switch sides"},
    {87, "Options/White player"}, {88, "Options/White player/Computer"},
    {89, "Options/White player/Human"}, {90, "Options/White player/Link partner"},
    {91, "Options/Black player"}, {92, "Options/Black player/Computer"},
    {93, "Options/Black player/Human"}, {94, "Options/Black player/Link partner"},
    {95, "Options/Link"}, {96, "Options/Link/Connect"}, {97, "Options/Link/Is the partner there?"},
    {98, "Options/Link/Disconnect"}, {99, "Options/Link/Send a message..."},
    {100, "Options/Preferences"}, {101, "Options/Preferences/Resign and offer draws"},
    {102, "Options/Preferences/Animate moves"}, {103, "Options/Preferences/Carry pieces"},
    {104, "Options/Preferences/Sound"}, {105, "Options/Preferences/Blink captures"},
    {106, "Play/Set clocks..."}, {107, "Play/Move now"}, {108, "Play/Forward"},
    {109, "Play/To the start"}, {110, "Play/Replay"}, {111, "Play/Back"}, {112, "Play/Take back"},
    {113, "Play/Statistics..."}, {114, "Play/Offer a draw"}, {115, "Play/Resign"},
    {116, "Analysis/Opening book..."}, {117, "Analysis/Add game to book..."}, {118, "Analysis/Hint..."},
    {119, "Analysis/Mate finder"}, {120, "Analysis/Threat warning"},
    {121, "Analysis/Strength from rating..."}, {122, "Analysis/Tests"},
    {123, "Analysis/Tests/Rating test"}, {124, "Analysis/Tests/Test suite"},
    {125, "Analysis/Tests/Skip position"}, {126, "Analysis/Tests/Test results"},
    {127, "Analysis/Tests/Next position"}, {128, "Analysis/Tests/Test positions file..."},
    {129, "Analysis/Root moves"}, {130, "Analysis/Root moves/Choose moves to search"},
    {131, "Analysis/Root moves/Keep the first move"}, {132, "Analysis/Root moves/Search every move"},
    {133, "Help/Help"}, {134, "Help/Introduction"}, {135, "Help/About..."},
};

// The database bar numbers its commands on its own, starting again at 1. The same label can
// therefore carry different numbers on the two bars: Piece set is 34 on the main bar and 17 here.
const Numbered kDatabaseItems[] = {
    {1, "Database/New collection..."}, {2, "Database/Open collection..."},
    {3, "Database/Close collection"}, {4, "Database/Save"}, {5, "Database/Save as..."},
    {6, "Database/Append to..."}, {7, "Database/Split..."}, {8, "Database/Export as PGN..."},
    {9, "Database/Import PGN..."}, {10, "Database/Information..."}, {11, "Database/Verify"},
    {12, "Database/Go to game..."}, {13, "Database/Back to the game"}, {14, "Database/Add current game"},
    {15, "Database/Play through game"}, {16, "Database/Quit"}, {17, "Display/Piece set"},
    {18, "Display/Plain board"}, {19, "Display/Background texture"}, {20, "Display/Colours..."},
    {21, "Display/Coordinates"}, {22, "Display/Rotate board"}, {23, "Display/Rotate board/Turn around"},
    {24, "Display/Rotate board/Quarter turn"}, {25, "Display/Notation"},
    {26, "Display/Notation/Coordinates"}, {27, "Display/Notation/Short algebraic"},
    {28, "Display/Notation/Figurines"}, {29, "Display/Notation/Long algebraic"},
    {30, "Display/Notation/Descriptive"}, {31, "Display/Notation/Numeric"}, {32, "Games/Search..."},
    {33, "Games/Sort..."}, {34, "Games/Show marked games"}, {35, "Games/Unmark all"},
    {36, "Games/Invert marks"}, {37, "Games/Make opening book..."}, {38, "Games/Make player's book..."},
    {39, "Help/Help"}, {40, "Help/Introduction"},
};

// Every numbered item of a bar with the titles of the menus above it.
void CollectPaths(const Menu* menu, const std::string& prefix, std::map<int, std::string>* out) {
  // The item array ends at the first entry whose label is null. An item with a number of zero or
  // less is passed over with `continue`, so a sub-menu hanging under such an item is never visited
  // either.
  for (const MenuItem* item = menu->items; item->label; ++item) {
    if (item->number <= 0) continue;
    std::string path = prefix + "/" + item->label;
    (*out)[item->number] = path;
    // Recursion carries the path down. For example, prefix "Game" and label "Export" give
    // "Game/Export", and the Export sub-menu's first item then becomes "Game/Export/Save as
    // PGN...".
    if (item->submenu) CollectPaths(item->submenu, path, out);
  }
}

std::map<int, std::string> Paths(const MenuBar* bar) {
  std::map<int, std::string> out;
  // Each pull-down starts its paths from its own title. This is why every path in the tables
  // begins with a bar title such as "Game" or "Database".
  for (int m = 0; m < bar->menu_count; ++m) CollectPaths(&bar->menus[m], bar->menus[m].title, &out);
  return out;
}

// The board screen is started once for the whole suite. Each test then reloads the built English
// menus, so any enabling, ticks or own menus a test leaves behind do not reach the next test.
class MenuBarTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartBoardScreen();
    SelectViewPalette();
    FadeIn();
  }
  static void TearDownTestSuite() {
    FreeAllImages();
    FreeMonoImages();
  }
  void SetUp() override {
    // LoadOwnMenus moves the game directory to a temporary folder. Setting it back here and in
    // TearDown keeps the DOS-style menu paths resolving against the built home.
    dos::set_game_directory(BuiltHome());
    ResetPointerForTest();
    StartMouse();
    // Resetting the hooks to a default-constructed set undoes a help_on hook that an earlier test
    // installed.
    menu_bar_hooks = MenuBarHooks{};
    // View mode 1 selects the main bar and 5 the database bar, as
    // ActiveBarFollowsTheViewModeAndTheHelpPreference checks.
    view_mode = 1;
    LoadMenus("DATAFILE\\eng.mnu", "DATAFILE\\engdb.mnu");
  }
  void TearDown() override {
    UnloadMenus();
    ResetPointerForTest();
    dos::set_game_directory(BuiltHome());
    view_mode = 1;
  }

  // Loads menu files written into a fresh game directory.
  void LoadOwnMenus(const std::string& main_text, const std::string& database_text) {
    const std::filesystem::path& home = own_menus_.path();
    std::filesystem::create_directories(home / "DATAFILE");
    std::ofstream(home / "DATAFILE" / "t.mnu") << main_text;
    std::ofstream(home / "DATAFILE" / "tdb.mnu") << database_text;
    dos::set_game_directory(home);
    // SetUp has already loaded the English menus. They are unloaded first so that the test files
    // replace them instead of loading on top of them.
    UnloadMenus();
    LoadMenus("DATAFILE\\t.mnu", "DATAFILE\\tdb.mnu");
  }

  static const Menu& BarMenu(int m) { return main_menu_bar()->menus[m]; }
  // Titles start at x = 8, and each visible title before menu m takes its width plus 16; hidden
  // menus take no room. With widths 32 and 40, TitleX(1) = 8 + 32 + 16 + 40/2 = 76, the middle of
  // the second title.
  static int TitleX(int m) {
    int x = 8;
    for (int k = 0; k < m; ++k)
      if (!BarMenu(k).hidden) x += BarMenu(k).title_width + 16;
    return x + BarMenu(m).title_width / 2;
  }
  static std::pair<int, int> RowPoint(const Menu& menu, int row) {
    // Rows begin 8 pixels below the menu's top and are 16 pixels high. Adding 8 aims at the middle
    // of the row, so row 2 lands at menu.y + 48, while x sits 16 pixels inside the left edge.
    return {menu.x + 16, menu.y + 8 + 16 * row + 8};
  }
  // Tracks the bar from the title of menu m through the given rows of the pull-down and its
  // sub-menus (each row of the next level), clicking the last one.
  static int Choose(int m, const std::vector<int>& rows) {
    // Moving to the title with no button pressed opens its pull-down without choosing anything.
    // The y value of 2 lies inside the bar.
    headless::push_mouse(TitleX(m), 2, 0);
    const Menu* menu = &BarMenu(m);
    for (size_t k = 0; k < rows.size(); ++k) {
      auto [x, y] = RowPoint(*menu, rows[k]);
      // Only the last row is clicked. Each earlier row is just hovered so that its sub-menu opens.
      if (k + 1 == rows.size())
        headless::push_click(x, y);
      else
        headless::push_mouse(x, y, 0);
      // The next row is measured in the sub-menu of the hovered row, so every row except the last
      // must have a submenu, or the next step reads a null pointer.
      if (k + 1 < rows.size()) menu = menu->items[rows[k]].submenu;
    }
    // The scripted moves are queued before tracking starts. TrackMenu then replays them and
    // returns the chosen command number, or 0 when nothing was chosen.
    return TrackMenu(-1);
  }

  test_support::TempDir own_menus_;
};

TEST_F(MenuBarTest, EveryCommandNumberIsTheItemMeantForIt) {
  for (auto [bar, table, count] : {std::tuple{main_menu_bar(), &kMainItems[0], kMainMenuItemCount},
                                   std::tuple{database_menu_bar(), &kDatabaseItems[0], kDatabaseMenuItemCount}}) {
    ASSERT_NE(bar, nullptr);
    // item_count is one more than the number of commands because items are looked up by number
    // from 1. This test and the next one read items[1] up to items[count].
    EXPECT_EQ(bar->item_count, count + 1);
    std::map<int, std::string> paths = Paths(bar);
    // Each command number must appear exactly once among the visible items. Together with the loop
    // below, this ties numbers 1 to count to the exact labels in the tables.
    EXPECT_EQ(int(paths.size()), count);
    for (int k = 0; k < count; ++k) {
      // The tables must be listed in number order with no gaps, so that entry k stands for command
      // k + 1.
      EXPECT_EQ(table[k].number, k + 1);
      EXPECT_EQ(paths[table[k].number], table[k].path) << "item " << table[k].number;
    }
  }
}

TEST_F(MenuBarTest, EveryItemHasHelpAndTheBarsFitTheScreen) {
  for (MenuBar* bar : {main_menu_bar(), database_menu_bar()}) {
    int right = 8;
    // This uses the same spacing as TitleX but counts every title, hidden or not. The bar must
    // therefore fit within 640 pixels even with all its menus showing.
    for (int m = 0; m < bar->menu_count; ++m) right += bar->menus[m].title_width + 16;
    EXPECT_LE(right, 640);
    // Slot 0 is left out because command numbers start at 1.
    for (int n = 1; n < bar->item_count; ++n) {
      ASSERT_NE(bar->items[n], nullptr);
      EXPECT_NE(bar->items[n]->help, nullptr) << bar->items[n]->label;
    }
  }
}

TEST_F(MenuBarTest, ActiveBarFollowsTheViewModeAndTheHelpPreference) {
  EXPECT_EQ(database_menu_active, 0);
  // The same word sits at a different number on each bar: Quit is 17 on the main bar and 16 on the
  // database bar. This makes GetItemLabel show which bar is active.
  EXPECT_STREQ(GetItemLabel(17), "Quit");
  view_mode = 5;
  ActivateMenuBar();
  EXPECT_EQ(database_menu_active, 1);
  EXPECT_STREQ(GetItemLabel(16), "Quit");
  view_mode = 1;
  // The variable is static so that the capture-free lambda can read it. Changing it between calls
  // to ActivateMenuBar flips the answer the hook gives.
  static bool help = false;
  menu_bar_hooks.help_on = [] { return help; };
  ActivateMenuBar();
  EXPECT_TRUE(BarMenu(1).hidden) << "the Quick menu goes with the help";
  // With Quick hidden, the Display menu moves left into Quick's place: 8 plus the Game title width
  // plus 16.
  EXPECT_EQ(BarMenu(2).x, 8 + BarMenu(0).title_width + 16);
  help = true;
  ActivateMenuBar();
  EXPECT_FALSE(BarMenu(1).hidden);
}

TEST_F(MenuBarTest, EnableTickAndBadIndex) {
  // Disabling the Export item also disables its two sub-items, 6 and 7. Enabling Export gives them
  // back.
  EnableItem(5, false);  // Export and its two items
  EXPECT_FALSE(ItemEnabled(5));
  EXPECT_FALSE(ItemEnabled(6));
  EXPECT_FALSE(ItemEnabled(7));
  EnableItem(5, true);
  EXPECT_TRUE(ItemEnabled(7));
  // Per the checks that follow, a second argument of 0 sets the tick and 1 clears it.
  ChangeTick(43, 0);
  EXPECT_TRUE(ItemTicked(43));
  ChangeTick(43, 1);
  EXPECT_FALSE(ItemTicked(43));
  // The main bar's last command is 135, so 136 is the first number out of range, and both bad
  // numbers raise UiFatal.
  EXPECT_THROW(EnableItem(136, true), UiFatal);
  EXPECT_THROW(ChangeTick(200, 0), UiFatal);
}

TEST_F(MenuBarTest, HotKeysFindTheFirstItemAndOnlyWhenItIsEnabled) {
  EXPECT_EQ(FindHotKeyItem('N'), 1);
  EXPECT_EQ(FindHotKeyItem('X'), 17);
  // F1 is looked up as the character '1'. No item of the English main bar is tied to 'Q'.
  EXPECT_EQ(FindHotKeyItem('1'), 133);  // F1
  EXPECT_EQ(FindHotKeyItem('Q'), 0);
  // Both test items carry the same key. Disabling the first one gives 0 instead of falling through
  // to the second.
  LoadOwnMenus("A { One NOR x ALTK Two NOR x ALTK }\n", "D { Item NOR x }\n");
  EXPECT_EQ(FindHotKeyItem('K'), 1);
  EnableItem(1, false);
  EXPECT_EQ(FindHotKeyItem('K'), 0) << "the first item with the key decides";
}

TEST_F(MenuBarTest, ClickingAnItemChoosesItAndPutsTheScreenBack) {
  // The pointer is hidden so that it cannot add pixels to the hashes taken before and after
  // tracking.
  HidePointer();
  const uint64_t before = ScreenHash();
  EXPECT_EQ(Choose(0, {0}), 1);
  EXPECT_EQ(ScreenHash(), before);
  // Row 4 of Game is Export, and row 1 of its sub-menu is Save board picture..., which is command
  // 7.
  EXPECT_EQ(Choose(0, {4, 1}), 7) << "an item of a sub-menu";
  // Menu index 2 is Display whether or not Quick is visible, because BarMenu indexes the array
  // while TitleX skips hidden titles. Row 2 is Screen layout, and row 3 of that sub-menu is Board
  // and analysis, command 39.
  EXPECT_EQ(Choose(2, {2, 3}), 39);
  EXPECT_EQ(Choose(6, {2}), 135);
  EXPECT_EQ(ScreenHash(), before);
  ShowPointer();
}

TEST_F(MenuBarTest, DisabledItemsSeparatorsAndEmptyPlacesChooseNothing) {
  HidePointer();
  const uint64_t before = ScreenHash();
  // Command 3, Save game, sits at row 2. Row 5 is the line after Export, which holds no item,
  // because rows count separators while command numbers do not.
  EnableItem(3, false);
  EXPECT_EQ(Choose(0, {2}), 0) << "disabled";
  EXPECT_EQ(Choose(0, {5}), 0) << "separator";
  EXPECT_EQ(Choose(0, {4, 1}), 7);
  EnableItem(5, false);
  EXPECT_EQ(Choose(0, {4, 1}), 0) << "inside a disabled sub-menu";
  // A click away from every menu.
  headless::push_mouse(TitleX(0), 2, 0);
  // This click lands at a point inside neither the bar nor the open pull-down, so tracking ends
  // with 0.
  headless::push_click(600, 300);
  EXPECT_EQ(TrackMenu(-1), 0);
  EXPECT_EQ(ScreenHash(), before);
  ShowPointer();
}

TEST_F(MenuBarTest, TrackingNeedsThePointerAtTheBarAndTheMenusOn) {
  // The pointer at (300, 100) lies below the bar.
  platform::mouse_set_position(300, 100);
  EXPECT_FALSE(PointerAtMenuBar(-1));
  EXPECT_EQ(TrackMenu(-1), 0);
  // At this position the argument alone changes the answer: -1 and 5 give false, while 4 gives
  // true.
  EXPECT_TRUE(PointerAtMenuBar(4));
  EXPECT_FALSE(PointerAtMenuBar(5));
  MenusOff();
  EXPECT_FALSE(PointerAtMenuBar(0));
  EXPECT_EQ(TrackMenu(0), 0);
  // Menus stay off until switched back on, and TearDown does not do it, so this test restores them
  // itself.
  MenusOn();
}

TEST_F(MenuBarTest, SubMenuNearTheRightEdgeOpensToTheLeft) {
  // The very long middle title pushes the Right menu toward the screen's right edge. That leaves
  // no room for its sub-menu to open to the right.
  LoadOwnMenus(
      "Left { A NOR x }\n"
      "Middle_menu_with_a_title_long_enough_to_push_the_next_one_right { B NOR x }\n"
      "Right { Outer item NOR x SUBMENU {\n"
      "  Inner item with a longer label NOR x\n"
      "  Second inner item NOR x } }\n",
      "D { Item NOR x }\n");
  const Menu& right = BarMenu(2);
  ASSERT_LT(TitleX(2), 640);
  // The pull-down itself is moved so that it ends at or before x = 640.
  EXPECT_LE(right.x + right.width, 640);
  const Menu* sub = right.items[0].submenu;
  ASSERT_NE(sub, nullptr);
  // The sub-menu's right edge is one pixel past the pull-down's left edge (x + width = right.x +
  // 1), and its top is level with the pull-down.
  EXPECT_EQ(sub->x, right.x + 1 - sub->width);
  EXPECT_EQ(sub->y, right.y);
  HidePointer();
  const uint64_t before = ScreenHash();
  // The items are numbered 1 to 5 in file order. Inner row 1, Second inner item, is therefore 5.
  EXPECT_EQ(Choose(2, {0, 1}), 5);
  EXPECT_EQ(ScreenHash(), before);
  ShowPointer();
}

TEST_F(MenuBarTest, ARepaintedScreenKeepsTheBarOfItsViewMode) {
  // InstallMenuBarServices replaces the shared service table. The copy taken here is put back at
  // the end so that later tests keep the services they expect.
  const UiServices saved = ui_services();
  InstallMenuBarServices();
  HidePointer();
  RepaintScreen(1);
  const uint8_t* fb = platform::framebuffer();
  // The bar colour reaches the last column of row 5, so the bar is painted across the full width.
  // Row 17 holds the dark colour.
  EXPECT_EQ(fb[5 * platform::pitch() + 639], menu_colour);
  EXPECT_EQ(fb[17 * platform::pitch() + 300], ui_dark_colour);
  EXPECT_EQ(database_menu_active, 0);
  view_mode = 5;
  // Redrawing through the installed service chooses the bar from view_mode, switching to the
  // database bar when the mode is 5.
  ui_services().redraw_menu_bar();
  EXPECT_EQ(database_menu_active, 1);
  view_mode = 1;
  ui_services() = saved;
  ShowPointer();
}

TEST_F(MenuBarTest, MissingAndBrokenFilesAreFatalWithFileAndLine) {
  UnloadMenus();
  try {
    LoadMenus("DATAFILE\\none.mnu", "DATAFILE\\engdb.mnu");
    FAIL();
  } catch (const UiFatal& e) {
    EXPECT_STREQ(e.what(), "Menu file error in DATAFILE\\none.mnu :Can't find menu file at line 0\n");
  }
  try {
    LoadOwnMenus("A {\n One NOR x\n Two\n}\n", "D { Item NOR x }\n");
    FAIL();
  } catch (const UiFatal& e) {
    EXPECT_STREQ(e.what(), "Menu file error in DATAFILE\\t.mnu :Expecting NOR or SEP or VAR at line 4\n");
  }
}

}  // namespace
