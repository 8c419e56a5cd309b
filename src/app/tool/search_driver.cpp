/*
 * Runs the engine's think on a FEN through the search interfaces. Its callbacks apply the caller's
 * time or depth limit, print one line per finished iteration, and keep the latest score and
 * principal line from the notifications. The limits, start times and last values are file globals
 * that search_fen resets before each search. The headless interfaces are put back afterwards, so
 * these callbacks are reached only from inside search_fen.
 */
#include "app/tool/search_driver.h"

#include <chrono>
#include <cstdio>

#include "control/playing_style.h"
#include "control/turns.h"
#include "engine/eval_weights.h"
#include "engine/board_setup.h"
#include "engine/evaluation.h"
#include "engine/hash_tables.h"
#include "engine/make_move.h"
#include "engine/root_preprocessor.h"
#include "engine/search.h"
#include "engine/search_interfaces.h"
#include "engine/search_report.h"
#include "platform/platform.h"

namespace tool {
namespace {

SearchLimits g_limits;
std::chrono::steady_clock::time_point g_start;
uint64_t g_start_ms = 0;

// With virtual_clock the time comes from the platform's millisecond counter, otherwise from the
// steady clock. Both count from the start times recorded in search_fen.
double elapsed() {
  if (g_limits.virtual_clock)
    return static_cast<double>(platform::milliseconds() - g_start_ms) / 1000.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}

// 0x8000 is the same offset that search_fen subtracts from last_search_score, so this start value
// reads as a score of 0.
uint16_t g_last_score = 0x8000;
std::string g_last_line;
int g_printed_depth = 0;

void print_iteration() {
  // g_printed_depth makes each depth print once, whether the print comes from the after-iteration
  // check or from the end-of-search notification.
  if (!g_limits.print || g_printed_depth == iteration_depth) return;
  g_printed_depth = iteration_depth;
  char score[16];
  format_score(g_last_score, score);
  std::printf("depth %d score %s nodes %lu time %.2f pv %s\n", iteration_depth, score,
              static_cast<unsigned long>(node_count), elapsed(), g_last_line.c_str());
  std::fflush(stdout);
}

// This is checked inside the search. With no time limit it never stops the search.
bool time_up_in_node() { return g_limits.seconds > 0 && elapsed() >= g_limits.seconds; }
bool time_up_after_iteration() {
  print_iteration();
  if (g_limits.depth > 0 && iteration_depth >= g_limits.depth) return true;
  // The next iteration takes longer than all before it: none is begun past half the time.
  return g_limits.seconds > 0 && elapsed() >= g_limits.seconds / 2;
}
// Elapsed time in ticks of 18 per second: 2.5 seconds give 45 ticks.
uint32_t ticks() { return static_cast<uint32_t>(elapsed() * 18); }

void notify(int kind, uint32_t value, const char* text) {
  // A search that ends on a mate or a single move skips the after-iteration check.
  if (kind == kNotifyEndOfSearch && completed_iteration == iteration_depth) print_iteration();
  if (kind == kNotifyScore) g_last_score = static_cast<uint16_t>(value);
  if (kind == kNotifyLine) {
    // The line text is stored without its trailing spaces before it is printed.
    g_last_line = text;
    while (!g_last_line.empty() && g_last_line.back() == ' ') g_last_line.pop_back();
  }
}

}  // namespace

SearchOutcome search_fen(const std::string& fen, const SearchLimits& limits) {
  SearchOutcome out;
  g_limits = limits;
  const SetupResult setup = setup_from_fen(fen);
  if (!setup.ok) {
    out.error = "bad FEN: " + setup.error;
    return out;
  }
  reset_style_to_defaults();
  apply_style_scaling();
  const int legal = prepare_search_root(setup.previous_move);
  if (legal == 0) {
    out.error = "no legal move";
    return out;
  }
  root_mobility = static_cast<int16_t>(legal);
  prepare_root_position(root_game_facts());
  root_running_sum = board_state().running_sum;
  // The hash tables are allocated by the first search only and kept for later ones.
  if (hash_table.table == nullptr) allocate_hash_tables();
  search_interfaces = headless_search_interfaces();
  search_interfaces.time_up_in_node = time_up_in_node;
  search_interfaces.time_up_after_iteration = time_up_after_iteration;
  search_interfaces.display_notify = notify;
  search_interfaces.ticks = ticks;
  g_last_line.clear();
  g_last_score = 0x8000;
  g_printed_depth = 0;
  g_start = std::chrono::steady_clock::now();
  g_start_ms = platform::milliseconds();
  Move* best = think(root_ply_record());
  out.ok = best != nullptr;
  out.best = best ? *best : 0;
  // last_search_score holds the score plus 0x8000. The outcome gives it back as a signed value.
  out.score = static_cast<int>(last_search_score) - 0x8000;
  out.nodes = node_count;
  search_interfaces = headless_search_interfaces();
  return out;
}

}  // namespace tool
