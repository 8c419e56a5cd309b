// chesstool mate FEN N: the mate finder on a position, N the number of half-moves (1-50).
// One line per legal root move, shortest mates first: "e2e4 3" (mate in 3 moves) or
// "e2e4 none".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tool/tool.h"
#include "engine/mate_finder.h"
#include "engine/move_text.h"
#include "games/rules_fen.h"

namespace {

int run(const tool::Args& args) {
  tool::Args pos = tool::positional(args, {});
  if (pos.size() != 2) {
    std::fprintf(stderr, "usage: chesstool mate FEN N   (N = half-moves, 1 to 50)\n");
    return 2;
  }
  std::string error;
  if (!db_set_fen(pos[0], &error)) {
    std::fprintf(stderr, "mate: bad FEN: %s\n", error.c_str());
    return 2;
  }
  char* end = nullptr;
  const long n = std::strtol(pos[1].c_str(), &end, 10);
  if (!end || *end || pos[1].empty() || n < 1 || n > 50) {
    std::fprintf(stderr, "mate: N must be a number of half-moves from 1 to 50\n");
    return 2;
  }
  if (!find_mates_here(static_cast<int>(n))) {
    std::fprintf(stderr, "mate: out of memory\n");
    return 1;
  }
  for (const MateResult& r : mate_results_sorted()) {
    if (r.score > 0)
      std::printf("%s %d\n", coordinate_move_text(r.move).c_str(), mate_moves(r));
    else
      std::printf("%s none\n", coordinate_move_text(r.move).c_str());
  }
  return 0;
}

}  // namespace

CHESSTOOL_COMMAND("mate", "mate FEN N  (mate finder, N half-moves 1-50)", run);
