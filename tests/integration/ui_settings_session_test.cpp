// Scripted sessions with the real settings and style forms of DATAFILE\eng.rsc: the user types
// a game time and the clock follows; moves a style slider and the piece-square tables of the
// next search change; the range check and its three answers; the option pages read back into
// the engine switches.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/dialogs.h"
#include "control/info_dialogs.h"
#include "control/test_suite.h"
#include "control/turns.h"
#include "control/menu_commands.h"
#include "control/playing_style.h"
#include "control/style_dialogs.h"
#include "control/time_control.h"
#include "engine/board_setup.h"
#include "engine/engine_data.h"
#include "engine/root_preprocessor.h"
#include "engine/search.h"
#include "games/import_links.h"
#include "platform/platform.h"
#include "support/ui_harness.h"
#include "ui/bios_keys.h"
#include "ui/form_loop.h"
#include "ui/resources.h"
#include "ui/ui_services.h"

namespace {

namespace headless = platform::headless;

using PieceTables = std::array<int16_t, 12 * 64>;

// The piece-square tables the root analysis builds for a middle-game position with the style
// in memory (what `chesstool psq` prints).
PieceTables RootTables() {
  const SetupResult setup = setup_from_fen("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5");
  EXPECT_TRUE(setup.ok) << setup.error;
  const int legal = prepare_search_root(setup.previous_move);
  root_mobility = static_cast<int16_t>(legal);
  prepare_root_position(root_game_facts());
  PieceTables t{};
  for (int kind = 0; kind < 12; ++kind)
    for (int sq = 0; sq < 64; ++sq)
      t[size_t(kind * 64 + sq)] = pst_entry(cell_offset(sq % 8, sq / 8), static_cast<PieceIndex>(kind));
  return t;
}

// Where an object of a form lies once the form is open (forms open centred, always at the
// same place).
FormObject Placed(int form, int id) {
  open_form_without_loop(form);
  const FormObject o = *getobj(form, id);
  run_form(form_code::kClose);
  return o;
}

class SettingsSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartBoardScreen(); }
  static void TearDownTestSuite() { unload_resources(); }
  void SetUp() override {
    ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
    saved_ui = control_ui();
    saved_services = ui_services();
    saved_hooks = controller_hooks;
    saved_links = import_links();
    install_dialogs();
    headless::advance_ms(2000);
    reset_style_to_defaults();
    apply_style_scaling();
    style_range_check = 1;
    style_form_page = 0;
    style_options_page = 0;
  }
  void TearDown() override {
    control_ui() = saved_ui;
    ui_services() = saved_services;
    controller_hooks = saved_hooks;
    set_import_links(saved_links);
    form_routines() = FormRoutines{};
    reset_style_to_defaults();
    apply_style_scaling();
    style_range_check = 1;
    time_control = TimeControl{};
    controller_flags = ControllerFlags{};
  }
  ControlUi saved_ui{};
  UiServices saved_services{};
  ControllerHooks saved_hooks{};
  ImportLinks saved_links{};
};

TEST_F(SettingsSession, TypedGameTimeSetsTheModeAndTheClockFollows) {
  controller_flags.playing_mode = kModeAverage;
  char before[32];
  time_control.game_seconds = 600;
  controller_flags.playing_mode = kModeWholeGame;
  format_time_left(before, sizeof before, 0);
  controller_flags.playing_mode = kModeAverage;
  for (int i = 0; i < 6; ++i) headless::push_key(bios_key::kBackspace);
  headless::push_text("0005");  // 00:05:00, the rest padded
  headless::push_key(bios_key::kEnter);
  EXPECT_EQ(do_menu_command(58), 0);
  EXPECT_EQ(open_form(), -1);
  EXPECT_EQ(time_control.game_seconds, 300);
  EXPECT_EQ(controller_flags.playing_mode, kModeWholeGame);
  char after[32];
  format_time_left(after, sizeof after, 0);
  EXPECT_STRNE(before, after);
  EXPECT_NE(std::strstr(after, ":05:01"), nullptr) << after;  // the text counts one tick more
  // Cancelled: the setting stays, the mode is set all the same.
  controller_flags.playing_mode = kModeExact;
  headless::push_text("9");
  headless::push_key(bios_key::kEsc);
  do_menu_command(58);
  EXPECT_EQ(time_control.game_seconds, 300);
  EXPECT_EQ(controller_flags.playing_mode, kModeWholeGame);
}

TEST_F(SettingsSession, MovedStyleSliderChangesTheTablesOfTheNextSearch) {
  const PieceTables before = RootTables();
  style_form_page = 1;  // the personality terms
  // "Minor pieces in centre" (weight 24): a press left of the thumb moves it one page (32) down.
  const FormObject slider = Placed(kStyleWeightsForm, 48);
  headless::push_click(slider.x + 3, slider.y + 5);
  headless::push_key(bios_key::kEnter);
  EXPECT_EQ(style_dialog(), 1);
  EXPECT_EQ(style_weights.weights[24], 256 - 32);
  for (int w = 0; w < kStyleWeightCount; ++w)
    if (w != 24) {
      EXPECT_EQ(style_weights.weights[w], 256) << w;
    }
  // The group sliders show the means of the new weights.
  for (int g = 0; g < kStyleGroupCount; ++g)
    EXPECT_EQ(getobj(kStyleWeightsForm, g + 1)->slider.value, style_group_mean(style_weights, g)) << g;
  EXPECT_NE(RootTables(), before);
  EXPECT_EQ(style_form_page, 1) << "the page is kept for the next opening";
  // Cancelled after a move: nothing changes.
  headless::push_click(slider.x + 3, slider.y + 5);
  headless::push_key(bios_key::kEsc);
  EXPECT_EQ(style_dialog(), 0);
  EXPECT_EQ(style_weights.weights[24], 256 - 32);
}

TEST_F(SettingsSession, GroupSliderDragMovesItsGroupWithinTheSliderLimits) {
  style_weights.weights[4] = 380;  // computer queen, +10 in group 1, near the slider's 384
  style_form_page = 0;
  const FormObject group = Placed(kStyleWeightsForm, 1);
  const int middle = (group.x + group.slider.end) / 2;
  headless::push_drag(middle, group.y + 13, group.slider.end - 2, group.y + 13);
  headless::push_key(bios_key::kEnter);
  EXPECT_EQ(style_dialog(), 1);
  const auto& signs = style_group_signs(0);
  for (int w = 0; w < kStyleGroupWeights; ++w) {
    if (signs[w] > 0) {
      EXPECT_GT(style_weights.weights[w], w == 4 ? 379 : 256) << w;
    } else if (signs[w] < 0) {
      EXPECT_LT(style_weights.weights[w], 256) << w;
    } else {
      EXPECT_EQ(style_weights.weights[w], 256) << w;
    }
  }
  EXPECT_LE(style_weights.weights[4], style_weight_maximum(4));
}

// Keys on the first group slider (Tab gives it the focus): a page (32) and a step (1) move the
// whole group by delta x sign / 10.
TEST_F(SettingsSession, GroupSliderKeysMoveItsGroup) {
  style_form_page = 0;
  headless::push_key(bios_key::kTab);
  headless::push_key(bios_key::kPgDn);
  headless::push_key(bios_key::kRight);
  headless::push_key(bios_key::kEnter);
  EXPECT_EQ(style_dialog(), 1);
  const int moved = 33;
  const auto& signs = style_group_signs(0);
  for (int w = 0; w < kStyleGroupWeights; ++w)
    EXPECT_EQ(style_weights.weights[w], 256 + moved * signs[w] / 10) << w;
}

TEST_F(SettingsSession, RangeCheckCorrectsStopsOrGoesBack) {
  const FormObject stop = Placed(41, 6);
  const FormObject back = Placed(41, 5);
  // Correct them (Esc): every weight 0-48 into 64..448.
  style_weights.weights[0] = 40;
  style_weights.weights[43] = 500;
  headless::push_key(bios_key::kEnter);
  headless::push_key(bios_key::kEsc);
  EXPECT_EQ(style_dialog(), 1);
  EXPECT_EQ(style_weights.weights[0], 64);
  EXPECT_EQ(style_weights.weights[43], 448);
  EXPECT_STREQ(getobj(41, 1)->text, "Computer pawn");
  EXPECT_STREQ(getobj(41, 3)->text, "Development");
  // Back: the slider form again; cancelled there, nothing is stored.
  style_weights.weights[0] = 40;
  headless::push_key(bios_key::kEnter);
  headless::push_click(back.x, back.y);
  headless::push_key(bios_key::kEsc);
  EXPECT_EQ(style_dialog(), 0);
  EXPECT_EQ(style_weights.weights[0], 40);
  // Stop checking: stored as it is, and no check for the rest of the run.
  headless::push_key(bios_key::kEnter);
  headless::push_click(stop.x, stop.y);
  EXPECT_EQ(style_dialog(), 1);
  EXPECT_EQ(style_weights.weights[0], 40);
  EXPECT_EQ(style_range_check, 0);
  style_weights.weights[1] = 20;
  headless::push_key(bios_key::kEnter);
  EXPECT_EQ(style_dialog(), 1);
  EXPECT_EQ(style_weights.weights[1], 20);
}

TEST_F(SettingsSession, OptionPagesReadBackIntoTheSwitchWords) {
  const std::array<uint32_t, 3> defaults = {engine_switches[0], engine_switches[1], engine_switches[2]};
  // OK on the first page: every group read back, the defaults unchanged.
  headless::push_key(bios_key::kEnter);
  EXPECT_EQ(style_options_dialog(), 1);
  for (int w = 0; w < 3; ++w) EXPECT_EQ(engine_switches[w], defaults[size_t(w)]) << w;
  // Through the pages to the last one, null move off, OK.
  const FormObject next60 = Placed(60, 26), next61 = Placed(61, 30), next62 = Placed(62, 23), next63 = Placed(63, 23);
  const FormObject null_off = Placed(64, 8);
  headless::push_click(next60.x, next60.y);
  headless::push_click(next61.x, next61.y);
  headless::push_click(next62.x, next62.y);
  headless::push_click(next63.x, next63.y);
  headless::push_click(null_off.x + 4, null_off.y - 8);
  headless::push_key(bios_key::kEnter);
  EXPECT_EQ(style_options_dialog(), 1);
  EXPECT_EQ(engine_switches[2], defaults[2] & ~kSwNullMove);
  EXPECT_EQ(engine_switches[0], defaults[0]);
  EXPECT_EQ(engine_switches[1], defaults[1]);
  EXPECT_EQ(style_options_page, 4) << "the page is kept for the next opening";
  // Cancelled on that page: the words stay.
  headless::push_click(null_off.x + 4, null_off.y - 8);
  headless::push_key(bios_key::kEsc);
  engine_switches[2] |= kSwNullMove;
  EXPECT_EQ(style_options_dialog(), 0);
  EXPECT_EQ(engine_switches[2], defaults[2]);
}

// The names of the weights out of range, joined with ", " into two lines of at most 64
// characters; what does not fit in two lines is left out.
TEST_F(SettingsSession, RangeTextsFillTwoLines) {
  StyleRangeReport report;
  for (int w = 12; w <= 28; ++w) report.low.push_back(w);
  report.high = {42};
  const StyleRangeTexts texts = style_range_texts(report);
  EXPECT_EQ(texts.low[0].rfind("Attack enemy king, Attack weak pawns, ", 0), 0u) << texts.low[0];
  for (const std::string* line : {&texts.low[0], &texts.low[1], &texts.high[0]}) {
    EXPECT_LE(line->size(), 64u) << *line;
    EXPECT_FALSE(line->empty());
  }
  EXPECT_EQ(texts.high[0], "King danger");
  EXPECT_TRUE(texts.high[1].empty());
}

// The hint form shows one of its two texts: the notice without a hint, the move in place of
// the "&" with one.
TEST_F(SettingsSession, HintFormShowsTheMoveOrTheNotice) {
  const Move saved = ordered_root_list[0];
  ordered_root_list[0] = 0;
  headless::push_key(bios_key::kEnter);
  hint_dialog();
  EXPECT_EQ(open_form(), -1);
  EXPECT_FALSE(getobj(8, 1)->flags & (label_flags::kHidden | label_flags::kNotDrawn));
  EXPECT_TRUE(getobj(8, 2)->flags & label_flags::kNotDrawn);
  ordered_root_list[0] = saved;
}

// The chosen test-position file becomes the run's file.
TEST_F(SettingsSession, ChosenTestFileIsUsedForTheNextRun) {
  ImportLinks links = import_links();
  links.choose_file = [](int kind, std::string* path) {
    EXPECT_EQ(kind, 8);
    *path = "DATAFILE\\BT2630.pos";
    return true;
  };
  set_import_links(links);
  custom_test_file = 0;
  headless::push_key(bios_key::kEnter);  // the alert with the file's first line
  EXPECT_EQ(choose_test_file(), 1);
  EXPECT_EQ(custom_test_file, 1);
  links.choose_file = [](int, std::string* path) {
    *path = "DATAFILE\\MISSING.POS";
    return true;
  };
  set_import_links(links);
  custom_test_file = 0;
  EXPECT_EQ(choose_test_file(), 0);
  EXPECT_EQ(custom_test_file, 0);
  open_test_positions();
}

}  // namespace
