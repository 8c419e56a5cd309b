#include "control/search_view_figures.h"

#include <cstdio>

#include "control/book_learning.h"
#include "control/controller.h"
#include "control/test_suite.h"
#include "system/program_settings.h"
#include "ui/search_view.h"

namespace {

constexpr int kTicksPerSecond = 18;
constexpr uint8_t kPrintedLink = 1;

bool printed_link_on() { return extlink_mode == kPrintedLink; }

// Positions of the run already done: the entries before the current one.
int positions_done() { return suite_kind != 0 ? suite_index : 0; }

// Seconds credited to a done position; an unsolved one counts the full limit, as the
// results form shows it.
int credited_seconds(const SuiteEntry& e) { return (e.solved ? e.ticks : kUnsolvedTicks) / kTicksPerSecond; }

}  // namespace

bool search_second_row_text(char* out, int size) {
  if (printed_link_on()) {
    std::snprintf(out, size_t(size), "%d %d %d", learning_stats.wins, learning_stats.losses, learning_stats.draws);
    return true;
  }
  const int done = positions_done();
  if (done <= 0) return false;
  int solved = 0, seconds = 0;
  for (int i = 0; i < done && i < kSuiteEntries; ++i) {
    solved += suite_table[i].solved ? 1 : 0;
    seconds += credited_seconds(suite_table[i]);
  }
  // The last figure is the average of the seconds credited per position.
  std::snprintf(out, size_t(size), "%d %d %d%% %d %d", solved, done, solved * 100 / done, seconds, seconds / done);
  return true;
}

bool suite_hides_branching() { return !printed_link_on() && positions_done() > 0; }

void install_search_view_figures() {
  search_view_sources.second_row_text = search_second_row_text;
  search_view_sources.suite_after_first = suite_hides_branching;
}
