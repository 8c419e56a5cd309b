// Stockfish confirms the mate code of the checking-moves term: over positions right after a
// checking move from random games (every mate found and a sample of the other checks), the
// evaluation marks mate exactly where stockfish finds no move for the side in check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oracle/stockfish_process.h"
#include "support/check_positions.h"

namespace {

// Whether stockfish finds no legal move in the position.
bool stockfish_no_move(Stockfish& sf, const std::string& fen) {
  sf.send("position fen " + fen);
  sf.send("go depth 1");
  const std::string line = sf.wait_for("bestmove");
  return line.rfind("bestmove (none)", 0) == 0;
}

TEST(CheckingMovesOracle, MateCodeAgreesWithStockfish) {
  Stockfish sf;
  ASSERT_TRUE(sf.ok());
  struct Sample {
    std::string fen;
    bool mate;
  };
  std::vector<Sample> samples;
  int others = 0;
  CheckNode n;
  for_each_check_position(4711, 30, 120, [&](EngineLine&, Move m) {
    const std::string fen = board_to_fen(m);
    n.evaluate(m, 0x01);
    const bool mate = eval_state.special == kSpecialMate;
    if (mate || others++ % 15 == 0) samples.push_back(Sample{fen, mate});
  });
  int mates = 0;
  for (const Sample& s : samples) {
    EXPECT_EQ(stockfish_no_move(sf, s.fen), s.mate) << s.fen;
    mates += s.mate;
  }
  EXPECT_GT(mates, 3);
  EXPECT_GT(samples.size(), 100u);
}

}  // namespace
