// chesstool perft FEN DEPTH [--divide]: counts the legal move paths from a position, in the
// output format of a UCI engine's "go perft": with --divide one line "e2e4: N" per root move,
// then an empty line; last "Nodes searched: N".
#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/tool/tool.h"
#include "engine/board_setup.h"
#include "engine/perft.h"

namespace {

int run_perft(const tool::Args& args) {
  tool::Args words = tool::positional(args, {});
  if (words.size() < 2) {
    std::fprintf(stderr, "usage: chesstool perft FEN DEPTH [--divide]\n");
    return 2;
  }
  // The FEN may come as one quoted argument or as its separate fields.
  const std::string depth_text = words.back();
  words.pop_back();
  std::string fen;
  for (const std::string& w : words) fen += (fen.empty() ? "" : " ") + w;

  int depth = -1;
  if (!depth_text.empty() && depth_text.size() <= 2 &&
      depth_text.find_first_not_of("0123456789") == std::string::npos)
    depth = std::stoi(depth_text);
  if (depth < 0 || depth > kMaxPerftDepth) {
    std::fprintf(stderr, "chesstool perft: DEPTH must be a number from 0 to %d\n", kMaxPerftDepth);
    return 2;
  }

  const SetupResult setup = setup_from_fen(fen);
  if (!setup.ok) {
    std::fprintf(stderr, "chesstool perft: bad FEN: %s\n", setup.error.c_str());
    return 1;
  }

  uint64_t total = 0;
  if (tool::has_flag(args, "--divide") && depth > 0) {
    for (const PerftDivideEntry& e : perft_divide(depth, setup.previous_move)) {
      std::printf("%s: %" PRIu64 "\n", coordinate_move_text(e.move).c_str(), e.nodes);
      total += e.nodes;
    }
    std::printf("\n");
  } else {
    total = perft(depth, setup.previous_move);
  }
  std::printf("Nodes searched: %" PRIu64 "\n", total);
  return 0;
}

}  // namespace

CHESSTOOL_COMMAND("perft", "perft FEN DEPTH [--divide]", run_perft);
