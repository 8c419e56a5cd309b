#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/move_text.h"
#include "games/db_board.h"
#include "games/mate_finder.h"
#include "games/mate_prover.h"
#include "games/rules_fen.h"
#include "support/mate_positions.h"

namespace {

using test_support::compare_with_plain;
using test_support::mate_positions;
using test_support::MatePosition;

// Positions where the quick tests must hold back: castling with and without the right,
// en passant (also the one that uncovers a check along the rank), promotions with and
// without check, pins, double check, king steps next to the other king.
const char* const kSpecialPositions[] = {
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1",
    "4k3/8/8/8/8/8/8/R3K2r w Q - 0 1",
    "8/8/8/K2pP2q/8/8/8/7k w - d6 0 1",
    "8/8/8/2k5/3Pp3/8/8/4K2B b - d3 0 1",
    "3r2k1/2P1P3/8/8/8/8/8/4K3 w - - 0 1",
    "4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1",
    "4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1",
    "8/8/8/3k4/8/4K3/8/8 w - - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2",
};

// Every pseudo-legal move of the position (one a legal move can reach: the side not to move is
// not in check): the quick tests never contradict the full ones, and the unmarked tests after
// the move give what the marking ones give.
void check_quick_tests(const std::string& fen) {
  std::string error;
  ASSERT_TRUE(db_set_fen(fen, &error)) << fen << ": " << error;
  const bool black = db_black_to_move();
  const bool in_check = db_cell_attacked_by(db_board.king_cell[black ? 1 : 0], !black);
  ASSERT_FALSE(db_cell_attacked_by(db_board.king_cell[black ? 0 : 1], black)) << fen;
  Move list[kDbMaxMoves];
  db_pseudo_moves(list);
  for (Move* m = list; *m; ++m) {
    const bool may_check = db_move_may_check(*m);
    const bool surely_legal = db_move_surely_legal(*m, in_check);
    const std::string text = fen + " " + coordinate_move_text(*m);
    db_move(*m);
    const bool legal = db_made_move_legal(*m);
    const bool checks = db_made_move_checks();
    Move marked = *m;
    const bool legal_by_rules = db_test_move_rules(&marked);
    db_unmove();
    EXPECT_EQ(legal, legal_by_rules) << text;
    EXPECT_EQ(checks, (marked & kMoveCheck) != 0) << text;
    if (!may_check) {
      EXPECT_FALSE(legal && checks) << "missed check: " << text;
    }
    if (surely_legal) {
      EXPECT_TRUE(legal_by_rules) << "not legal: " << text;
    }
  }
}

}  // namespace

TEST(MateProver, QuickMoveTestsNeverContradictTheFullTests) {
  for (const char* fen : kSpecialPositions) check_quick_tests(fen);
  const std::vector<MatePosition> positions = mate_positions();
  ASSERT_GE(positions.size(), 200u);
  for (const MatePosition& p : positions) check_quick_tests(p.fen);
}

TEST(MateProver, ScoresEqualThePlainSearch) {
  // Mates in 1 to 3 at their own depth (no-mate positions at three half-moves); the mates in
  // four run in the long tests. Each root move's score must be the plain search's.
  int compared = 0;
  for (const MatePosition& p : mate_positions()) {
    if (p.mate > 3) continue;
    const int half_moves = p.mate ? 2 * p.mate - 1 : 3;
    const std::string diff = compare_with_plain(p.fen, half_moves);
    EXPECT_EQ(diff, "") << p.fen << " at " << half_moves;
    // Stockfish's mate is there (a shorter one may be found); a position without one stays so.
    std::vector<MateResult> sorted = mate_results_sorted();
    ASSERT_FALSE(sorted.empty()) << p.fen;
    if (p.mate) {
      EXPECT_GT(sorted.front().score, 0) << p.fen;
      EXPECT_LE(mate_moves(sorted.front()), p.mate) << p.fen;
    } else {
      EXPECT_EQ(sorted.front().score, 0) << p.fen;
    }
    ++compared;
  }
  EXPECT_GE(compared, 150);
}

TEST(MateProver, ShorterMatesInsideADeeperSearch) {
  // A deeper search than needed: the shortest mate's score, and the longer mates of the other
  // root moves, as the plain search gives them.
  const char* const fens[] = {
      "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
      "7k/pp4np/2p3p1/3pN1q1/3P4/Q7/1r3rPP/2R2RK1 w - - 0 1",
      "k7/7P/1K6/8/8/8/8/8 w - - 0 1",
      "8/8/8/8/8/8/1R6/R3K2k w Q - 0 1",
  };
  for (const char* fen : fens) EXPECT_EQ(compare_with_plain(fen, 5), "") << fen;
}

TEST(MateProver, PositionKeyFollowsWhatGenerationReads) {
  std::string error;
  auto key = [&](const char* fen) {
    EXPECT_TRUE(db_set_fen(fen, &error)) << error;
    return db_position_key();
  };
  const uint64_t base = key("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  EXPECT_EQ(base, key("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 5 40"));
  EXPECT_NE(base, key("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq - 0 1"));
  EXPECT_NE(base, key("r3k2r/8/8/3pP3/8/8/8/R3K2R w Kkq d6 0 1"));
  EXPECT_NE(key("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq - 0 1"),
            key("r3k2r/8/8/3pP3/8/8/8/R3K2R b KQkq - 0 1"));
  EXPECT_NE(base, key("r3k2r/8/8/3pP3/8/8/8/R3K1R1 w kq d6 0 1"));
  // A move and its take-back leave the key as it was.
  key("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  Move list[kDbMaxMoves];
  db_pseudo_moves(list);
  for (Move* m = list; *m; ++m) {
    db_move(*m);
    EXPECT_NE(db_position_key(), base) << coordinate_move_text(*m);
    db_unmove();
    EXPECT_EQ(db_position_key(), base) << coordinate_move_text(*m);
  }
}
