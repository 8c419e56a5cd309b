// chesstool repaint-bench --game FILE.pgn [--ply N] --view-mode M [--count N]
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

int RepaintBench(const tool::Args& args) {
  tool::Args rest;
  int count = 1000;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--count" && i + 1 < args.size()) {
      count = std::atoi(args[++i].c_str());
      continue;
    }
    rest.push_back(args[i]);
  }
  if (count <= 0 || tool::option_value(rest, "--game").empty()) {
    std::fprintf(stderr, "usage: chesstool repaint-bench --game FILE.pgn [--ply N] --view-mode M [--count N]\n");
    return 2;
  }
  if (int rc = ShowBoardScreenFromArgs(rest, "repaint-bench", platform::Backend::Headless); rc != 0) return rc;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) RepaintScreen(1);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("mode %s: %d repaints, %.3f ms each\n", tool::option_value(rest, "--view-mode").c_str(),
              count, took.count() / count);
  return 0;
}

}  // namespace

CHESSTOOL_COMMAND("repaint-bench", "repaint-bench --game FILE.pgn [--ply N] --view-mode M [--count N]", RepaintBench);
