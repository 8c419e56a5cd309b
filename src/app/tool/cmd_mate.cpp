// chesstool mate FEN N [--plain]: the mate finder on a position, N the number of half-moves
// (1-50); --plain runs the plain full-width search the fast one is checked against.
// One line per legal root move, shortest mates first: "e2e4 3" (mate in 3 moves) or
// "e2e4 none". A search that runs longer than a few seconds reports its progress on stderr;
// Ctrl-C stops it (exit 130, no result lines). A finished search writes its own time, without
// the program's start-up, on stderr: "time: 12.345 ms" (bench/mate.sh reads it).
#include <chrono>
#include <cstdio>
#include <string>

#include "app/tool/interrupt.h"
#include "app/tool/tool.h"
#include "games/mate_finder.h"
#include "games/mate_finder_ui.h"
#include "engine/move_text.h"
#include "games/rules_fen.h"

namespace {

using Clock = std::chrono::steady_clock;

// The mate finder's view of the terminal: a tick every 1/18 s, Escape is Ctrl-C, and the
// progress bar a line on stderr every few seconds once the search is not quick.
class ToolMateUi : public MateFinderUi {
 public:
  static constexpr int kCallsPerClockRead = 4096;
  static constexpr auto kTick = std::chrono::milliseconds(55);
  static constexpr auto kProgressEvery = std::chrono::seconds(3);

  bool tick() override {
    if (++calls_ < kCallsPerClockRead) return false;
    calls_ = 0;
    const Clock::time_point now = Clock::now();
    if (now - last_tick_ < kTick) return false;
    last_tick_ = now;
    if (now - last_report_ >= kProgressEvery) report(now);
    return true;
  }
  bool escape_pressed() override { return tool::interrupted(); }
  void progress_set(int percent) override { percent_ = percent; }

 private:
  void report(Clock::time_point now) {
    last_report_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr,
                 "mate: %d%% of the root moves searched, %llu positions, %.0f s "
                 "(Ctrl-C stops)\n",
                 percent_, static_cast<unsigned long long>(mate_nodes), seconds);
  }

  int calls_ = 0;
  int percent_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_tick_ = start_;
  Clock::time_point last_report_ = start_;
};

int run(const tool::ParsedArgs& args) {
  long n = 0;
  if (!tool::parse_int(args.word(1), 1, 50, &n))
    return tool::usage_error(args, "N must be a number of half-moves from 1 to 50, not '" +
                                       args.word(1) + "'");
  std::string error;
  if (!db_set_fen_from_outside(args.word(0), &error))
    return tool::input_error(args, "bad FEN: " + error);
  ToolMateUi ui;
  set_mate_finder_ui(&ui);
  tool::catch_interrupt();
  const Clock::time_point start = Clock::now();
  const int found = args.has("--plain") ? find_mates_plain_here(static_cast<int>(n))
                                        : find_mates_here(static_cast<int>(n));
  const double milliseconds =
      std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  install_headless_mate_finder_ui();
  if (!found) return tool::input_error(args, "out of memory");
  if (mate_stop) {
    std::fprintf(stderr, "chesstool mate: stopped by Ctrl-C; no result\n");
    return tool::kExitInterrupted;
  }
  // To the microsecond: short searches take a few milliseconds.
  std::fprintf(stderr, "time: %.3f ms\n", milliseconds);
  for (const MateResult& r : mate_results_sorted()) {
    if (r.score > 0)
      std::printf("%s %d\n", coordinate_move_text(r.move).c_str(), mate_moves(r));
    else
      std::printf("%s none\n", coordinate_move_text(r.move).c_str());
  }
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "mate",
                   .usage = "mate FEN N [--plain]  (mate finder; N in half-moves, 1-50; answers in moves)",
                   .summary = "the mate finder on the rules board: searches N half-moves deep "
                              "and prints one line per legal root move, mates first: "
                              "\"h7h8q 1\" (mate in 1 move) or \"b6a5 none\". Progress goes to "
                              "stderr on long runs; Ctrl-C stops. --plain: the plain full-width "
                              "search (slow; the reference for the results).",
                   .words = {{"FEN", tool::WordKind::Fen}, {"N"}},
                   .options = {{"--plain"}},
                   .example = "mate 'k7/7P/1K6/8/8/8/8/8 w - - 0 1' 1",
                   .run = run});
