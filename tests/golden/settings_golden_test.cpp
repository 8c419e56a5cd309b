// Golden images of the settings and style dialogs as the program opens them: the clock forms
// with their hh:mm:ss fields, the clock option, the two hash sizes, the odds, about, the hint
// without a move, the notice, the three pages of the style sliders, the range check and the
// five option pages. Compared by the hash of the
// framebuffer and the DAC; a mismatch writes the picture as PNG (CHESS_GOLDEN_UPDATE=1 writes a
// new table, see golden_hashes.h).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "control/control_ui.h"
#include "control/dialogs.h"
#include "control/info_dialogs.h"
#include "control/playing_style.h"
#include "control/settings_dialogs.h"
#include "control/style_dialogs.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/hash_tables.h"
#include "support/golden_hashes.h"
#include "support/resource_screen.h"
#include "support/ui_harness.h"
#include "ui/blit.h"
#include "ui/form_loop.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"

namespace {

constexpr int kBackground = 0;
GoldenHashes* g_golden = nullptr;
std::string g_name;

// The exit that leaves each form without storing anything.
const std::map<int, int> kCancelExits = {{36, 3}, {37, 3}, {38, 3}, {39, 8}, {75, 6},
                                         {56, 11}, {57, 13}, {73, 5}, {41, 5},
                                         {11, 2},  {8, 3},   {13, 1}};

// The form seam while pictures are taken: the form as the dialog fills it, then cancelled.
int picture_form(int form, FormField* fields, int count) {
  const uint64_t before = ScreenHash();
  open_form_with_fields(form, fields, count);
  g_golden->Check(g_name, ScreenHash());
  run_form(form_code::kClose);
  EXPECT_EQ(ScreenHash(), before) << g_name << " did not put the screen back";
  auto it = kCancelExits.find(form);
  EXPECT_NE(it, kCancelExits.end()) << form;
  return it == kCancelExits.end() ? 0 : it->second;
}

void Picture(const std::string& name, int form) {
  g_name = name;
  const uint64_t before = ScreenHash();
  open_form_without_loop(form);
  g_golden->Check(name, ScreenHash());
  run_form(form_code::kClose);
  EXPECT_EQ(ScreenHash(), before) << name << " did not put the screen back";
}

// A style away from the neutral one, so that every slider and readout shows something.
StyleRecord VariedStyle() {
  StyleRecord s;
  for (int w = 0; w < kStyleWeightCount; ++w) s.weights[size_t(w)] = uint16_t(96 + (w * 37) % 280);
  s.weights[0] = 30;   // below the range
  s.weights[45] = 470; // above it
  return s;
}

class SettingsGolden : public ResourceScreenSuite {
 protected:
  void SetUp() override {
    // A plain background, whatever earlier tests left on the screen.
    BankedFillRect(0, 0, 640, 480, kBackground);
    reset_control_ui();
    control_ui().show_form = picture_form;
  }
  void TearDown() override {
    reset_control_ui();
    time_control = TimeControl{};
    hash_size_setting = pawn_hash_size_setting = kHashSizeAutomatic;
    reset_style_to_defaults();
  }
};

TEST_F(SettingsGolden, SettingsAndStyleDialogs) {
  GoldenHashes golden("settings_hashes.txt",
                      "# Framebuffer and DAC hashes of the settings and style dialogs "
                      "(tests/golden/settings_golden_test.cpp).",
                      "chess-settings-golden-");
  g_golden = &golden;
  time_control.game_seconds = 5400;
  time_control.average_seconds = 45;
  time_control.exact_seconds = 3723;
  time_control.clock_option = kClockGiveBack;
  time_control.bonus_seconds = 7;
  hash_size_setting = 0x100000;
  pawn_hash_size_setting = 0;
  const struct {
    const char* name;
    int (*dialog)();
  } forms[] = {{"game_time", game_time_dialog},         {"average_time", average_time_dialog},
               {"exact_time", exact_time_dialog},       {"tournament", tournament_dialog},
               {"clock_option", bonus_option_dialog},   {"hash_size", hash_size_dialog},
               {"pawn_hash_size", pawn_hash_size_dialog}, {"odds", odds_dialog}};
  for (const auto& f : forms) {
    g_name = f.name;
    EXPECT_EQ(f.dialog(), 0) << f.name;
  }
  g_name = "about";
  about_dialog();
  g_name = "hint_none";
  const Move saved_hint = ordered_root_list[0];
  ordered_root_list[0] = 0;
  hint_dialog();
  ordered_root_list[0] = saved_hint;
  g_name = "notice";
  notice_dialog();

  const StyleRecord style = VariedStyle();
  for (int page = 0; page < 3; ++page) {
    prepare_style_form(style, page);
    Picture("style_page" + std::to_string(page + 1), kStyleWeightsForm);
  }
  // The range check as the style form shows it for that style.
  const StyleRangeTexts texts = style_range_texts(check_style_range(style));
  FormField range[4] = {{1, 0, texts.low[0]}, {2, 0, texts.low[1]}, {3, 0, texts.high[0]}, {4, 0, texts.high[1]}};
  g_name = "range_check";
  show_form(41, range, 4);

  uint32_t switches[kSwitchWordCount] = {kDefaultEngineSwitches[0], kDefaultEngineSwitches[1],
                                         kDefaultEngineSwitches[2] & ~kSwNullMove};
  prepare_style_options(switches);
  for (int form = 60; form <= 64; ++form) Picture("options_form" + std::to_string(form), form);
  golden.Finish();
  g_golden = nullptr;
}

}  // namespace
