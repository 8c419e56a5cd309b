// The settings forms behind game control's form seam: the hh:mm:ss fields, what each clock,
// hash and odds form stores on which exit, and the menu commands that open them. A scripted
// form stands in for the user: it checks what the form was given and answers with new values.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/info_dialogs.h"
#include "control/profile_settings.h"
#include "control/speed_benchmark.h"
#include "control/menu_commands.h"
#include "control/settings_dialogs.h"
#include "control/startup.h"
#include "control/strength.h"
#include "control/style_dialogs.h"
#include "control/time_control.h"
#include "engine/hash_tables.h"
#include "games/game_record.h"
#include "games/position_record.h"
#include "support/game_builder.h"
#include "support/test_engine_board.h"
#include "system/build_config.h"

namespace {

// The user's answer to one form: edits the fields and returns the exit.
using FormScript = std::function<int(FormField* fields, int count)>;
// A function-local static, so scripts set by a test stay in place for every form shown during it.
// SetUp and TearDown clear it.
std::map<int, FormScript>& scripts() {
  static std::map<int, FormScript> s;
  return s;
}
// Installed as control_ui().show_form. Each form shown is recorded before its script runs. A form
// with no script exits with 0, which the tests treat as cancelled.
int scripted_form(int form, FormField* fields, int count) {
  control_ui_record().forms.push_back({form, 0});
  auto it = scripts().find(form);
  return it == scripts().end() ? 0 : it->second(fields, count);
}

// Looks a field up by item number, not position. A missing item fails the test and returns a
// static dummy, so the script can still write to it without a crash.
FormField* field(FormField* fields, int count, int item) {
  for (int i = 0; i < count; ++i)
    if (fields[i].item == item) return &fields[i];
  ADD_FAILURE() << "no field " << item;
  static FormField none;
  return &none;
}

// The radio of a set of fields that is selected (0 when none).
int selected(FormField* fields, int count) {
  // Reports the item number, not the array position. A second selected radio fails the test.
  int found = 0;
  for (int i = 0; i < count; ++i)
    if (fields[i].value) {
      EXPECT_EQ(found, 0) << "two radios selected";
      found = fields[i].item;
    }
  return found;
}

// Each test starts with the scripted form installed, a default time control and flags, both hash
// sizes automatic and no odds, on the test engine board after game_start.
class SettingsDialogsTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_control_ui();
    control_ui().show_form = scripted_form;
    scripts().clear();
    time_control = TimeControl{};
    controller_flags = ControllerFlags{};
    hash_resize_pending = 0;
    hash_size_setting = kHashSizeAutomatic;
    pawn_hash_size_setting = kHashSizeAutomatic;
    odds_pieces = 0;
    use_test_engine_board();
    game_start();
  }
  void TearDown() override {
    scripts().clear();
    reset_control_ui();
    time_control = TimeControl{};
    controller_flags = ControllerFlags{};
    hash_size_setting = kHashSizeAutomatic;
    pawn_hash_size_setting = kHashSizeAutomatic;
    hash_resize_pending = 0;
    odds_pieces = 0;
  }
};

// Hours are clamped to two digits, so 1000 hours shows as 995959 and negatives as zeros. Parsing
// keeps digits only, pads them on the right to six and ignores any beyond, e.g. "0130" becomes
// 013000, or 5400 s, and "1" becomes ten hours. Minutes and seconds are not limited to 59: "00990"
// gives 99 minutes, 5940 s.
TEST(Hhmmss, FormatAndShortTextsPaddedOnTheRight) {
  EXPECT_EQ(format_hhmmss(0), "000000");
  EXPECT_EQ(format_hhmmss(3661), "010101");
  EXPECT_EQ(format_hhmmss(600), "001000");
  EXPECT_EQ(format_hhmmss(-5), "000000");
  EXPECT_EQ(format_hhmmss(1000 * 3600), "995959");  // the field holds two digits of hours
  const struct {
    const char* text;
    int32_t seconds;
  } cases[] = {
      {"013000", 5400},   {"0130", 5400},       {"01", 3600},         {"1", 36000},
      {"", 0},            {"000045", 45},       {"12:34:56", 45296},  {"00990", 5940},
      {"999999", 99 * 3600 + 99 * 60 + 99},     {"0000451234", 45},   {" 0 1", 3600},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_hhmmss(c.text), c.seconds) << "'" << c.text << "'";
  // The round trip holds for every value whose minutes and seconds are below 60 and whose hours
  // fit two digits.
  for (int32_t s : {0, 1, 59, 60, 3599, 3600, 86399, 99 * 3600 + 59 * 60 + 59})
    EXPECT_EQ(parse_hhmmss(format_hhmmss(s)), s);
}

// 3723 s is 1 h 2 min 3 s, shown as "010203". Exit 3 cancels, returning 0 and storing nothing.
// Exit 2 stores the edited text and returns 1.
TEST_F(SettingsDialogsTest, TimeFormsShowTheSettingAndStoreOnlyOnOk) {
  struct Case {
    int form;
    int (*dialog)();
    int32_t TimeControl::*setting;
  } cases[] = {{36, game_time_dialog, &TimeControl::game_seconds},
               {37, average_time_dialog, &TimeControl::average_seconds},
               {38, exact_time_dialog, &TimeControl::exact_seconds}};
  for (const Case& c : cases) {
    time_control.*c.setting = 3723;
    std::string shown;
    int exit = 3;
    scripts()[c.form] = [&](FormField* f, int n) {
      shown = field(f, n, 1)->text;
      field(f, n, 1)->text = "0005";
      return exit;
    };
    EXPECT_EQ(c.dialog(), 0);
    EXPECT_EQ(shown, "010203");
    EXPECT_EQ(time_control.*c.setting, 3723) << "cancelled form " << c.form;
    exit = 2;
    EXPECT_EQ(c.dialog(), 1);
    EXPECT_EQ(time_control.*c.setting, 300) << "form " << c.form;  // "0005" is 00:05:00
  }
}

// Items 1, 3 and 5 are the three move counts, and 2, 4 and 6 the matching times. Exit 7 stores all
// six values, with a zero move count stored as 1. "003" pads to 003000, i.e. 30 minutes.
TEST_F(SettingsDialogsTest, TournamentFormStoresSixValuesAndNeverAZeroMoveCount) {
  scripts()[39] = [](FormField* f, int n) {
    EXPECT_EQ(field(f, n, 1)->text, "40");
    EXPECT_EQ(field(f, n, 2)->text, "004000");
    EXPECT_EQ(field(f, n, 6)->text, "002000");
    field(f, n, 1)->value = 30;
    field(f, n, 2)->text = "013000";
    field(f, n, 3)->value = 0;  // would leave the second control without moves
    field(f, n, 4)->text = "003";
    field(f, n, 5)->value = 15;
    field(f, n, 6)->text = "001500";
    return 7;
  };
  EXPECT_EQ(tournament_dialog(), 1);
  EXPECT_EQ(time_control.control_moves[0], 30);
  EXPECT_EQ(time_control.control_moves[1], 1);
  EXPECT_EQ(time_control.control_moves[2], 15);
  EXPECT_EQ(time_control.control_seconds[0], 5400);
  EXPECT_EQ(time_control.control_seconds[1], 30 * 60);
  EXPECT_EQ(time_control.control_seconds[2], 15 * 60);
  // The budget of the second control divides by its move count without a fault.
  controller_flags.playing_mode = kModeTournament;
  // Passes as long as the budget for the second control, whose move count is now 1, computes
  // without a fault.
  compute_time_budget();
  scripts()[39] = [](FormField* f, int n) {
    field(f, n, 1)->value = 99;
    // Exit 8 cancels, so the earlier 30 moves stay.
    return 8;
  };
  EXPECT_EQ(tournament_dialog(), 0);
  EXPECT_EQ(time_control.control_moves[0], 30);
}

// Radio items 1 to 3 stand for clock_option+1. Exit 5 stores, and returns verb 3 only when the
// option or the seconds differ from before. Exit 6 stores nothing, so the cancelled radio 1 and 99
// seconds leave GiveBack and 30.
TEST_F(SettingsDialogsTest, BonusFormGivesVerb3OnlyWhenSomethingChanged) {
  time_control.clock_option = kClockFixedBonus;
  time_control.bonus_seconds = 15;
  struct Case {
    int radio, seconds, exit;
    int verb;
    uint8_t option;
    int32_t stored;
  } cases[] = {
      {2, 15, 5, 0, kClockFixedBonus, 15},  // unchanged
      {3, 15, 5, 3, kClockGiveBack, 15},    // option changed
      {3, 30, 5, 3, kClockGiveBack, 30},    // seconds changed
      {1, 99, 6, 0, kClockGiveBack, 30},    // cancelled
  };
  for (const Case& c : cases) {
    scripts()[75] = [&](FormField* f, int n) {
      EXPECT_EQ(selected(f, 3), time_control.clock_option + 1);
      for (int i = 0; i < 3; ++i) f[i].value = f[i].item == c.radio;
      field(f, n, 4)->value = c.seconds;
      return c.exit;
    };
    EXPECT_EQ(bonus_option_dialog(), c.verb) << c.radio << " " << c.seconds;
    EXPECT_EQ(time_control.clock_option, c.option);
    EXPECT_EQ(time_control.bonus_seconds, c.stored);
  }
}

// Setting 0x100000 shows as radio 6, and exit 10 confirms. Radio 9 stores kHashSizeAutomatic and
// marks the reallocation. Exit 11 cancels, returns 0 and leaves the setting; it shows radio 9 only
// because the setting is now automatic.
TEST_F(SettingsDialogsTest, HashFormsSelectTheSettingAndMarkTheReallocation) {
  // Main table: the radio of the current setting; a change marks the reallocation.
  hash_size_setting = 0x100000;
  int shown = 0;
  int choose = 6, exit = 10;
  scripts()[56] = [&](FormField* f, int n) {
    shown = selected(f, n);
    for (int i = 0; i < n; ++i) f[i].value = f[i].item == choose;
    return exit;
  };
  EXPECT_EQ(hash_size_dialog(), 1);
  EXPECT_EQ(shown, 6);
  EXPECT_EQ(hash_resize_pending, 0) << "confirmed without a change";
  choose = 9;
  EXPECT_EQ(hash_size_dialog(), 1);
  EXPECT_EQ(hash_size_setting, kHashSizeAutomatic);
  EXPECT_EQ(hash_resize_pending, 1);
  hash_resize_pending = 0;
  choose = 1, exit = 11;
  EXPECT_EQ(hash_size_dialog(), 0);
  EXPECT_EQ(shown, 9);
  EXPECT_EQ(hash_size_setting, kHashSizeAutomatic);
  EXPECT_EQ(hash_resize_pending, 0);
  // A size the form does not offer shows as all free memory.
  hash_size_setting = 0x3000;
  exit = 11;
  hash_size_dialog();
  EXPECT_EQ(shown, 9);

  // Pawn table: every confirmed form reallocates, also without a change.
  pawn_hash_size_setting = 0;
  scripts()[57] = [&](FormField* f, int n) {
    shown = selected(f, n);
    return exit;
  };
  exit = 12;
  EXPECT_EQ(pawn_hash_size_dialog(), 1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(pawn_hash_size_setting, 0);
  EXPECT_EQ(hash_resize_pending, 1);
  hash_resize_pending = 0;
  exit = 13;
  EXPECT_EQ(pawn_hash_size_dialog(), 0);
  EXPECT_EQ(hash_resize_pending, 0);
}

TEST_F(SettingsDialogsTest, ReallocationRunsOnTheControllersNextPass) {
  // Points the controller's hook at hash_resize_pending, so the mark set by the forms is seen on
  // the controller's next pass. The hooks are reset afterwards.
  install_settings_dialogs();
  EXPECT_EQ(controller_hooks.hash_resize_pending, &hash_resize_pending);
  controller_hooks = ControllerHooks{};
}

// Every form opens with all checks clear. Exit 4 ORs the checked pieces into odds_pieces and
// returns kVerbNewGame, so odds add up over forms. Exit 5 keeps what was there.
TEST_F(SettingsDialogsTest, OddsAccumulateOverConfirmedForms) {
  scripts()[73] = [](FormField* f, int n) {
    for (int i = 0; i < n; ++i) EXPECT_EQ(f[i].value, 0) << "checks start clear";
    field(f, n, 1)->value = 1;
    return 4;
  };
  EXPECT_EQ(odds_dialog(), kVerbNewGame);
  EXPECT_EQ(odds_pieces, kOddsQueen);
  scripts()[73] = [](FormField* f, int n) {
    field(f, n, 3)->value = 1;
    return 4;
  };
  EXPECT_EQ(odds_dialog(), kVerbNewGame);
  EXPECT_EQ(odds_pieces, kOddsQueen | kOddsCentrePawns);
  scripts()[73] = [](FormField* f, int n) {
    field(f, n, 2)->value = 1;
    return 5;
  };
  EXPECT_EQ(odds_dialog(), 0);
  EXPECT_EQ(odds_pieces, kOddsQueen | kOddsCentrePawns);
  // The pieces are the ones named: d8; b8 and f8; c7 to f7.
  uint8_t squares[64];
  // Each square holds its own index, so any square apply_odds does not touch still equals its
  // index; indices are rank*8+file, e.g. d8 is 59.
  for (int i = 0; i < 64; ++i) squares[i] = uint8_t(i);
  odds_pieces = kOddsQueen | kOddsKnightBishop | kOddsCentrePawns;
  apply_odds(squares);
  for (int sq : {59, 57, 61, 50, 51, 52, 53}) EXPECT_EQ(squares[sq], kNoPiece) << sq;
  for (int sq : {56, 58, 60, 62, 63, 48, 49, 54, 55}) EXPECT_EQ(squares[sq], sq) << sq;
}

// Menu items 58 to 63 each set a playing mode. Only four of them open a form; 59 and 62 set their
// mode without one.
TEST_F(SettingsDialogsTest, ClockMenuCommandsOpenTheirFormsAndSetTheMode) {
  struct Case {
    int item, form;
    uint8_t mode;
  } cases[] = {{58, 36, kModeWholeGame}, {59, -1, kModeInfinite}, {60, 37, kModeAverage},
               {61, 39, kModeTournament}, {62, -1, kModeMatch},  {63, 38, kModeExact}};
  for (const Case& c : cases) {
    control_ui_record().forms.clear();
    controller_flags.playing_mode = 99;
    EXPECT_EQ(do_menu_command(c.item), 0);  // the scripted forms are cancelled (exit 0)
    EXPECT_EQ(controller_flags.playing_mode, c.mode) << c.item;
    const std::vector<int> expected = c.form < 0 ? std::vector<int>{} : std::vector<int>{c.form};
    std::vector<int> shown;
    for (const RecordedForm& f : control_ui_record().forms) shown.push_back(f.form);
    EXPECT_EQ(shown, expected) << c.item;
  }
  // Item 83 gives kVerbNextTurn only while no search is running.
  EXPECT_EQ(do_menu_command(83), kVerbNextTurn);
  controller_flags.search_running = 1;
  EXPECT_EQ(do_menu_command(83), 0);
  controller_flags.search_running = 0;
  // Item 32 opens the odds form and returns its verb: 0 when cancelled, kVerbNewGame when
  // confirmed.
  scripts()[73] = [](FormField*, int) { return 5; };
  EXPECT_EQ(do_menu_command(32), 0);
  scripts()[73] = [](FormField*, int) { return 4; };
  EXPECT_EQ(do_menu_command(32), kVerbNewGame);
}

// Item 20 asks the game time even from exact mode, stores 000130 as 90 s, switches to whole-game
// mode and returns kVerbNewGame.
TEST_F(SettingsDialogsTest, NewGameWithTimeAsksTheGameTime) {
  controller_flags.playing_mode = kModeExact;
  scripts()[36] = [](FormField* f, int n) {
    field(f, n, 1)->text = "000130";
    return 2;
  };
  EXPECT_EQ(do_menu_command(20), kVerbNewGame);
  EXPECT_EQ(time_control.game_seconds, 90);
  EXPECT_EQ(controller_flags.playing_mode, kModeWholeGame);
}

}  // namespace

namespace {

// Up to 1024 the size shows in Bytes, then in whole K up to 10240 K, then in whole Mb. The
// divisions truncate, so 1025 shows 1 K and 10241*1024 shows 10 Mb.
TEST(FormatSize, BytesKilobytesAndMegabytes) {
  const struct {
    uint32_t bytes;
    const char* text;
  } cases[] = {{0, "0 Bytes"},           {1024, "1024 Bytes"},     {1025, "1 K"},
               {10240 * 1024, "10240 K"}, {10241 * 1024, "10 Mb"}, {0x400000, "4096 K"},
               {0x1000000, "16 Mb"}};
  for (const auto& c : cases) EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
}

TEST_F(SettingsDialogsTest, AboutOpensTheSystemInformationWithSizesSpeedAndRatings) {
  std::string version;
  // Form 11's exit 3 opens the system information form 12; exit 2 leaves it closed.
  scripts()[11] = [&](FormField* f, int n) {
    version = field(f, n, 1)->text;
    return 3;
  };
  std::vector<FormField> shown;
  scripts()[12] = [&](FormField* f, int n) {
    shown.assign(f, f + n);
    return 19;
  };
  const uint32_t speed = benchmark_speed;
  const uint8_t full = full_strength;
  // The shown percentage is 21500 against a reference of 10750, i.e. 200%. The globals are saved
  // and restored around the test.
  benchmark_speed = 21500;  // twice the reference machine
  full_strength = 1;
  about_dialog();
  EXPECT_EQ(version, kBuild.release ? "Veldran White Release version" : "Veldran White");
  // Form 12 has 18 fields: field 4 starts with "Images: ", field 5 gives the speed, and fields 6
  // to 17 give the twelve ratings.
  ASSERT_EQ(shown.size(), 18u);
  EXPECT_EQ(shown[4].text.rfind("Images: ", 0), 0u) << shown[4].text;
  EXPECT_EQ(shown[5].text, "Speed: 21500 positions a second (200% of the reference machine)");
  // Reference 2430, this machine 2480 (one doubling), in force the same at full strength; on
  // the four scales.
  const char* ratings[12] = {"2430", "2510", "238", "2630", "2480", "2560", "245", "2680",
                             "2480", "2560", "245", "2680"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(shown[size_t(6 + i)].text, ratings[i]) << i;
  // The OK button leaves the system information closed.
  scripts()[11] = [](FormField*, int) { return 2; };
  shown.clear();
  about_dialog();
  EXPECT_TRUE(shown.empty());
  benchmark_speed = speed;
  full_strength = full;
}

}  // namespace

namespace {

// The option pages' table: 44 radio groups on forms 60-64, no switch bit in two groups, and
// every level of every group read back as the level written (levels are cumulative bits).
TEST(StyleOptions, EveryLevelOfEveryGroupRoundTrips) {
  // The first pass fails when a bit appears in two levels or two groups of one word. The second
  // writes each level from 0 to levels into words holding mixed patterns. Each level must read
  // back, and every bit outside the group must stay as it was.
  int count = 0;
  const StyleOption* options = style_options(&count);
  ASSERT_EQ(count, 44);
  uint32_t seen[kSwitchWordCount] = {};
  for (int i = 0; i < count; ++i) {
    const StyleOption& o = options[i];
    EXPECT_GE(o.form, 60);
    EXPECT_LE(o.form, 64);
    for (int b = 0; b < o.levels; ++b) {
      EXPECT_EQ(seen[o.word] & o.bits[b], 0u) << "bit in two groups: option " << i;
      seen[o.word] |= o.bits[b];
    }
  }
  for (int i = 0; i < count; ++i) {
    const StyleOption& o = options[i];
    for (int level = 0; level <= o.levels; ++level) {
      uint32_t words[kSwitchWordCount] = {0xFFFFFFFFu, 0, 0x5A5A5A5Au};
      const uint32_t before[kSwitchWordCount] = {words[0], words[1], words[2]};
      set_style_option_level(o, level, words);
      EXPECT_EQ(style_option_level(o, words), level) << "option " << i;
      for (int w = 0; w < kSwitchWordCount; ++w) {
        uint32_t mask = 0;
        if (w == o.word)
          for (int b = 0; b < o.levels; ++b) mask |= o.bits[b];
        EXPECT_EQ(words[w] & ~mask, before[w] & ~mask) << "other bits changed, option " << i;
      }
    }
  }
  // The engine's defaults read back unchanged: every default is a whole level.
  uint32_t words[kSwitchWordCount] = {kDefaultEngineSwitches[0], kDefaultEngineSwitches[1],
                                      kDefaultEngineSwitches[2]};
  // Each group's default level is read and written back; the words must come out equal to the
  // defaults.
  for (int i = 0; i < count; ++i) set_style_option_level(options[i], style_option_level(options[i], words), words);
  for (int w = 0; w < kSwitchWordCount; ++w) EXPECT_EQ(words[w], kDefaultEngineSwitches[w]) << w;
}

// The strength notice: only with the menu help on, below full strength, and a rating under the
// one the measured speed reaches; the program shows it at start-up and before each new game.
TEST_F(SettingsDialogsTest, StrengthNoticeOnlyBelowWhatTheMachineCanPlay) {
  // Help, strength, rating and speed are saved here and restored at the end.
  const uint8_t saved_help = menu_help_on, saved_full = full_strength;
  const int32_t saved_rating = strength_rating;
  const uint32_t saved_speed = benchmark_speed;
  benchmark_speed = 10750;  // rating 2430 at this speed
  ASSERT_EQ(rating_at_speed(benchmark_speed), 2430);
  const struct {
    uint8_t help, full;
    int32_t rating;
    bool shown;
  } cases[] = {{1, 0, 2000, true}, {1, 0, 2429, true},  {1, 0, 2430, false}, {1, 0, 2600, false},
               {0, 0, 2000, false}, {1, 1, 2000, false}, {0, 1, 2000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "help " << int(c.help) << " full " << int(c.full) << " rating " << c.rating);
    control_ui_record().alerts.clear();
    menu_help_on = c.help;
    full_strength = c.full;
    strength_rating = c.rating;
    show_notice();
    ASSERT_EQ(control_ui_record().alerts.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(control_ui_record().alerts[0].message, 246);
      EXPECT_EQ(control_ui_record().alerts[0].kind, 4);
    }
  }
  // No speed measured: no rating to compare with, no notice.
  benchmark_speed = 0;
  control_ui_record().alerts.clear();
  menu_help_on = 1;
  full_strength = 0;
  strength_rating = 2000;
  show_notice();
  EXPECT_TRUE(control_ui_record().alerts.empty());
  // The program's start-up step and the controller's new-game hook.
  const StartupSteps steps = startup_steps();
  const ControllerHooks hooks = controller_hooks;
  install_startup_steps();
  install_settings_dialogs();
  EXPECT_EQ(startup_steps().show_notice, &show_notice);
  EXPECT_EQ(controller_hooks.show_notice, &show_notice);
  startup_steps() = steps;
  controller_hooks = hooks;
  menu_help_on = saved_help;
  full_strength = saved_full;
  strength_rating = saved_rating;
  benchmark_speed = saved_speed;
}

}  // namespace
