#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "games/mate_finder.h"
#include "engine/move_text.h"
#include "games/rules_fen.h"
#include "oracle/stockfish_process.h"

namespace {

// Stockfish's mate distance in moves for the side to move (negative: it is mated; 0: it is
// mated now), or nothing when it finds none at the depth.
bool stockfish_mate(Stockfish& sf, const std::string& position, const std::string& go,
                    int* mate) {
  sf.send("position " + position);
  sf.send(go);
  std::string all;
  sf.wait_for("bestmove", &all);
  bool found = false;
  std::istringstream lines(all);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find(" score ");
    if (at == std::string::npos) continue;
    std::istringstream words(line.substr(at + 7));
    std::string kind;
    int value;
    words >> kind >> value;
    found = kind == "mate";
    if (found) *mate = value;
  }
  return found;
}

struct Problem {
  const char* fen;
  int mate;         // moves
  const char* key;  // the key move
};

// Mates in 1 to 4: a back-rank mate, the scholar's mate, a mate by promotion, and positions
// of the public "Win At Chess" and BT-2630 suites.
const Problem kProblems[] = {
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "a1a8"},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 0 4", 1, "f3f7"},
    {"k7/7P/1K6/8/8/8/8/8 w - - 0 1", 1, "h7h8q"},
    {"7k/pp4np/2p3p1/3pN1q1/3P4/Q7/1r3rPP/2R2RK1 w - - 0 1", 2, "a3f8"},
    {"r1b1qN1k/1pp3p1/p2p3n/4p1B1/8/1BP4Q/PP3KPP/8 w - - 0 1", 2, "h3h6"},
    {"r3kr2/1pp4p/1p1p4/7q/4P1n1/2PP2Q1/PP4P1/R1BB2K1 b q - 0 1", 2, "h5h1"},
    {"5k2/6pp/p1qN4/1p1p4/3P4/2PKP2Q/PP3r2/3R4 b - - 0 1", 2, "c6c4"},
    {"k4r2/1R4pb/1pQp1n1p/3P4/5p1P/3P2P1/r1q1R2K/8 w - - 0 1", 3, "b7b6"},
    {"8/6pp/3q1p2/3n1k2/1P6/3NQ2P/5PP1/6K1 w - - 0 1", 3, "g2g4"},
    {"5rk1/n1p1R1bp/p2p4/1qpP1QB1/7P/2P3P1/PP3P2/6K1 w - - 0 1", 3, "e7g7"},
    {"4R3/4q1kp/6p1/1Q3b2/1P1b1P2/6KP/8/8 b - - 0 1", 3, "e7h4"},
    {"7k/p4q1p/1pb5/2p5/4B2Q/2P1B3/P6P/7K b - - 0 1", 3, "f7f1"},
    {"6k1/2pb1r1p/3p1PpQ/p1nPp3/1q2P3/2N2P2/PrB5/2K3RR w - - 0 1", 4, "h6g6"},
    {"3r2k1/p6p/2Q3p1/4q3/2P1p3/P3Pb2/1P3P1P/2K2BR1 b - - 0 1", 4, "d8d1"},
    {"6k1/2p3p1/1p1p1nN1/1B1P4/4PK2/8/2r3b1/7R w - - 0 1", 4, "h1h8"},
};

}  // namespace

TEST(MateFinderOracle, MateLengthsAgreeWithStockfish) {
  Stockfish sf;
  ASSERT_TRUE(sf.ok());
  for (const Problem& p : kProblems) {
    std::string error;
    ASSERT_TRUE(db_set_fen(p.fen, &error)) << error;
    ASSERT_EQ(find_mates_here(2 * p.mate - 1), 1);
    const std::vector<MateResult> results = mate_results_sorted();
    ASSERT_FALSE(results.empty());

    // Stockfish confirms the shortest mate.
    int theirs = 0;
    ASSERT_TRUE(stockfish_mate(sf, std::string("fen ") + p.fen, "go mate " + std::to_string(p.mate),
                               &theirs))
        << p.fen;
    EXPECT_EQ(theirs, p.mate) << p.fen;
    EXPECT_EQ(mate_moves(results.front()), p.mate) << p.fen;

    bool key_found = false;
    for (const MateResult& r : results) {
      const std::string move = coordinate_move_text(r.move);
      if (move == p.key) {
        key_found = true;
        EXPECT_EQ(mate_moves(r), p.mate) << p.fen << " " << move;
      }
      if (r.score <= 0) continue;
      // No mate shorter than the problem's, and every mate claimed is real: after the move
      // stockfish sees the opponent mated in the remaining moves.
      const int k = mate_moves(r);
      EXPECT_GE(k, p.mate) << p.fen << " " << move;
      int after = 0;
      const std::string go = "go depth " + std::to_string(2 * k + 2);
      ASSERT_TRUE(stockfish_mate(sf, std::string("fen ") + p.fen + " moves " + move, go, &after))
          << p.fen << " " << move;
      EXPECT_EQ(after, -(k - 1)) << p.fen << " " << move;
    }
    EXPECT_TRUE(key_found) << p.fen;
  }
}
