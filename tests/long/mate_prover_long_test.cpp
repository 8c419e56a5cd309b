#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/mate_finder.h"
#include "support/mate_positions.h"

using test_support::compare_with_plain;
using test_support::mate_positions;
using test_support::MatePosition;

namespace {

// The positions compared here (the unit tests take the mates in three), in a fixed order.
std::vector<MatePosition> deeper_positions() {
  std::vector<MatePosition> out;
  for (const MatePosition& p : mate_positions())
    if (p.mate != 3) out.push_back(p);
  return out;
}

// The comparison runs in parts, every part a share of the positions, so that ctest can run the
// parts side by side.
constexpr int kParts = 8;

class MateProverLong : public ::testing::TestWithParam<int> {};

}  // namespace

TEST(MateProverLongSet, HasTheMatesAndTheQuietPositions) {
  EXPECT_GE(deeper_positions().size(), 150u);
}

// The mates in four at their own depth, the mates in one and two one move deeper than they
// need, and the positions without a mate at five half-moves: each root move's score is the
// plain search's.
TEST_P(MateProverLong, ScoresEqualThePlainSearchDeeper) {
  const std::vector<MatePosition> positions = deeper_positions();
  for (size_t i = static_cast<size_t>(GetParam()); i < positions.size(); i += kParts) {
    const MatePosition& p = positions[i];
    const int half_moves = p.mate == 4 ? 7 : p.mate ? 2 * p.mate + 1 : 5;
    EXPECT_EQ(compare_with_plain(p.fen, half_moves), "") << p.fen << " at " << half_moves;
    if (p.mate) {
      std::vector<MateResult> sorted = mate_results_sorted();
      ASSERT_FALSE(sorted.empty()) << p.fen;
      EXPECT_GT(sorted.front().score, 0) << p.fen;
      EXPECT_LE(mate_moves(sorted.front()), p.mate) << p.fen;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, MateProverLong, ::testing::Range(0, kParts));
