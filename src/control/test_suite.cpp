/*
 * Runs test positions from a file, as a rating test (suite_kind 1), a solving test (suite_kind 2),
 * or a run that continues a results file. start_test_run opens the file, and
 * select_suite_positions fills suite_table and resets the cursor. Then setup_suite_position loads
 * the entry at suite_index, and record_suite_result stores the move and its ticks and returns the
 * verb for the next step. suite_results turns the entries into result lines and a rating.
 * install_suite_tracking chains track_notify into the search's notify so that
 * best_move_change_ticks records when the principal move last changed, which is what the rating
 * test and the results file charge.
 */
#include "control/test_suite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "control/control_ui.h"
#include "control/later_features.h"
#include "control/strength.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/engine_data.h"
#include "engine/move_text.h"
#include "engine/search.h"
#include "engine/search_interfaces.h"
#include "engine/search_report.h"
#include "games/game_record.h"
#include "games/message_source.h"
#include "games/test_positions.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "system/checked_format.h"
#include "system/game_clock.h"
#include "system/program_exit.h"
#include "system/random.h"
#include "ui/board_view.h"
#include "ui/form_object.h"
#include "ui/game_preview.h"
#include "ui/resources.h"

SuiteEntry suite_table[kSuiteEntries];
// The number of entries of the current run; suite_table holds at most kSuiteEntries.
int suite_positions = kSuiteRunPositions;
// Set by charge_unsolved; used only by release rating tests.
int32_t unsolved_charge_seconds = 0;
int suite_index = 0;
// The file's bt value: a run needs it positive, and suite_results subtracts the mean seconds from
// it.
int32_t suite_base_rating = 0;
// Ticks of the current turn when the principal move last changed, kept by track_notify and reset
// with each new search.
int32_t best_move_change_ticks = 0;
char suite_status_text[160] = "";

namespace {

constexpr int kAlertInfo = 4;
constexpr int kMsgSolved = 190;
constexpr int kMsgNotSolved = 191;
constexpr int kMsgSolveHint = 192;
constexpr int kMsgSideToMove = 193;
constexpr int kMsgNoAnnotation = 194;
constexpr int kMsgSuiteStatus = 179;
constexpr int kMsgWhite = 140, kMsgBlack = 141;
constexpr int kRandomSelectionAbove = 100;
constexpr int kTicksPerSecond = 18;
constexpr size_t kResultLineMax = 600;

int g_done = 0;  // entries done
// The principal move's squares last seen by track_notify.
Move g_last_line_move = 0;

// The annotation codes of a test position's label and their messages.
struct Annotation {
  char code;
  int message;
};
// Each code letter found in testpos_label adds its message, in table order.
constexpr Annotation kAnnotations[] = {{'H', 180}, {'L', 187}, {'P', 182}, {'R', 184},
                                       {'S', 189}, {'T', 186}, {'V', 181}};

// With no code present, the single message kMsgNoAnnotation stands in.
std::string annotation_text() {
  std::string text;
  for (const Annotation& a : kAnnotations)
    if (std::strchr(testpos_label, a.code)) {
      if (!text.empty()) text += ", ";
      text += message_text(a.message);
    }
  return text.empty() ? message_text(kMsgNoAnnotation) : text;
}

// Both sides' used ticks minus their values at the turn's start, so the count does not depend on
// which side moved.
int32_t turn_ticks_used() {
  return static_cast<int32_t>(used_ticks[0].load() + used_ticks[1].load() - turn_start_ticks[0] -
                              turn_start_ticks[1]);
}

// Only the square bits count, so moves with the same from and to squares match whatever their
// other bits.
bool same_squares(Move a, Move b) { return ((a ^ b) & kMoveSquaresMask) == 0; }

// The ticks an unsolved position counts (chess-cd's rating test: the charge of the run).
int32_t unsolved_ticks() {
  if (kBuild.release && suite_kind == 1) return unsolved_charge_seconds * kTicksPerSecond;
  return kUnsolvedTicks;
}

// chess-cd: after each rating-test result, about two seconds to read it.
constexpr int kRatingResultPauseTicks = 36;
// Counted on the tick flag; the clock ends the wait should the ticks not come.
[[maybe_unused]] void wait_ticks(int ticks) {
  // The deadline allows twice the nominal time: 36 ticks give 36 x 2000 / 18 = 4000 ms.
  const uint64_t end = platform::milliseconds() + uint64_t(ticks) * 2000 / kTicksPerSecond;
  while (ticks > 0 && platform::milliseconds() < end) {
    // exchange(0) clears the flag as it reads it, so each tick is counted once.
    if (tick_flag.exchange(0)) --ticks;
    else platform::wait_for_interrupt();
  }
}

}  // namespace

bool open_test_file(const char* dos_path) {
  // The whole file is read and handed to the test positions as text; false when it cannot be read.
  const auto bytes = dos::read_all(dos_path);
  if (!bytes) return false;
  testpos_attach_text(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  return true;
}

void open_test_positions() {
  if (open_test_file(kNewPositionsPath)) return;
  // Static, so the pointer passed on stays valid after this function returns.
  static std::string text;
  text = std::string("Can't find file:") + kNewPositionsPath;
  internal_error(text.c_str());
}

ActionVerb start_test_run(int kind) {
  suite_kind = static_cast<uint8_t>(kind);
  resign_count = 0;
  game_state = kGamePlaying;
  if (!custom_test_file) {
    // Without a custom file, the rating test tries the rating file first; every other case, and a
    // failed open, falls back to the new-positions file. An empty or unread file then shows up as
    // a zero count in select_suite_positions.
    if (kind != 1 || !open_test_file(kRatingPositionsPath)) open_test_file(kNewPositionsPath);
  }
  return select_suite_positions();
}

// Tournament mode divides the total seconds by the total moves of the three controls, for example
// (7200 + 3600) / (40 + 20) = 180; 0 when no moves are set.
int32_t mode_seconds_per_move() {
  const TimeControl& t = time_control;
  switch (controller_flags.playing_mode) {
    case kModeWholeGame: return t.game_seconds;
    case kModeAverage: return t.average_seconds;
    case kModeExact: return t.exact_seconds;
    case kModeTournament: {
      const int32_t moves = t.control_moves[0] + t.control_moves[1] + t.control_moves[2];
      const int32_t seconds = t.control_seconds[0] + t.control_seconds[1] + t.control_seconds[2];
      return moves ? seconds / moves : 0;
    }
    default: return 0;
  }
}

namespace {

// chess-cd: every position of a file of up to 200 in order, else 200 at random; a file whose
// first line says "Random" is always drawn at random.
int run_positions(int n) { return kBuild.release ? std::min(n, kSuiteEntries) : kSuiteRunPositions; }
bool random_selection(int n) {
  // In release builds, random selection is used above kSuiteEntries positions or when the file
  // asks for it; otherwise above kRandomSelectionAbove.
  if constexpr (kBuild.release) return n > kSuiteEntries || testpos_is_random();
  return n > kRandomSelectionAbove;
}

void charge_unsolved(int32_t bt) {
  const int32_t mode = mode_seconds_per_move();
  // The mode's seconds per move when positive and below bt, else bt; for example, a mode of 180
  // with bt 2500 charges 180.
  unsolved_charge_seconds = mode > 0 && mode < bt ? mode : bt;
}

}  // namespace

ActionVerb select_suite_positions() {
  const int n = testpos_count();
  suite_base_rating = testpos_bt_value();
  // No positions or no positive bt value ends the test mode and starts a new game instead.
  if (n <= 0 || suite_base_rating <= 0) {
    suite_kind = 0;
    return kVerbNewGame;
  }
  suite_positions = run_positions(n);
  charge_unsolved(suite_base_rating);
  const bool at_random = random_selection(n);
  for (int i = 0; i < suite_positions; ++i) {
    int32_t number;
    if (at_random) {
      bool repeated;
      do {
        // Draws 1..n and redraws any number already taken by an earlier entry, so every entry is
        // distinct.
        number = 1 + program_rand() % n;
        repeated = false;
        for (int j = 0; j < i; ++j) repeated = repeated || suite_table[j].position == number;
      } while (repeated);
    } else {
      // Positions 1 to 30 in order, starting again at 1 in a shorter file (never position 0,
      // the start position).
      number = i % n + 1;
    }
    // Each entry starts with its position number and the other fields zeroed.
    suite_table[i] = SuiteEntry{number, 0, 0, 0};
  }
  suite_index = 0;
  // g_done counts entries recorded; suite_results reads only that many.
  g_done = 0;
  return kVerbAfterMove;
}

bool setup_suite_position() {
  const int32_t number = suite_table[suite_index].position;
  suite_position_number = static_cast<uint32_t>(number);
  // false when the position cannot be set up; nothing else is changed then.
  if (!testpos_setup(number)) return false;
  position_dirty = 1;
  // The side to move is the position's.
  game_clock_side = static_cast<uint8_t>(testpos_record.side & 1);
  const int side = game_clock_side.load();
  // The engine plays the side to move in a rating test; the user plays it in a solving test.
  player_kind[side] = suite_kind == 1 ? uint8_t{kPlayerComputer} : uint8_t{kPlayerHuman};
  controller_flags.side_kind = player_kind[side];
  ui_sync_display_pieces();
  display_notify(1);
  // Only a solving test announces the position's number, annotations and side to move.
  if (suite_kind == 2) suite_hint();
  game_state = kGamePlaying;
  return true;
}

void suite_hint() {
  char number[16];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(suite_position_number));
  const std::string annotation = annotation_text();
  alert_message(kMsgSolveHint, kAlertInfo, number, annotation.c_str());
  alert_message(kMsgSideToMove, kAlertInfo,
                message_text(game_clock_side.load() == 0 ? kMsgWhite : kMsgBlack));
}

namespace {

// Alert flag: a click outside the box closes it without waiting for the release.
constexpr int kAlertClickThrough = 0x80;

bool board_pressed() {
  int x = 0, y = 0;
  const unsigned buttons = CONTROL_UI(read_mouse)(&x, &y);
  // Any button held with the pointer inside board_rect, edges included.
  return buttons != 0 && x >= board_rect.x1 && x <= board_rect.x2 && y >= board_rect.y1 && y <= board_rect.y2;
}

// Message 191. While the user answers it by clicking the board, the expected move is shown
// there (flashing while the button is held) and the message comes again.
void show_not_solved() {
  // A move list ended by 0, as ShowGameAtMove takes it.
  const Move expected[2] = {testpos_solution, 0};
  // The loop goes on only while the alert returns 0 and a button is down on the board; any other
  // answer closes it.
  while (alert_message(kMsgNotSolved, kAlertInfo | kAlertClickThrough, testpos_solution_text) == 0 &&
         board_pressed())
    ShowGameAtMove(0, expected);
}

}  // namespace

// A null move records a position without a move, which is never solved. In a rating test, a played
// move equal to the search's principal move is charged the ticks when that move last became best,
// otherwise the whole turn. For example, a move that became best at tick 90 of a 200-tick turn is
// charged 90 ticks, which is 5 s.
ActionVerb record_suite_result(const Move* move) {
  SuiteEntry& e = suite_table[suite_index];
  const int32_t used = turn_ticks_used();
  e.move = move ? (*move & kMoveSquaresMask) : 0;
  e.solved = move && same_squares(*move, testpos_solution);
  if (move && suite_kind == 1) {
    e.ticks = same_squares(*move, pv_move_list[0]) ? best_move_change_ticks : used;
  } else if (suite_kind == 2) {
    e.ticks = used;
    if (e.solved) alert_message(kMsgSolved, kAlertInfo);
    else show_not_solved();
  }
  ++g_done;
  if constexpr (kBuild.release) {
    if (suite_kind == 1) wait_ticks(kRatingResultPauseTicks);
  }
  // The run ends once every entry is recorded or the cursor reaches the last entry.
  if (g_done < suite_positions && suite_index + 1 < suite_positions) {
    ++suite_index;
    return kVerbAfterMove;
  }
  return kVerbSuiteResults;
}

SuiteResults suite_results() {
  SuiteResults r;
  int64_t seconds = 0;
  for (int i = 0; i < g_done && i < suite_positions; ++i) {
    const SuiteEntry& e = suite_table[i];
    // An unsolved entry is charged unsolved_ticks() however long it took.
    const int32_t s = (e.solved ? e.ticks : unsolved_ticks()) / kTicksPerSecond;
    seconds += s;
    char line[48];
    std::snprintf(line, sizeof line, "%4d %s %3d", static_cast<int>(e.position),
                  e.move ? coordinate_move_text(e.move).c_str() : "----", static_cast<int>(s));
    r.lines.push_back(line);
  }
  // rating = base - mean seconds over the recorded entries; for example, base 2600 with 10 entries
  // totalling 1500 s gives 2450.
  r.rating = suite_base_rating - (g_done ? static_cast<int32_t>(seconds / g_done) : 0);
  return r;
}

namespace {

constexpr int kNextPageButton = 35;

// chess-cd: the results in pages of 30 lines; "Next page" (greyed for 30 results or fewer) shows
// the next page, after the last one the first again; the other button ends.
[[maybe_unused]] void show_result_pages(const SuiteResults& r) {
  // Greying is only set when the form has objects.
  if (FormObject* next = form_first_object(kFormSuiteResults) ? getobj(kFormSuiteResults, kNextPageButton)
                                                               : nullptr) {
    if (r.lines.size() <= size_t(kSuiteRunPositions)) next->flags |= button_flags::kGreyed;
    else next->flags &= uint8_t(~button_flags::kGreyed);
  }
  size_t first = 0;
  for (;;) {
    std::vector<FormField> fields;
    // Each page has kSuiteRunPositions fields; those past the last result are blank.
    for (size_t i = 0; i < size_t(kSuiteRunPositions); ++i) {
      const size_t n = first + i;
      fields.push_back({static_cast<int>(i) + 1, 0, n < r.lines.size() ? r.lines[n] : std::string()});
    }
    for (int scale = 0; scale < 4; ++scale) {
      // Each scale's rating is shown, with negative values shown as 0.
      const int32_t v = std::max<int32_t>(rating_on_scale(r.rating, scale), 0);
      fields.push_back({kSuiteRatingItem + scale, v, std::to_string(v < 1 ? 0 : v)});
    }
    if (show_form(kFormSuiteResults, fields.data(), static_cast<int>(fields.size())) != kNextPageButton)
      return;
    first += kSuiteRunPositions;
    // After the last page the first is shown again.
    if (first >= r.lines.size()) first = 0;
  }
}

}  // namespace

// Release builds page the results and show nothing for an empty run; other builds put every line
// on one form with the ratings unclamped.
void show_suite_results() {
  const SuiteResults r = suite_results();
  if constexpr (kBuild.release) {
    if (!r.lines.empty()) show_result_pages(r);
    return;
  }
  std::vector<FormField> fields;
  for (size_t i = 0; i < r.lines.size(); ++i) fields.push_back({static_cast<int>(i) + 1, 0, r.lines[i]});
  for (int scale = 0; scale < 4; ++scale) {
    const int32_t v = rating_on_scale(r.rating, scale);
    fields.push_back({kSuiteRatingItem + scale, v, std::to_string(v)});
  }
  show_form(kFormSuiteResults, fields.data(), static_cast<int>(fields.size()));
}

std::string suite_status_line(int position) {
  char line[160];
  const std::string annotation = annotation_text();
  // The solving test leaves out the solution text so that the status line does not give the answer
  // away.
  if (suite_kind == 2)
    std::snprintf(line, sizeof line, " %s %d -%s", message_text(kMsgSuiteStatus), position,
                  annotation.c_str());
  else
    std::snprintf(line, sizeof line, " %s %d %s -%s", message_text(kMsgSuiteStatus), position,
                  testpos_solution_text, annotation.c_str());
  return line;
}

void show_suite_status_line() {
  constexpr int kNotifySuiteLine = 17;
  // Copied into the global buffer, which the display reads on notify kind 17.
  std::snprintf(suite_status_text, sizeof suite_status_text, "%s",
                suite_status_line(static_cast<int>(suite_position_number)).c_str());
  display_notify(kNotifySuiteLine);
}

// Counts the lines already in the results file into suite_position_number, so that
// next_test_position resumes after the last recorded position; with no file the count is 0.
void count_suite_results() {
  suite_position_number = 0;
  auto file = dos::File::open(kSuiteResultsPath, "rt");
  if (!file) return;
  char line[kResultLineMax + 2];
  // A line longer than the buffer comes in several pieces, and only the piece that ends with a
  // newline (or the file) is counted.
  while (file->gets(line, sizeof line)) {
    // A line longer than the buffer counts once.
    if (std::strchr(line, '\n') || file->eof()) ++suite_position_number;
  }
}

void append_suite_result(Move move) {
  auto file = dos::File::open(kSuiteResultsPath, "at");
  if (!file) return;
  // Writes the seconds only when both the played move and the principal move match the solution
  // (for example, 90 ticks are written as 5); every other case, a missing move included, writes
  // "x".
  if (move && same_squares(move, testpos_solution) && same_squares(pv_move_list[0], testpos_solution))
    file->printf("%d\n", static_cast<int>(best_move_change_ticks / kTicksPerSecond));
  else
    file->puts("x\n");
}

int ask_position_number(int count) {
  const std::string prompt =
      checked_format(message_text(kPositionNumberMessage), {FormatArg(count)}).value_or(std::to_string(count));
  FormField fields[2] = {{kPositionNumberPrompt, 0, prompt}, {kPositionNumberField, 0, ""}};
  if (CONTROL_UI(show_form)(kFormPositionNumber, fields, 2) == kPositionNumberCancel) return 0;
  const int32_t number = fields[1].value;
  // Cancel, or a number outside 0..count, gives 0, which the caller treats as no choice.
  return number >= 0 && number <= count ? int(number) : 0;
}

void install_position_number_form() { controller_hooks.ask_position_number = ask_position_number; }

// In a results-file run the next number follows the last recorded one, and passing the file's end
// ends the run; otherwise the user is asked, and no answer keeps the current turn.
ActionVerb next_test_position() {
  int number;
  if (controller_flags.suite_from_results) {
    number = static_cast<int>(suite_position_number) + 1;
    if (number > testpos_count()) {
      // The end of the file ends the run.
      controller_flags.suite_from_results = 0;
      return kVerbNewGame;
    }
  } else {
    number = controller_hooks.ask_position_number ? controller_hooks.ask_position_number(testpos_count()) : 0;
    if (number <= 0) return kVerbNextTurn;
  }
  // In a results-file run, an unreadable position is written as "x" and the run moves on to the
  // next position.
  if (!testpos_setup(number)) {
    // In the SUITE.RES run a position that cannot be read is recorded as failed.
    if (controller_flags.suite_from_results) {
      suite_position_number = static_cast<uint32_t>(number);
      append_suite_result(0);
      return kVerbNextPosition;
    }
    return kVerbNextTurn;
  }
  game_clock_side = static_cast<uint8_t>(testpos_record.side & 1);
  // Only a position chosen by the user goes through the player-kind rule.
  if (!controller_flags.suite_from_results) apply_kind_rule(false);
  game_state = kGamePlaying;
  controller_flags.draw_offer_pending = 0;
  position_dirty = 1;
  display_notify(8, 1);
  suite_position_number = static_cast<uint32_t>(number);
  ui_refresh_board(1);
  controller_flags.auto_replay = 0;
  return kVerbAfterMove;
}

// ---------------------------------------------------------------- best-move tracking
namespace {

// The notify routine found at installation; it gets every notify after tracking, so the display
// still sees them all.
void (*g_chained_notify)(int, uint32_t, const char*) = nullptr;

void track_notify(int kind, uint32_t value, const char* text) {
  if (kind == kNotifyNewSearch) {
    g_last_line_move = 0;
    best_move_change_ticks = 0;
  } else if (kind == kNotifyLine && pv_move_list[0] && !same_squares(pv_move_list[0], g_last_line_move)) {
    g_last_line_move = pv_move_list[0];
    best_move_change_ticks = turn_ticks_used();
  }
  if (g_chained_notify) g_chained_notify(kind, value, text);
}

}  // namespace

void install_suite_tracking() {
  // Installing twice would chain track_notify to itself, so a second call does nothing.
  if (search_interfaces.display_notify == track_notify) return;
  g_chained_notify = search_interfaces.display_notify;
  search_interfaces.display_notify = track_notify;
}

// ---------------------------------------------------------------- menu commands
int test_run_menu_verb(int item) {
  // Menu items 123-127 map to their verbs; any other item maps to 0, which
  // install_test_run_commands uses to skip entries.
  switch (item) {
    case 123: return kVerbRatingTest;
    case 124: return kVerbTestSuite;
    case 125: return kVerbSkipPosition;
    case 126: return kVerbSuiteResults;
    case 127: return kVerbNextPosition;
    default: return 0;
  }
}

void install_test_run_commands() {
  int count = 0;
  LaterFeature* table = later_features(&count);
  for (int i = 0; i < count; ++i) {
    LaterFeature& f = table[i];
    // Only main-bar features with a mapped item get the mapping as their run routine, which then
    // returns the item's verb.
    if (f.bar == CommandBar::kMain && test_run_menu_verb(f.item)) f.run = test_run_menu_verb;
  }
}
