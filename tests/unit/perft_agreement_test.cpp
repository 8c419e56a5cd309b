// The engine board and the rules board are two separate move generators; on every position
// where castling rights cannot differ their legal move trees must be the same, move by move.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/board_setup.h"
#include "engine/perft.h"
#include "games/db_perft.h"
#include "games/rules_fen.h"

namespace {

// One comparison: a FEN and the perft depth at which the two generators' root-move trees are
// compared.
struct AgreementCase {
  const char* fen;
  int depth;
};

// Sets the engine board up from the FEN and runs the divide there. Each root move becomes
// coordinate text so it can be matched against the rules board's moves, and sorting makes the list
// independent of the order in which moves are generated.
std::vector<std::pair<std::string, uint64_t>> engine_divide(const AgreementCase& c) {
  SetupResult r = setup_from_fen(c.fen);
  EXPECT_TRUE(r.ok) << r.error;
  std::vector<std::pair<std::string, uint64_t>> out;
  for (const PerftDivideEntry& e : perft_divide(c.depth, r.previous_move))
    out.emplace_back(coordinate_move_text(e.move), e.nodes);
  std::sort(out.begin(), out.end());
  return out;
}

// The same divide on the rules board, set up with db_set_fen. A refused FEN is a test failure, not
// an abort.
std::vector<std::pair<std::string, uint64_t>> rules_divide(const AgreementCase& c) {
  std::string error;
  EXPECT_TRUE(db_set_fen(c.fen, &error)) << error;
  std::vector<std::pair<std::string, uint64_t>> out;
  for (const auto& [move, nodes] : db_perft_divide(c.depth))
    out.emplace_back(coordinate_move_text(move), nodes);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PerftAgreement, EngineBoardAndRulesBoardGiveTheSameTree) {
  const AgreementCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3},
      {"4k3/8/8/2pP4/8/8/8/4K3 w - c6 0 1", 4},
      {"8/P7/8/8/8/8/7p/K6k w - - 0 1", 4},
  };
  for (const AgreementCase& c : cases) {
    SCOPED_TRACE(c.fen);
    // Equal sorted vectors mean the same set of root moves with the same subtree count under each.
    // A mismatch prints both lists.
    EXPECT_EQ(engine_divide(c), rules_divide(c));
  }
}

}  // namespace
