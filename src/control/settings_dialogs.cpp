/*
 * Runs the settings forms for the clocks, the bonus option, the two hash sizes and the odds. Each
 * dialog copies the current settings into FormField entries and shows them with show_form. It
 * writes them back only when the exit is the form's accept object, or is not its cancel object.
 * Times go through the form as six-digit text from format_hhmmss and back through parse_hhmmss.
 * Hash changes are only flagged in hash_resize_pending, which install_settings_dialogs hands to
 * the controller with show_notice.
 */
#include "control/settings_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/profile_settings.h"
#include "control/speed_benchmark.h"
#include "control/strength.h"
#include "control/time_control.h"
#include "engine/hash_tables.h"
#include "games/game_record.h"
#include "games/position_record.h"

// Raised by the hash dialogs and never cleared in this file; the controller reads it through the
// pointer set in install_settings_dialogs.
uint8_t hash_resize_pending = 0;

namespace {

constexpr int kGameTimeForm = 36;
constexpr int kAverageTimeForm = 37;
constexpr int kExactTimeForm = 38;
constexpr int kTimeField = 1;
constexpr int kTimeAccept = 2;

constexpr int kTournamentForm = 39;
constexpr int kTournamentAccept = 7;

constexpr int kBonusForm = 75;
constexpr int kBonusField = 4;
constexpr int kBonusCancel = 6;

constexpr int kHashForm = 56;
constexpr int kHashCancel = 11;
// Radios 1 to 9 in table order; the last entry, kHashSizeAutomatic, is also the radio shown for a
// setting not in the table.
constexpr int32_t kHashSizes[] = {0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000, 0x200000, 0x400000,
                                  kHashSizeAutomatic};
constexpr int kPawnHashForm = 57;
constexpr int kPawnHashCancel = 13;
constexpr int32_t kPawnHashSizes[] = {0,        0x2000,   0x4000,   0x8000,   0x10000,           0x20000,
                                      0x40000,  0x80000,  0x100000, 0x200000, kHashSizeAutomatic};

constexpr int kMsgBelowFullStrength = 246;
constexpr int kAlertInfo = 4;

constexpr int kOddsForm = 73;
constexpr int kOddsCancel = 5;
constexpr uint32_t kOddsChecks[] = {kOddsQueen, kOddsKnightBishop, kOddsCentrePawns};

constexpr int kHhmmssDigits = 6;
// Two digits per part, so minutes and seconds may each be typed up to 99: "009000" reads as 90
// minutes, 5400 seconds, and format_hhmmss shows it back as "013000".
constexpr int32_t kLargestHhmmss = 99 * 3600 + 99 * 60 + 99;

// One hh:mm:ss field: form, object and the setting in seconds; stored when the exit confirms.
int time_form(int form, int32_t& seconds) {
  FormField field{kTimeField, 0, format_hhmmss(seconds)};
  if (show_form(form, &field, 1) != kTimeAccept) return 0;
  seconds = parse_hhmmss(field.text);
  return 1;
}

// A move count as the tournament form reads it: a count below one would leave the control
// without moves to divide its time by, so it counts as one.
uint16_t move_count(const FormField& field) {
  // Reads the field's value, not its text: 0 becomes 1 and 1500 becomes 999.
  return uint16_t(std::clamp<int32_t>(field.value, 1, 999));
}

// The radio of a size table: the object (1-based) whose value equals the setting; a setting
// the forms do not offer (a profile written by hand) shows as the last entry, all free memory.
int size_radio(const int32_t* sizes, int count, int32_t setting) {
  for (int i = 0; i < count; ++i)
    if (sizes[i] == setting) return i + 1;
  return count;
}

// Shows a size form; returns the exit and the size of the selected radio in *size.
int size_form(int form, const int32_t* sizes, int count, int32_t* size) {
  // Sized for the longest table, kPawnHashSizes with 11 entries; count must not exceed it.
  FormField fields[11];
  const int current = size_radio(sizes, count, *size);
  for (int i = 0; i < count; ++i) fields[i] = {i + 1, i + 1 == current ? 1 : 0, ""};
  const int exit = show_form(form, fields, count);
  // The last set radio decides; with none set, *size keeps its value. *size is written even on a
  // cancelled form, so callers test the exit first.
  for (int i = 0; i < count; ++i)
    if (fields[i].value) *size = sizes[i];
  return exit;
}

}  // namespace

std::string format_hhmmss(int32_t seconds) {
  // Clamped so the text always has six digits: 3725 seconds gives "010205", a negative time
  // "000000".
  seconds = std::clamp<int32_t>(seconds, 0, 99 * 3600 + 59 * 60 + 59);
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
  return text;
}

int32_t parse_hhmmss(const std::string& text) {
  std::string digits;
  // At most six digits are kept and then padded on the right: "1:30" keeps "130", becomes "130000"
  // and reads as 13 hours, 46800 seconds; an empty text reads as 0.
  for (char c : text)
    if (c >= '0' && c <= '9' && int(digits.size()) < kHhmmssDigits) digits += c;
  digits.resize(kHhmmssDigits, '0');
  auto pair = [&](int at) { return (digits[at] - '0') * 10 + (digits[at + 1] - '0'); };
  return std::min(pair(0) * 3600 + pair(2) * 60 + pair(4), kLargestHhmmss);
}

int game_time_dialog() { return time_form(kGameTimeForm, time_control.game_seconds); }
int average_time_dialog() { return time_form(kAverageTimeForm, time_control.average_seconds); }
int exact_time_dialog() { return time_form(kExactTimeForm, time_control.exact_seconds); }

int tournament_dialog() {
  FormField fields[6];
  for (int c = 0; c < 3; ++c) {
    // Odd objects (1, 3, 5) carry a control's move count as value and text, even objects (2, 4, 6)
    // its time as hhmmss text.
    fields[2 * c] = {2 * c + 1, time_control.control_moves[c], std::to_string(time_control.control_moves[c])};
    fields[2 * c + 1] = {2 * c + 2, 0, format_hhmmss(time_control.control_seconds[c])};
  }
  if (show_form(kTournamentForm, fields, 6) != kTournamentAccept) return 0;
  for (int c = 0; c < 3; ++c) {
    time_control.control_moves[c] = move_count(fields[2 * c]);
    time_control.control_seconds[c] = parse_hhmmss(fields[2 * c + 1].text);
  }
  return 1;
}

int bonus_option_dialog() {
  char bonus[8];
  std::snprintf(bonus, sizeof bonus, "%03d", int(std::clamp<int32_t>(time_control.bonus_seconds, 0, 999)));
  FormField fields[4] = {{1, time_control.clock_option == kClockNoBonus, ""},
                         {2, time_control.clock_option == kClockFixedBonus, ""},
                         {3, time_control.clock_option == kClockGiveBack, ""},
                         {kBonusField, time_control.bonus_seconds, bonus}};
  // Any exit but kBonusCancel counts as confirmation.
  if (show_form(kBonusForm, fields, 4) == kBonusCancel) return 0;
  uint8_t option = time_control.clock_option;
  // The index (0-2) of the last set radio becomes the option; with none set the old option stays.
  for (int i = 0; i < 3; ++i)
    if (fields[i].value) option = uint8_t(i);
  const int32_t seconds = std::clamp<int32_t>(fields[3].value, 0, 999);
  // Nothing changed: 0, so the clocks are not rebuilt from the game.
  if (option == time_control.clock_option && seconds == time_control.bonus_seconds) return 0;
  time_control.clock_option = option;
  time_control.bonus_seconds = seconds;
  game_restore_clocks();
  return kVerbAfterMove;
}

int hash_size_dialog() {
  int32_t size = hash_size_setting;
  if (size_form(kHashForm, kHashSizes, int(std::size(kHashSizes)), &size) == kHashCancel) return 0;
  if (size != hash_size_setting) {
    hash_size_setting = size;
    hash_resize_pending = 1;
  }
  return 1;
}

int pawn_hash_size_dialog() {
  int32_t size = pawn_hash_size_setting;
  if (size_form(kPawnHashForm, kPawnHashSizes, int(std::size(kPawnHashSizes)), &size) == kPawnHashCancel)
    return 0;
  pawn_hash_size_setting = size;
  hash_resize_pending = 1;  // also without a change: the tables are built afresh
  return 1;
}

int odds_dialog() {
  // The boxes start unchecked, so the form only adds pieces: checking the queen and the pawns ORs
  // in 1<<30 and 0xF<<18, and no bit is cleared here.
  FormField fields[3] = {{1, 0, ""}, {2, 0, ""}, {3, 0, ""}};
  // Any exit but kOddsCancel starts a new game, even with no box checked.
  if (show_form(kOddsForm, fields, 3) == kOddsCancel) return 0;
  for (int i = 0; i < 3; ++i)
    if (fields[i].value) odds_pieces |= kOddsChecks[i];
  return kVerbNewGame;
}

void show_notice() {
  // The rating that benchmark_speed would reach is the bar the strength rating is held against.
  if (!menu_help_on || full_strength) return;
  if (strength_rating < rating_at_speed(benchmark_speed)) alert_message(kMsgBelowFullStrength, kAlertInfo);
}

void install_settings_dialogs() {
  controller_hooks.hash_resize_pending = &hash_resize_pending;
  controller_hooks.show_notice = show_notice;
}
