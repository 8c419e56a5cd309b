// The rating test started from the main menu: the menu command's verb goes through the real
// controller on the virtual clock, the computer plays the thirty positions and the results
// form shows the rating.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/later_features.h"
#include "control/menu_commands.h"
#include "control/player_kinds.h"
#include "control/test_suite.h"
#include "control/time_control.h"
#include "games/test_positions.h"
#include "support/control_fixture.h"
#include "support/temp_game_dir.h"

namespace {

struct MenuRun {
  bool started = false;
  int menu_verb = -1;
  int alerts_after_menu = -1;
  std::vector<std::string> lines;
  int32_t rating = -1;
};
MenuRun g_run;

// The user picks the rating test from the menu, then waits for the results.
int menu_poll(Move*) {
  if (!g_run.started) {
    g_run.started = true;
    g_run.menu_verb = do_menu_command(123);
    g_run.alerts_after_menu = static_cast<int>(control_ui_record().alerts.size());
    return g_run.menu_verb;
  }
  return suite_kind ? 0 : kVerbQuit;
}

int results_form(int form, FormField* fields, int count) {
  if (form != kFormSuiteResults) return 0;
  for (int i = 0; i < count; ++i) {
    if (fields[i].item < kSuiteRatingItem) g_run.lines.push_back(fields[i].text);
    if (fields[i].item == kSuiteRatingItem) g_run.rating = fields[i].value;
  }
  return 0;
}

TEST(TestRunMenu, RatingTestFromTheMenuRunsThroughTheController) {
  test_support::TempGameDir dir;
  dir.make_dir("DATAFILE");
  ASSERT_NO_FATAL_FAILURE(StartControllerForGameTests());
  // Mates in one, one for each side: the search ends at once, so every position is solved.
  static const std::string text =
      "2 BT=2000 two positions\r\n"
      "6k1/5ppp/8/8/8/8/5PPP/R5K1 w a1a8 01 T     \r\n"
      "r5k1/5ppp/8/8/8/8/5PPP/6K1 b a8a1 02       \r\n";
  testpos_attach_text(text);
  custom_test_file = 1;
  controller_flags.playing_mode = kModeExact;
  install_test_run_commands();
  g_run = MenuRun{};
  control_ui().show_form = results_form;
  controller_hooks.extlink_poll = menu_poll;
  controller_hooks.game_started = [] { player_kind[0] = player_kind[1] = kPlayerHuman; };
  run_game_controller();

  EXPECT_EQ(g_run.menu_verb, kVerbRatingTest);
  EXPECT_EQ(g_run.alerts_after_menu, 0) << "no missing-feature alert";
  ASSERT_EQ(g_run.lines.size(), 30u);
  for (size_t i = 0; i < g_run.lines.size(); ++i)
    EXPECT_EQ(g_run.lines[i].substr(5, 4), i % 2 ? "a8a1" : "a1a8") << g_run.lines[i];
  EXPECT_GT(g_run.rating, 1900) << "every position solved at once";
  EXPECT_EQ(suite_kind, 0) << "the results end the run";

  for (int item = 123; item <= 127; ++item) find_later_feature(CommandBar::kMain, item)->run = nullptr;
  testpos_detach();
  custom_test_file = 0;
  StopControllerForGameTests();
}

}  // namespace
