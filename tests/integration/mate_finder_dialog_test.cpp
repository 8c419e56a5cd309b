// The mate finder from the main menu in the window: the half-moves typed into form 54, the
// progress box while it searches, the moves found in the pick list of form 55 and the one
// picked played; a number out of range asked again; Escape stopping the search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/dialogs.h"
#include "control/later_features.h"
#include "control/mate_finder_dialog.h"
#include "control/menu_commands.h"
#include "engine/move_text.h"
#include "games/game_record.h"
#include "games/mate_finder.h"
#include "games/rules_fen.h"
#include "platform/platform.h"
#include "support/test_engine_board.h"
#include "support/ui_harness.h"
#include "ui/alert_box.h"
#include "ui/bios_keys.h"
#include "ui/form_loop.h"
#include "ui/form_object.h"
#include "ui/resources.h"

namespace {

namespace headless = platform::headless;

constexpr int kMateFinderItem = 119;

// What the user does in the forms: form 54 is the real form fed with keys; in the result list
// the user picks row `pick` (or closes it with OK when -1).
struct Script {
  int pick = 0;
  bool escape_after_depth = false;
  int depth_forms = 0;
  std::vector<std::string> rows;
};
Script g_script;

void type_half_moves(const char* digits) {
  headless::push_key(bios_key::kBackspace);
  headless::push_key(bios_key::kBackspace);
  headless::push_text(digits);
  headless::push_key(bios_key::kEnter);
}

int scripted_form(int form, FormField* fields, int count) {
  if (form == kFormMateDepth) {
    ++g_script.depth_forms;
    const int exit = run_form_with_fields(form, fields, count);
    if (g_script.escape_after_depth) headless::push_key(bios_key::kEsc);
    return exit;
  }
  if (form != kFormMateResults || count != 1) return 0;
  g_script.rows.clear();
  for (size_t start = 0; start < fields[0].text.size();) {
    const size_t end = fields[0].text.find('\n', start);
    g_script.rows.push_back(fields[0].text.substr(start, end - start));
    start = end + 1;
  }
  if (g_script.pick < 0) return kMateResultOk;
  fields[0].value = g_script.pick;
  return kMateResultList;
}

class MateFinderDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartBoardScreen();
    ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
  }
  static void TearDownTestSuite() { unload_resources(); }
  void SetUp() override {
    headless::advance_ms(2000);
    reset_control_ui();
    control_ui().show_form = scripted_form;
    g_script = Script{};
    use_test_engine_board();
    install_mate_finder_dialog();
  }
  void TearDown() override {
    find_later_feature(CommandBar::kMain, kMateFinderItem)->run = nullptr;
    install_headless_mate_finder_ui();
    headless::set_spin_limit(10000);
    reset_control_ui();
    game_clear();
  }
  static void start_from(const char* fen) {
    game_clear();
    PositionRecord record{};
    std::string error;
    ASSERT_TRUE(fen_placement_to_record(fen, &record, &error)) << error;
    game_set_start_position(&record);
  }
};

TEST_F(MateFinderDialogTest, AMateInTwoIsListedAndThePickedMovePlayed) {
  ASSERT_NO_FATAL_FAILURE(start_from("7k/pp4np/2p3p1/3pN1q1/3P4/Q7/1r3rPP/2R2RK1 w - - 0 1"));
  const int start_end = game_line_end();
  type_half_moves("3");
  EXPECT_EQ(do_menu_command(kMateFinderItem), kVerbRebuild);
  EXPECT_TRUE(control_ui_record().alerts.empty());
  ASSERT_FALSE(g_script.rows.empty());
  EXPECT_EQ(g_script.rows.front(), "a3f8 mate in 3");
  // One row per legal move; the only mate comes first, the rest have none.
  ASSERT_GT(g_script.rows.size(), 1u);
  EXPECT_EQ(g_script.rows[1].substr(4), " no mate") << g_script.rows[1];
  EXPECT_EQ(rolling_alert_depth(), 0) << "the progress box is closed";
  EXPECT_FALSE(mate_progress_text.empty());
  ASSERT_EQ(game_line_end(), start_end + 1);
  EXPECT_EQ(coordinate_move_text(current_game.moves[current_entry]), "a3f8");
}

TEST_F(MateFinderDialogTest, OutOfRangeNumbersAreAskedAgainAndCancelEnds) {
  ASSERT_NO_FATAL_FAILURE(start_from("7k/pp4np/2p3p1/3pN1q1/3P4/Q7/1r3rPP/2R2RK1 w - - 0 1"));
  const int start_end = game_line_end();
  type_half_moves("0");
  type_half_moves("51");
  headless::push_key(bios_key::kEsc);  // cancels the third form
  EXPECT_EQ(do_menu_command(kMateFinderItem), 0);
  EXPECT_EQ(g_script.depth_forms, 3);
  ASSERT_EQ(control_ui_record().alerts.size(), 2u);
  for (const RecordedAlert& a : control_ui_record().alerts) EXPECT_EQ(a.message, kMsgMateBadNumber);
  EXPECT_TRUE(g_script.rows.empty());
  EXPECT_EQ(game_line_end(), start_end) << "nothing played";

  // Within the depth but without a mate: message 167 and nothing played.
  control_ui_record().alerts.clear();
  type_half_moves("1");
  EXPECT_EQ(do_menu_command(kMateFinderItem), 0);
  ASSERT_EQ(control_ui_record().alerts.size(), 1u);
  EXPECT_EQ(control_ui_record().alerts[0].message, kMsgNoMate);
  EXPECT_EQ(game_line_end(), start_end) << "nothing played";
}

TEST_F(MateFinderDialogTest, EscapeStopsTheSearch) {
  // A lone queen far from a mate: without Escape this depth would search for a long time.
  ASSERT_NO_FATAL_FAILURE(start_from("8/8/8/3k4/8/8/8/Q3K3 w - - 0 1"));
  const int start_end = game_line_end();
  headless::set_spin_limit(1);  // every clock read moves the virtual clock
  g_script.escape_after_depth = true;
  g_script.pick = -1;
  type_half_moves("49");
  EXPECT_EQ(do_menu_command(kMateFinderItem), 0);
  EXPECT_TRUE(mate_stop);
  EXPECT_FALSE(platform::key_available()) << "the Escape key was taken";
  EXPECT_EQ(rolling_alert_depth(), 0);
  EXPECT_EQ(game_line_end(), start_end) << "nothing played";
}

// The list rows reach the form's pick list.
TEST_F(MateFinderDialogTest, ResultRowsFillTheFormsList) {
  const FormField field{kMateResultList, 1, "a3f8 mate in 3\ne5f7 no mate\n", true};
  open_form_with_fields(kFormMateResults, &field, 1);
  const FormObject* list = getobj(kFormMateResults, kMateResultList);
  EXPECT_EQ(list->list.last_row, 1);
  EXPECT_EQ(list->list.selected_row, 1);
  ASSERT_NE(list->list.rows, nullptr);
  EXPECT_STREQ(list->list.rows[0], "a3f8 mate in 3");
  EXPECT_STREQ(list->list.rows[1], "e5f7 no mate");
  run_form(form_code::kClose);
}

}  // namespace
