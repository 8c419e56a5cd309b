// The colour-flip property over a large sample of the shared game corpus (see the unit test of
// the same name for the smaller sample and support/mirror_check.h for the named rules).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/corpus_positions.h"
#include "support/mirror_check.h"

namespace {

using namespace mirror_check;

TEST(CorpusSymmetryLong, CorpusPositionsDifferOnlyByNamedRules) {
  // About 25,000 positions: every seventh of the first 2,500 games.
  StateGuard guard;
  const std::vector<std::string> positions = test_support::corpus_positions(2500, 7, 5);
  if (positions.empty()) GTEST_SKIP() << "the game corpus is not there: " << CHESS_SHARED_DIR;
  Tally tables, evaluation;
  for (const std::string& fen : positions) {
    check_tables(fen, &tables);
    check_evaluation(fen, &evaluation);
  }
  EXPECT_GT(tables.compared, static_cast<int>(positions.size()) * 3 / 4);
  EXPECT_GT(evaluation.compared, static_cast<int>(positions.size()) / 3);
}

}  // namespace
