// chesstool perft FEN DEPTH [--divide]: counts the legal move paths from a position, in the
// output format of a UCI engine's "go perft": with --divide one line "e2e4: N" per root move,
// then an empty line; last "Nodes searched: N".
#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/tool/perft_limit.h"
#include "app/tool/tool.h"
#include "engine/board_setup.h"
#include "engine/perft.h"

namespace {

int run_perft(const tool::ParsedArgs& args) {
  long depth = -1;
  if (!tool::parse_int(args.word(1), 0, kMaxPerftDepth, &depth))
    return tool::usage_error(args, "DEPTH must be a number from 0 to " +
                                       std::to_string(kMaxPerftDepth) + ", not '" + args.word(1) +
                                       "'");
  const SetupResult setup = setup_from_fen(args.word(0));
  if (!setup.ok) return tool::input_error(args, "bad FEN: " + setup.error);
  const std::string refusal = tool::perft_depth_refusal(
      static_cast<int>(depth), [&](int d) { return perft(d, setup.previous_move); });
  if (!refusal.empty()) return tool::usage_error(args, refusal);

  uint64_t total = 0;
  if (args.has("--divide") && depth > 0) {
    for (const PerftDivideEntry& e : perft_divide(static_cast<int>(depth), setup.previous_move)) {
      std::printf("%s: %" PRIu64 "\n", coordinate_move_text(e.move).c_str(), e.nodes);
      total += e.nodes;
    }
    std::printf("\n");
  } else {
    total = perft(static_cast<int>(depth), setup.previous_move);
  }
  std::printf("Nodes searched: %" PRIu64 "\n", total);
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "perft",
                   .usage = "perft FEN DEPTH [--divide]",
                   .summary = "counts the legal move paths DEPTH plies deep (engine board); "
                              "prints \"Nodes searched: N\", with --divide one line per root move "
                              "first. Depths whose tree is too large to count are refused.",
                   .words = {{"FEN", tool::WordKind::Fen}, {"DEPTH"}},
                   .options = {{"--divide"}},
                   .example = "perft 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' 4",
                   .run = run_perft});
