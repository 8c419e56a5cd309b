// chesstool bench [--depth D]: a fixed set of positions searched to a fixed depth with fixed
// table sizes, the clock virtual so time decides nothing; last "bench: nodes N nps M".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tool/search_driver.h"
#include "app/tool/tool.h"
#include "engine/hash_tables.h"
#include "engine/move_text.h"
#include "platform/platform.h"

namespace {

// Eight openings, eight middlegames, seven tactics and nine endgames, 32 in all. The order
// matters, because --nodes searches only the first 20: all the openings, all the middlegames and
// the first four tactics.
const char* const kBenchPositions[] = {
    // Openings.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 1 3",
    "rnbqk2r/ppppbppp/5n2/4p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R b KQkq - 0 4",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2P2N2/PP1P1PPP/RNBQK2R w KQkq - 1 5",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6",
    // Middlegames.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 10",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/2KR3R w - - 0 13",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "3r1rk1/p1q2ppp/1pn1p3/2p5/2P1P3/P1BQ4/5PPP/R4RK1 w - - 0 18",
    "r1bqr1k1/pp3pbp/2pp1np1/4n3/2PNP3/2N1BP2/PP1QB1PP/R4RK1 w - - 0 11",
    // Tactics.
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "r1b2rk1/2p1qppp/p1pp4/4P3/2P1n3/2N2N2/PP3PPP/R2QR1K1 w - - 0 1",
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "r4rk1/ppp2ppp/2n5/2bqp3/8/P2PB3/1PP1NPPP/R2Q1RK1 w - - 0 1",
    // Endgames.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/8/8/4k3/4P3/4K3 w - - 0 1",
    "8/8/1k6/8/2PK4/8/8/8 w - - 0 1",
    "6k1/5p2/6p1/8/7p/8/6PP/6K1 b - - 0 1",
    "8/5pk1/6p1/8/3R4/6PP/r4PK1/8 w - - 0 1",
    "8/8/4kpp1/3p1b2/p6P/2B5/6P1/6K1 b - - 0 1",
    "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",
    "8/6k1/8/8/3N4/8/2B5/4K3 w - - 0 1",
    "3r2k1/1p3ppp/p7/8/8/P7/1P3PPP/3R2K1 w - - 0 1",
};

// This is the virtual clock's speed. At 1000 nodes per millisecond, one virtual second is
// 1,000,000 nodes.
constexpr uint32_t kNodesPerMs = 1000;
constexpr int kFixedNodePositions = 20;

int run_bench(const tool::ParsedArgs& args) {
  // Depth 4 keeps the whole run to a few seconds.
  long depth = 4;
  // Without --depth, the default of 4 stays.
  if (args.has("--depth") && !tool::parse_int(args.value("--depth"), 1, 42, &depth))
    return tool::usage_error(args, "--depth needs a number from 1 to 42, not '" +
                                       args.value("--depth") + "'");
  // --nodes N: the first 20 positions, each searched for N nodes instead of to a depth (on the
  // virtual clock the nodes are the time: the search stops once they have been spent).
  long nodes = 0;
  if (args.has("--nodes") && !tool::parse_int(args.value("--nodes"), 1000, 100000000, &nodes))
    return tool::usage_error(args, "--nodes needs a number from 1000 to 100000000, not '" +
                                       args.value("--nodes") + "'");
  // The table sizes are fixed so that the node counts, the search's fingerprint, do not depend on
  // the user's settings.
  hash_size_setting = 16 * 1024 * 1024;
  pawn_hash_size_setting = 4 * 1024 * 1024;
  platform::headless::set_nodes_per_ms(kNodesPerMs);
  tool::SearchLimits limits;
  // With --nodes, depth becomes 0 and the budget travels as time. --nodes 500000 gives 500000 /
  // (1000 × 1000) = 0.5 virtual seconds. parse_args accepts --depth and --nodes together, and then
  // --nodes decides.
  limits.depth = nodes ? 0 : static_cast<int>(depth);
  limits.seconds = static_cast<double>(nodes) / (kNodesPerMs * 1000.0);
  limits.print = false;
  limits.virtual_clock = true;
  unsigned long long total = 0;
  // Real wall time, measured apart from the virtual clock; it is used only for the nps figure.
  const auto start = std::chrono::steady_clock::now();
  int number = 0;
  for (const char* fen : kBenchPositions) {
    // `number` counts the positions already searched, so the loop stops after the twentieth.
    if (nodes && number == kFixedNodePositions) break;
    ++number;
    const tool::SearchOutcome r = tool::search_fen(fen, limits);
    // One position that fails ends the whole bench with exit 1, naming the position by its 1-based
    // number.
    if (!r.ok)
      return tool::input_error(args, "position " + std::to_string(number) + ": " + r.error);
    std::printf("position %d bestmove %s nodes %lu\n", number,
                coordinate_move_text(r.best).c_str(), r.nodes);
    total += r.nodes;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The division is guarded against a zero elapsed time. For example, 2,000,000 nodes in 0.5 s
  // gives 4,000,000 nps.
  const unsigned long long nps =
      seconds > 0 ? static_cast<unsigned long long>(static_cast<double>(total) / seconds) : 0;
  std::printf("bench: nodes %llu nps %llu\n", total, nps);
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "bench",
                   .usage = "bench [--depth D | --nodes N]",
                   .summary = "searches 32 fixed positions to depth D (default 4) on the virtual "
                              "clock: a line per position, last \"bench: nodes N nps M\" (the "
                              "node count is the search's fingerprint, nps the real speed); "
                              "--nodes N: the first 20 positions, N nodes each",
                   .options = {{"--depth", "D"}, {"--nodes", "N"}},
                   .example = "bench --depth 3",
                   .run = run_bench});
