// Test runs on prepared positions: the rating test (the computer solves 30 positions of a test
// file and a rating follows from its solving times), the test suite (the user solves them) and
// the run over a whole test file with its results appended to SUITE.RES.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/controller.h"
#include "engine/move.h"
#include "system/build_config.h"

inline constexpr const char* kNewPositionsPath = "DATAFILE\\new.pos";
inline constexpr const char* kRatingPositionsPath = "DATAFILE\\BT2630.pos";
inline constexpr const char* kSuiteResultsPath = "SUITE.RES";
// The positions of one run (chess-cd: up to 200, as many as the file holds).
inline constexpr int kSuiteEntries = kBuild.release ? 200 : 30;
inline constexpr int kSuiteRunPositions = 30;
inline constexpr int32_t kUnsolvedTicks = 16200;  // 900 seconds
inline constexpr int kFormSuiteResults = 1;
inline constexpr int kSuiteRatingItem = 31;  // objects 31-34: the rating on the four scales

struct SuiteEntry {
  int32_t position = 0;
  Move move = 0;
  int32_t ticks = 0;
  uint8_t solved = 0;
};
extern SuiteEntry suite_table[kSuiteEntries];
extern int suite_index;       // the current entry
extern int32_t suite_base_rating;
// chess-cd: the positions of the current run, and the seconds charged to an unsolved position
// of the rating test (the file's BT value or the playing mode's time per move, the smaller).
extern int suite_positions;
extern int32_t unsolved_charge_seconds;
// The playing mode's time per move in seconds (0 for the modes without one).
int32_t mode_seconds_per_move();
// The time (ticks into the turn) at which the search's best move last changed.
extern int32_t best_move_change_ticks;

// The position-number form: message 178 with the number of positions above the number field.
inline constexpr int kFormPositionNumber = 17;
enum PositionNumberFormItem { kPositionNumberPrompt = 1, kPositionNumberField = 2, kPositionNumberCancel = 4 };
inline constexpr int kPositionNumberMessage = 178;
// Asks for a position number from 0 to `count`: the number, 0 when cancelled or out of range.
int ask_position_number(int count);
// Installs ask_position_number as the controller's hook (verb 31 asks through it).
void install_position_number_form();

// Opens a test-position file as the test stream (the whole text is read); false when missing.
bool open_test_file(const char* dos_path);
// At start-up: DATAFILE\new.pos; a missing file is an internal error.
void open_test_positions();

// Verbs 14 and 15: opens the run's file (unless the user chose one) and selects the positions.
ActionVerb start_test_run(int kind);
// 30 positions of the open file: verb 3, or 2 (suite_kind 0) without positions or base rating.
ActionVerb select_suite_positions();
// Verb 3 in a test run: the current entry's position becomes the game; the side to move is the
// computer (rating test) or the human (test suite, who gets the hint). False when the position
// cannot be loaded (it then counts unsolved).
bool setup_suite_position();
// The move played (null: skipped): verb 3 for the next position, 16 after the last.
ActionVerb record_suite_result(const Move* move);
// What form 1 shows: a line per done entry and the rating.
struct SuiteResults {
  std::vector<std::string> lines;  // "%4d %s %3d"
  int32_t rating = 0;
};
SuiteResults suite_results();
void show_suite_results();
void suite_hint();
// " %s %d -%s" while a human solves, else " %s %d %s -%s".
std::string suite_status_line(int position);
// The suite line of the time-control status: into suite_status_text, display notification 17.
extern char suite_status_text[160];
void show_suite_status_line();

// The SUITE.RES run: the count of lines already there, and one line per position played.
void count_suite_results();
void append_suite_result(Move move);
// Verb 31: the next test position (with the SUITE.RES run the next number; the run ends after
// the file's last position with verb 2).
ActionVerb next_test_position();

// Tracks the search's best move for best_move_change_ticks (chains the display notifications).
void install_suite_tracking();

// The main menu's test-run commands (rating test, test suite, skip, results, next position):
// each gives its controller verb. Installed into the menu's table at start-up.
int test_run_menu_verb(int item);
void install_test_run_commands();
