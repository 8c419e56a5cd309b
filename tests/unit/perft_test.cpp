// Perft at shallow depths of the standard test positions (the deep counts are in the long
// tests), and the most crowded legal position.
#include <gtest/gtest.h>

#include "support/engine_line.h"

namespace {

struct PerftCase {
  const char* fen;
  int depth;
  uint64_t nodes;
};

uint64_t count(const char* fen, int depth) {
  SetupResult r = setup_from_fen(fen);
  EXPECT_TRUE(r.ok) << fen << ": " << r.error;
  return perft(depth, r.previous_move);
}

}  // namespace

TEST(Perft, PublishedCountsOfTheStandardPositions) {
  const PerftCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4, 43238},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
      {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3, 9467},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
      // En passant from the FEN's square, and en passant that would expose the king.
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 1, 31},
      {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", 1, 6},
  };
  for (const PerftCase& c : cases) EXPECT_EQ(count(c.fen, c.depth), c.nodes) << c.fen;
}

TEST(Perft, TheMostCrowdedPositionFitsTheLists) {
  // 218 legal moves, more pseudo-legal ones.
  EXPECT_EQ(count("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 1), 218u);
  EXPECT_EQ(count("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 2), 99u);
}

TEST(Perft, DivideListsEachLegalRootMoveInCoordinateForm) {
  SetupResult r = setup_from_fen("4k3/1P6/8/8/8/8/8/4K2R w K - 0 1");
  ASSERT_TRUE(r.ok);
  std::vector<std::string> moves;
  uint64_t total = 0;
  for (const PerftDivideEntry& e : perft_divide(2, r.previous_move)) {
    moves.push_back(coordinate_move_text(e.move));
    total += e.nodes;
  }
  EXPECT_EQ(total, perft(2, r.previous_move));
  for (const char* m : {"b7b8q", "b7b8r", "b7b8b", "b7b8n", "e1g1", "h1h8"})
    EXPECT_NE(std::find(moves.begin(), moves.end(), m), moves.end()) << m;
  EXPECT_EQ(perft(0, r.previous_move), 1u);
}
