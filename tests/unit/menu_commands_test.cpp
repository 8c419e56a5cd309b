// The menu command layer: the enabled items and ticks of the main and database bars in a
// matrix of game states, the commands' verbs and settings, the seam table of features that
// come later, verb 13's load result and the rated game's resumed side.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/later_features.h"
#include "control/menu_commands.h"
#include "control/menu_state.h"
#include "control/profile_settings.h"
#include "control/rated_game.h"
#include "control/test_suite.h"
#include "control/turns.h"
#include "engine/search.h"
#include "games/gam_file.h"
#include "games/game_links.h"
#include "games/game_record.h"
#include "games/import_links.h"
#include "games/message_source.h"
#include "games/notation.h"
#include "support/game_builder.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"
#include "system/build_config.h"
#include "system/game_clock.h"
#include "ui/board_view.h"
#include "ui/layout.h"

namespace {

// SetUp resets the controller, interface and game globals to a human White against a computer
// Black, view 1 and the main bar, and starts a game in a fresh temporary directory. TearDown puts
// back the globals and the headless links that tests replace, so each test, and each matrix case
// below, starts from the same state.
class MenuCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.make_dir("DATAFILE");
    reset_control_ui();
    controller_flags = ControllerFlags{};
    pondering = false;
    engine_interruptible = false;
    controller_hooks = ControllerHooks{};
    suite_kind = 0;
    game_state = kGamePlaying;
    game_clock_side = 0;
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerComputer;
    view_mode = 1;
    database_menu_active = 0;
    // The board and the notation links must be installed before game_start builds the new game on
    // them.
    use_test_engine_board();
    notation_install_game_links();
    game_start();
  }
  void TearDown() override {
    controller_flags = ControllerFlags{};
    pondering = false;
    engine_interruptible = false;
    controller_hooks = ControllerHooks{};
    install_headless_import_links();
    menu_bar_links() = MenuBarLinks{};
    reset_control_ui();
    game_state = kGamePlaying;
    view_mode = 1;
    database_menu_active = 0;
    install_headless_game_links();
  }
  // Returns only the listed items that are enabled. Items outside the list are ignored, so a case
  // pins down just the watched items.
  static std::set<int> enabled(const MenuItemStates& s, std::initializer_list<int> items) {
    std::set<int> out;
    for (int i : items)
      if (s.enabled[i]) out.insert(i);
    return out;
  }
  test_support::TempGameDir dir;
};

// The game states of the matrix and the items whose state they decide.
TEST_F(MenuCommandTest, EnabledItemsInAMatrixOfGameStates) {
  const std::initializer_list<int> watched = {1,  2,  3,   4,   13,  14,  16,  40,  58,  64,
                                              65, 107, 108, 109, 114, 115, 118, 119, 122, 125};
  struct Case {
    const char* state;
    void (*set)();
    std::set<int> expected;
  };
  // Each expected set lists the watched items enabled in that state, and every other watched item
  // must be disabled. For example, items 3 and 14 are off in a new game, and thinking turns on 3,
  // 107, 109 and 114 while turning 118 off.
  const Case cases[] = {
      {"new game", [] {},
       {1, 2, 4, 13, 16, 40, 58, 64, 65, 115, 118, 119, 122}},
      {"a move played, the computer thinking",
       [] {
         // A failing ASSERT inside a lambda returns only from the lambda, so the case's comparison
         // still runs.
         ASSERT_TRUE(game_play_line("e2e4"));
         game_clock_side = 1;
         controller_flags.search_running = 1;
         engine_interruptible = true;
       },
       {1, 2, 3, 4, 13, 16, 40, 58, 64, 65, 107, 109, 114, 115, 119, 122}},
      {"game over by checkmate",
       [] {
         ASSERT_TRUE(game_play_line("f2f3 e7e5 g2g4 d8h4"));
         game_state = kGameCheckmate;
       },
       {1, 2, 3, 4, 13, 16, 40, 58, 64, 65, 109, 115, 118, 122}},
      {"rated game", [] { controller_flags.rated_game = 1; },
       {14, 115}},
      {"test run", [] { suite_kind = 2; },
       {40, 58, 64, 65, 122, 125}},
      {"set-up mode", [] { controller_flags.setup_mode = 1; },
       {1, 58}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // All cases share one fixture instance, so the globals are reset by hand between cases; the
    // framework runs TearDown once more at the end.
    TearDown();
    SetUp();
    c.set();
    EXPECT_EQ(enabled(main_menu_states(), watched), c.expected);
  }
}

TEST_F(MenuCommandTest, TicksFollowTheSettings) {
  player_kind[0] = kPlayerComputer;
  player_kind[1] = kPlayerHuman;
  view_mode = 3;
  notation_type = 2;
  controller_flags.playing_mode = 4;
  // Table entry 6 matches draw item 79, since items 73 to 81 map onto entries 0 to 8.
  draw_setting = kDrawSettingTable[6];
  play_to_the_end = 0;
  analog_clocks = 0;
  controller_flags.rated_game = 1;
  const MenuItemStates s = main_menu_states();
  std::set<int> ticked;
  for (int i = 1; i <= kMainMenuItems; ++i)
    if (s.ticked[i]) ticked.insert(i);
  for (int i : {26, 88, 28, 93, 38, 51, 62, 79, 101, 43, 13}) EXPECT_TRUE(ticked.count(i)) << i;
  for (int i : {25, 89, 29, 92, 36, 37, 39, 49, 50, 58, 73, 80}) EXPECT_FALSE(ticked.count(i)) << i;
  // A value found in no table entry leaves all of items 73 to 81 unticked.
  draw_setting = 0x8010;  // no table entry: nothing ticked
  const MenuItemStates t = main_menu_states();
  for (int i = 73; i <= 81; ++i) EXPECT_FALSE(t.ticked[i]);
  // These globals are not reset by TearDown, so they are set back to the values the other tests
  // rely on.
  play_to_the_end = 1;
  analog_clocks = 1;
  notation_type = 1;
}

TEST_F(MenuCommandTest, DatabaseBarTicksTheNotationAndTheBoardSettings) {
  view_mode = 5;
  database_menu_active = 1;
  const uint8_t old_notation = notation_type;
  notation_type = 5;
  const MenuItemStates s = database_menu_states();
  EXPECT_TRUE(s.ticked[31]);
  for (int i = 26; i <= 30; ++i) EXPECT_FALSE(s.ticked[i]);
  // The tick of item 21 follows show_coordinates, and item 18 is enabled only outside release
  // builds.
  EXPECT_EQ(s.ticked[21], show_coordinates != 0);
  EXPECT_EQ(s.enabled[18], !kBuild.release);
  // Command 26 the coordinate notation, 31 the numeric one.
  EXPECT_EQ(do_database_menu_command(26), 0);
  EXPECT_EQ(notation_type, 0);
  EXPECT_EQ(do_database_menu_command(31), 0);
  EXPECT_EQ(notation_type, 5);
  EXPECT_EQ(do_database_menu_command(13), kVerbDatabase);
  // While database_menu_active is set, a chosen item goes to the database bar's commands.
  EXPECT_EQ(do_chosen_menu_item(37), 32) << "the database bar is current";
  notation_type = old_notation;
}

// The bar receives every item's state through the links.
TEST_F(MenuCommandTest, EnablingGoesToTheCurrentBar) {
  // Static so that the captureless lambdas installed as links can reach them.
  static std::vector<std::pair<int, bool>> enables, ticks;
  enables.clear();
  ticks.clear();
  menu_bar_links().enable_item = [](int n, bool on) { enables.emplace_back(n, on); };
  menu_bar_links().tick_item = [](int n, bool on) { ticks.emplace_back(n, on); };
  enable_menu_items();
  // One call per main item, numbered from 1, so entry 13 is item 14.
  ASSERT_EQ(enables.size(), size_t(kMainMenuItems));
  EXPECT_EQ(enables[13].first, 14);
  EXPECT_FALSE(enables[13].second) << "leave the rated game: not in a rated game";
  database_menu_active = 1;
  enables.clear();
  enable_menu_items();
  EXPECT_EQ(enables.size(), size_t(kDatabaseMenuItems));
}

TEST_F(MenuCommandTest, PreferenceTogglesAndSettings) {
  struct Toggle {
    int item;
    uint8_t* flag;
  };
  const Toggle toggles[] = {{31, &show_move_targets}, {102, &animate_moves}, {103, &carry_until_target},
                            {104, &sound_on},         {105, &blink_moves},   {120, &threat_warning_on},
                            {101, &play_to_the_end},  {15, &menu_help_on},   {43, &analog_clocks},
                            {44, &show_coordinates},  {55, &pieces_hidden}};
  for (const Toggle& t : toggles) {
    SCOPED_TRACE(t.item);
    const uint8_t before = *t.flag;
    EXPECT_EQ(do_menu_command(t.item), 0);
    // Any non-zero flag becomes 0 and 0 becomes 1; the second command brings back the value from
    // before.
    EXPECT_EQ(*t.flag, before ? 0 : 1);
    do_menu_command(t.item);
    EXPECT_EQ(*t.flag, before);
  }
  for (int item = 73; item <= 81; ++item) {
    do_menu_command(item);
    // Each draw item sets its table entry, and draw_setting_command maps the entry back to the
    // same item.
    EXPECT_EQ(draw_setting, kDrawSettingTable[item - 73]);
    EXPECT_EQ(draw_setting_command(draw_setting), item);
  }
  // A value with no table entry, so the loop's last setting does not remain.
  draw_setting = 0x8010;
  const uint8_t orientation = board_orientation;
  for (int expected : {3, 1, 2, 0}) {
    // Item 47 steps the orientation 0→3→1→2→0. Each pass sets the predecessor of the expected
    // value before the command.
    board_orientation = uint8_t(expected == 3 ? 0 : expected == 1 ? 3 : expected == 2 ? 1 : 2);
    do_menu_command(47);
    EXPECT_EQ(board_orientation, expected);
  }
  board_orientation = 0;
  // From 0, item 30 gives 1, the same as two steps of item 47 (0→3→1).
  do_menu_command(30);
  EXPECT_EQ(board_orientation, 1) << "180 degrees: the 90-degree step twice";
  board_orientation = orientation;
  notation_type = 1;
  do_menu_command(53);
  // Item 53 takes notation 1 to 4.
  EXPECT_EQ(notation_type, 4);
  notation_type = 1;
}

// The view commands go to the interface: a change of view is asked for once, the view already
// shown is not asked for again.
TEST_F(MenuCommandTest, ViewCommandsAskTheInterfaceForTheView) {
  const std::vector<int>& asked = control_ui_record().view_modes;
  view_mode = 1;
  // Items 36 to 39 ask for views 1 to 4. View 1 is already shown, so only 2, 3 and 4 are recorded.
  for (int item : {36, 37, 38, 39}) EXPECT_EQ(do_menu_command(item), 0) << item;
  EXPECT_EQ(asked, (std::vector<int>{2, 3, 4})) << "item 36 is the view already shown";
  EXPECT_EQ(view_mode, 1) << "the interface sets the view";
}

// The 3D board commands: from a 2D view to the 3D board, from the 3D board to the 2D view shown
// last.
TEST_F(MenuCommandTest, ThreeDBoardCommandsSwitchBetweenTheBoards) {
  std::vector<int>& asked = control_ui_record().view_modes;
  asked.clear();
  last_board_view_mode = 3;
  // Both items ask for view 0 from view 3, and for last_board_view_mode (3) from view 0, giving 0,
  // 3 twice over.
  for (int item : {22, 33}) {
    view_mode = 3;
    EXPECT_EQ(do_menu_command(item), 0) << item;
    view_mode = 0;
    EXPECT_EQ(do_menu_command(item), 0) << item;
  }
  EXPECT_EQ(asked, (std::vector<int>{0, 3, 0, 3}));
  view_mode = 1;
  last_board_view_mode = 1;
}

TEST_F(MenuCommandTest, PlayerKindCommands) {
  EXPECT_EQ(do_menu_command(25), 0) << "white is already human";
  // Item 26 makes White a computer. Item 23, with both sides computers, makes the side to move
  // (White) human again.
  EXPECT_EQ(do_menu_command(26), kVerbRedraw);
  EXPECT_EQ(player_kind[0], kPlayerComputer);
  EXPECT_EQ(do_menu_command(23), kVerbRedraw);  // computer against computer: side to move human
  EXPECT_EQ(player_kind[0], kPlayerHuman);
  EXPECT_EQ(player_kind[1], kPlayerComputer);
  // Item 86 with one human and one computer swaps the two sides.
  EXPECT_EQ(do_menu_command(86), kVerbRedraw);  // one each: exchanged
  EXPECT_EQ(player_kind[0], kPlayerComputer);
  EXPECT_EQ(player_kind[1], kPlayerHuman);
  EXPECT_EQ(do_menu_command(89), kVerbRedraw);
  EXPECT_EQ(do_menu_command(92), kVerbRedraw);
  EXPECT_EQ(player_kind[1], kPlayerComputer);
}

TEST_F(MenuCommandTest, NavigationAndGameVerbs) {
  const std::pair<int, int> verbs[] = {{2, kVerbLoadGame}, {107, kVerbInterrupt}, {108, kVerbStepForward},
                                       {109, kVerbToStart}, {110, kVerbAutoReplay}, {111, kVerbStepBack},
                                       {112, kVerbTakeBack}, {106, kVerbEditClocks}, {41, kVerbBackgroundTexture},
                                       {0, 0}, {5, 0}, {129, 0}};
  // Items 0, 5 and 129 give no verb.
  for (auto [item, verb] : verbs) EXPECT_EQ(do_menu_command(item), verb) << item;
  // Exit 1 of form 10 confirms quitting, and exit 2 returns 0 with no verb.
  control_ui_record().form_exits = {{10, 1}};
  EXPECT_EQ(do_menu_command(17), kVerbQuit);
  control_ui_record().form_exits = {{10, 2}};
  EXPECT_EQ(do_menu_command(17), 0);
  // Item 115 ends the game as resigned or adjourned and shows message 222.
  EXPECT_EQ(do_menu_command(115), kVerbAfterMove);
  EXPECT_EQ(game_state, kGameResignedOrAdjourned);
  EXPECT_EQ(control_ui_record().alerts.back().message, 222);
}

// New game with a game on the board: form 74 asks; cancel gives verb 3, save goes through the
// file selector and verb 2 follows even when saving fails.
TEST_F(MenuCommandTest, NewGameAsksToSaveAGameWithContent) {
  EXPECT_EQ(do_menu_command(1), kVerbNewGame) << "nothing to save";
  EXPECT_TRUE(control_ui_record().forms.empty());
  ASSERT_TRUE(game_play_line("e2e4 e7e5"));
  // With moves on the board, item 19 gives kVerbAfterMove when form 74 is left by exit 3.
  control_ui_record().form_exits = {{74, 3}};
  EXPECT_EQ(do_menu_command(19), kVerbAfterMove);
  static std::string asked;
  ImportLinks links = headless_import_links();
  // The lambda records the file kind asked for and always answers SAVED.GAM; asked is static
  // because the lambda captures nothing.
  links.choose_file = [](int kind, std::string* path) {
    asked = std::to_string(kind);
    *path = "SAVED.GAM";
    return true;
  };
  set_import_links(links);
  // Exit 2 saves through the file selector, which is asked for kind 5, then starts the new game.
  control_ui_record().form_exits = {{74, 2}};
  EXPECT_EQ(do_menu_command(1), kVerbNewGame);
  EXPECT_EQ(asked, "5");
  EXPECT_TRUE(dir.exists("SAVED.GAM"));
}

// Save as PGN: a game that ended on the board is written with its result; a result the record
// holds already stays, and the record itself is not changed by the save.
TEST_F(MenuCommandTest, PgnSaveWritesTheResultOfTheGamesEnd) {
  ImportLinks links = headless_import_links();
  links.choose_file = [](int kind, std::string* path) {
    *path = "GAME.PGN";
    // Only the PGN save's kind 16 gets a file; any other kind is refused.
    return kind == 16;
  };
  set_import_links(links);
  const struct {
    const char* line;
    uint8_t state;
    uint8_t side_to_move;
    uint8_t stored;
    const char* result;
  } cases[] = {
      {"f2f3 e7e5 g2g4 d8h4", kGameCheckmate, 0, 4, "0-1"},
      {"e2e4 e7e5", kGameLostOnTime, 1, 4, "1-0"},
      {"e2e4 e7e5", kGameRepetition, 0, 0, "1/2-1/2"},
      {"e2e4 e7e5", kGamePlaying, 0, 4, "*"},
      {"e2e4 e7e5", kGameResignedOrAdjourned, 0, 4, "*"},
      {"e2e4 e7e5", kGamePlaying, 0, 2, "1-0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line + std::string(" state ") + std::to_string(c.state));
    game_start();
    ASSERT_TRUE(game_play_line(c.line));
    // With 4 stored, the result comes from the board state and side to move: Black's mate gives
    // 0-1 and side 1 losing on time gives 1-0. The stored 2 in the last case gives 1-0 where the
    // state alone gives *.
    current_game.result = c.stored;
    game_state = c.state;
    game_clock_side = c.side_to_move;
    EXPECT_EQ(do_menu_command(6), 0);
    const std::string text = dir.read("GAME.PGN");
    EXPECT_NE(text.find("[Result \"" + std::string(c.result) + "\"]"), std::string::npos) << text;
    // The result must also close the move text, right before the trailing line ends.
    const size_t end = text.find_last_not_of("\r\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.substr(end + 1 - std::string(c.result).size(), std::string(c.result).size()), c.result)
        << text;
    // Saving writes the result into the file only; the record keeps the value it had.
    EXPECT_EQ(current_game.result, c.stored);
  }
  game_clock_side = 0;
}

// Every command of the table tells the user the feature is missing until its routine is set.
TEST_F(MenuCommandTest, LaterFeaturesAlertUntilInstalled) {
  int count = 0;
  LaterFeature* table = later_features(&count);
  ASSERT_GT(count, 0);
  // Other tests of this program install routines into the table: start from none and put them
  // back at the end.
  std::vector<int (*)(int)> installed;
  // std::exchange saves each installed routine and clears it, so every entry starts without a
  // routine.
  for (int i = 0; i < count; ++i) installed.push_back(std::exchange(table[i].run, nullptr));
  for (int i = 0; i < count; ++i) {
    control_ui_record().alerts.clear();
    // Each entry goes to the bar it belongs to, main or database.
    const int verb = table[i].bar == CommandBar::kMain ? do_menu_command(table[i].item)
                                                    : do_database_menu_command(table[i].item);
    EXPECT_EQ(verb, 0) << table[i].item;
    ASSERT_EQ(control_ui_record().alerts.size(), 1u) << table[i].item;
    EXPECT_EQ(control_ui_record().alerts[0].message, kMsgNotInThisVersion);
    EXPECT_EQ(control_ui_record().alerts[0].text1, table[i].feature);
  }
  LaterFeature* first = &table[0];
  ASSERT_EQ(first->bar, CommandBar::kMain);
  static int first_item = 0;
  first_item = first->item;
  // Once a routine is set, its value is passed through as the verb, here 7. first_item is static
  // so the captureless lambda can read it.
  first->run = [](int item) { return item == first_item ? 7 : 0; };
  EXPECT_EQ(do_menu_command(first_item), 7);
  // The saved routines go back, so other tests find the table as it was.
  for (int i = 0; i < count; ++i) table[i].run = installed[static_cast<size_t>(i)];
}

// Once installed, the test-run commands give their controller verbs and no missing-feature alert.
TEST_F(MenuCommandTest, TestRunCommandsGiveTheirVerbs) {
  install_test_run_commands();
  const struct {
    int item;
    int verb;
  } cases[] = {{123, kVerbRatingTest}, {124, kVerbTestSuite}, {125, kVerbSkipPosition},
               {126, kVerbSuiteResults}, {127, kVerbNextPosition}};
  for (const auto& c : cases) {
    control_ui_record().alerts.clear();
    EXPECT_EQ(do_menu_command(c.item), c.verb) << c.item;
    EXPECT_TRUE(control_ui_record().alerts.empty()) << c.item;
    EXPECT_TRUE(verb_exists(c.verb)) << c.item;
  }
  // The neighbours stay what they were.
  EXPECT_EQ(find_later_feature(CommandBar::kMain, 119)->run, nullptr);
  EXPECT_EQ(find_later_feature(CommandBar::kMain, 122), nullptr);
  // Clears the routines installed here so later tests see these entries missing again.
  for (const auto& c : cases) find_later_feature(CommandBar::kMain, c.item)->run = nullptr;
}

// Verb 13: a good file is loaded and rebuilt; one that cannot be read gives message 14 and a
// new game.
TEST_F(MenuCommandTest, LoadingAGameChecksTheLoadResult) {
  ASSERT_TRUE(game_play_line("e2e4 e7e5 g1f3"));
  // Three plies saved, so a good load brings them back with game_line_end at 2.
  ASSERT_EQ(gam_save("GOOD.GAM", false), 0);
  dir.write("BAD.GAM", "not a game");
  game_start();
  static const char* chosen = nullptr;
  // The hook answers only kind 4, with whatever chosen holds, including null.
  controller_hooks.select_file = [](int kind) { return kind == 4 ? chosen : nullptr; };
  chosen = "GOOD.GAM";
  EXPECT_EQ(load_game_verb(), kVerbRebuild);
  EXPECT_TRUE(control_ui_record().alerts.empty());
  EXPECT_EQ(game_line_end(), 2);
  chosen = "BAD.GAM";
  // An unreadable file shows message 14 and leads to a new game rather than a rebuild.
  EXPECT_EQ(load_game_verb(), kVerbNewGame);
  ASSERT_EQ(control_ui_record().alerts.size(), 1u);
  EXPECT_EQ(control_ui_record().alerts[0].message, 14);
  // A null choice is a cancelled selector and gives kVerbNextTurn.
  chosen = nullptr;
  EXPECT_EQ(load_game_verb(), kVerbNextTurn) << "cancelled";
}

}  // namespace
