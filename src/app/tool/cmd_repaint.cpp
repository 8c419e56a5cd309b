// chesstool repaint-bench --game FILE.pgn [--ply N] --view-mode M [--set FILE] [--count N]
// Repaints the whole main screen with all its panels N times (default 1,000) on the headless
// screen and prints the time of one repaint:
//   mode M: N repaints, X.XXX ms each
#include <chrono>
#include <cstdio>
#include <string>

#include "app/tool/board_screen.h"
#include "app/tool/tool.h"
#include "ui/board_paint.h"

namespace {

constexpr long kDefaultRepaints = 1000;
constexpr long kMaxRepaints = 1000000;

int RepaintBench(const tool::ParsedArgs& args) {
  if (!args.has("--game")) return tool::usage_error(args, "missing --game FILE.pgn");
  long count = kDefaultRepaints;
  if (!tool::parse_int(args.value("--count", std::to_string(kDefaultRepaints)), 1, kMaxRepaints,
                       &count))
    return tool::usage_error(args, "--count must be a number from 1 to " +
                                       std::to_string(kMaxRepaints) + ", not '" +
                                       args.value("--count") + "'");
  if (int rc = ShowBoardScreenFromArgs(args, platform::Backend::Headless); rc != 0) return rc;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) RepaintScreen(1);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("mode %s: %ld repaints, %.3f ms each\n", args.value("--view-mode").c_str(), count,
              took.count() / double(count));
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "repaint-bench",
                   .usage = "repaint-bench --game FILE.pgn [--ply N] --view-mode M [--set FILE] "
                            "[--count N]",
                   .summary = "repaints the main screen with all its panels for a game at ply N "
                              "(default the last move) N times (default 1000) headless; prints "
                              "\"mode M: N repaints, X.XXX ms each\"",
                   .options = {{"--game", "FILE.pgn"}, {"--ply", "N"}, {"--view-mode", "M"},
                               {"--set", "FILE"}, {"--count", "N"}},
                   .example = "repaint-bench --game games.pgn --ply 17 --view-mode 2 --count 100",
                   .run = RepaintBench,
                   .draws = true});
