// chesstool dbperft FEN DEPTH [--divide]: move-path counts through the rules board.
#include <cstdio>
#include <string>

#include "app/tool/perft_limit.h"
#include "app/tool/tool.h"
#include "engine/move_text.h"
#include "games/db_perft.h"
#include "games/rules_fen.h"

namespace {

// The deepest DEPTH accepted. parse_int rejects anything outside 0 to 20 before the board is
// touched.
constexpr long kMaxDepth = 20;

int run(const tool::ParsedArgs& args) {
  long depth = -1;
  if (!tool::parse_int(args.word(1), 0, kMaxDepth, &depth))
    return tool::usage_error(args, "DEPTH must be a number from 0 to " +
                                       std::to_string(kMaxDepth) + ", not '" + args.word(1) + "'");
  std::string error;
  // The position must be on the rules board before the refusal check below, because db_perft takes
  // no position and counts from whatever this call left there.
  if (!db_set_fen_from_outside(args.word(0), &error))
    return tool::input_error(args, "bad FEN: " + error);
  // The refusal helper gets a way to count at any depth it chooses. An empty string means DEPTH
  // may run, and any other text is shown as a usage error.
  const std::string refusal =
      tool::perft_depth_refusal(static_cast<int>(depth), [](int d) { return db_perft(d); });
  if (!refusal.empty()) return tool::usage_error(args, refusal);
  if (args.has("--divide")) {
    uint64_t total = 0;
    // The root moves are printed in the order db_perft_divide returns them. The final total is
    // summed from these counts, not taken from a separate db_perft call.
    for (const auto& [move, count] : db_perft_divide(static_cast<int>(depth))) {
      std::printf("%s: %llu\n", coordinate_move_text(move).c_str(),
                  static_cast<unsigned long long>(count));
      total += count;
    }
    std::printf("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
  } else {
    // Without --divide, only the bare count is printed, with no label.
    std::printf("%llu\n", static_cast<unsigned long long>(db_perft(static_cast<int>(depth))));
  }
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "dbperft",
                   .usage = "dbperft FEN DEPTH [--divide]",
                   .summary = "counts the legal move paths DEPTH plies deep through the rules "
                              "board of the game records; prints the count (with --divide one "
                              "line per root move, then \"Nodes searched: N\")",
                   .words = {{"FEN", tool::WordKind::Fen}, {"DEPTH"}},
                   .options = {{"--divide"}},
                   .example = "dbperft "
                              "'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' 3",
                   .run = run});
