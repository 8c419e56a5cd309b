// chesstool dbperft FEN DEPTH [--divide]: move-path counts through the rules board.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tool/tool.h"
#include "games/db_perft.h"
#include "engine/move_text.h"
#include "games/rules_fen.h"

namespace {

int run(const tool::Args& args) {
  tool::Args pos = tool::positional(args, {});
  if (pos.size() != 2) {
    std::fprintf(stderr, "usage: chesstool dbperft FEN DEPTH [--divide]\n");
    return 2;
  }
  std::string error;
  if (!db_set_fen(pos[0], &error)) {
    std::fprintf(stderr, "dbperft: bad FEN: %s\n", error.c_str());
    return 2;
  }
  char* end = nullptr;
  long depth = std::strtol(pos[1].c_str(), &end, 10);
  if (!end || *end || depth < 0 || depth > 20) {
    std::fprintf(stderr, "dbperft: DEPTH must be a number from 0 to 20\n");
    return 2;
  }
  if (tool::has_flag(args, "--divide")) {
    uint64_t total = 0;
    for (const auto& [move, count] : db_perft_divide(static_cast<int>(depth))) {
      std::printf("%s: %llu\n", coordinate_move_text(move).c_str(),
                  static_cast<unsigned long long>(count));
      total += count;
    }
    std::printf("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
  } else {
    std::printf("%llu\n", static_cast<unsigned long long>(db_perft(static_cast<int>(depth))));
  }
  return 0;
}

}  // namespace

CHESSTOOL_COMMAND("dbperft", "dbperft FEN DEPTH [--divide]  (rules board)", run);
