#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/mate_finder.h"
#include "support/mate_positions.h"

using test_support::compare_with_plain;
using test_support::mate_positions;
using test_support::MatePosition;

// The mates in four at their own depth, the mates in one and two one move deeper than they
// need, and the positions without a mate at five half-moves (the unit tests take the mates in
// three): each root move's score is the plain search's.
TEST(MateProverLong, ScoresEqualThePlainSearchDeeper) {
  int compared = 0;
  for (const MatePosition& p : mate_positions()) {
    if (p.mate == 3) continue;
    const int half_moves = p.mate == 4 ? 7 : p.mate ? 2 * p.mate + 1 : 5;
    EXPECT_EQ(compare_with_plain(p.fen, half_moves), "") << p.fen << " at " << half_moves;
    if (p.mate) {
      std::vector<MateResult> sorted = mate_results_sorted();
      ASSERT_FALSE(sorted.empty()) << p.fen;
      EXPECT_GT(sorted.front().score, 0) << p.fen;
      EXPECT_LE(mate_moves(sorted.front()), p.mate) << p.fen;
    }
    ++compared;
  }
  EXPECT_GE(compared, 150);
}
