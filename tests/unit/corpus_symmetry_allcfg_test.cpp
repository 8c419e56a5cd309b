// The colour-flip property on positions of real games (a sample of the shared corpus) and on
// puzzle positions: the root analysis builds mirrored tables for the mirrored position, and the
// evaluation with mirrored tables gives the same score, flags and threat analysis. The rules
// that let a position differ are named in support/mirror_check.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/corpus_positions.h"
#include "support/fen_mirror.h"
#include "support/mirror_check.h"

namespace {

using namespace mirror_check;

// The three positions of real games whose mirrors scored differently, each with its cause: the
// first two hold a Black passed pawn on the fifth rank (e5, f4 mirrored) that the
// support-passed-pawns term reaches; the first also a skewer of two knights (Qd8, Nd4, Nd2); the
// third rounds the late minor pieces' entries (an endgame with knights and bishops), and it has
// a threat margin with an own knight on a knight-route cell towards the enemy king (taken in
// the delta table's route order).
struct Sample {
  const char* fen;
  bool tables_excluded;
  bool evaluation_excluded;
};
const Sample kSamples[] = {
    {"rnbq1b1r/pp4kp/5np1/4p2Q/2BN1R2/4B3/PPPN2PP/R5K1 w - - 0 1", true, true},
    {"r3r1k1/7p/2pRR1p1/p7/2P5/qnQ1P1P1/6BP/6K1 w - - 0 1", true, false},
    {"k2r4/ppRn2p1/6p1/1P3p2/3p1B2/6P1/P4PBP/4n1K1 w - - 0 1", false, true},
};

TEST(CorpusSymmetry, SamplePositionsDifferOnlyByNamedRules) {
  StateGuard guard;
  for (const Sample& sample : kSamples)
    for (const std::string& fen : {std::string(sample.fen), mirror_fen(sample.fen)}) {
      Tally tables, evaluation;
      check_tables(fen, &tables);
      check_evaluation(fen, &evaluation);
      EXPECT_EQ(tables.excluded, sample.tables_excluded ? 1 : 0) << fen;
      EXPECT_EQ(evaluation.excluded, sample.evaluation_excluded ? 1 : 0) << fen;
    }
}

TEST(CorpusSymmetry, CorpusPositionsDifferOnlyByNamedRules) {
  // About 1,750 positions: every ninth of the first 150 games.
  StateGuard guard;
  const std::vector<std::string> positions = test_support::corpus_positions(150, 9);
  if (positions.empty()) GTEST_SKIP() << "the game corpus is not there: " << CHESS_SHARED_DIR;
  Tally tables, evaluation;
  for (const std::string& fen : positions) {
    check_tables(fen, &tables);
    check_evaluation(fen, &evaluation);
  }
  // Most positions are compared; the named rules leave out the rest.
  EXPECT_GT(tables.compared, static_cast<int>(positions.size()) * 3 / 4);
  EXPECT_GT(evaluation.compared, static_cast<int>(positions.size()) / 3);
}

}  // namespace
