#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/move_text.h"
#include "games/db_board.h"
#include "games/mate_board.h"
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

TEST(MateProver, ScoresEqualThePlainSearchInSpecialPositions) {
  // Castling, en passant, promotions, pins, double check and kings side by side, where the
  // prover's board generates and tests moves its own way; the few-men ones deeper.
  for (const char* fen : kSpecialPositions) EXPECT_EQ(compare_with_plain(fen, 3), "") << fen;
  const char* const deeper[] = {
      "8/8/8/K2pP2q/8/8/8/7k w - d6 0 1",
      "8/8/8/2k5/3Pp3/8/8/4K2B b - d3 0 1",
      "3r2k1/2P1P3/8/8/8/8/8/4K3 w - - 0 1",
      "8/8/8/3k4/8/4K3/8/8 w - - 0 1",
      "8/8/8/8/8/8/1R6/R3K2k w Q - 0 1",
      "8/8/8/8/8/5K2/8/R3k2r b q - 0 1",
      "8/8/8/8/4pP2/8/5K1k/6R1 b - f3 0 1",
  };
  for (const char* fen : deeper) EXPECT_EQ(compare_with_plain(fen, 5), "") << fen;
}

TEST(MateProver, PositionsTheProverDoesNotHoldGetThePlainSearch) {
  // A pawn on its last rank, an en-passant word without its pawn (the FEN reader drops such a
  // field; a caller can still set the word): the rules board searches them as they stand, and
  // the finder gives the plain search's results.
  const struct {
    const char* fen;
    int16_t en_passant;
  } cases[] = {{"P3k3/8/4K3/8/8/8/8/7R w - - 0 1", 0},
               {"6k1/8/6K1/4P3/8/8/8/R7 w - - 0 1", 2 * 3 + 2}};
  for (const auto& c : cases) {
    std::string error;
    auto set = [&] {
      if (!db_set_fen(c.fen, &error)) return false;
      if (c.en_passant) db_set_en_passant_file(c.en_passant);
      return true;
    };
    ASSERT_TRUE(set()) << error;
    EXPECT_FALSE(MateProver::holds_position()) << c.fen;
    ASSERT_EQ(find_mates_plain_here(3), 1);
    const std::string plain = test_support::mate_results_text();
    ASSERT_TRUE(set());
    ASSERT_EQ(find_mates_here(3), 1);
    EXPECT_EQ(test_support::mate_results_text(), plain) << c.fen;
    std::vector<MateResult> sorted = mate_results_sorted();
    ASSERT_FALSE(sorted.empty()) << c.fen;
    EXPECT_EQ(mate_moves(sorted.front()), 1) << c.fen;
  }
}

TEST(MateProver, PositionKeyFollowsWhatGenerationReads) {
  std::string error;
  auto key = [&](const char* fen) {
    EXPECT_TRUE(db_set_fen(fen, &error)) << error;
    mate_board::MateBoard b;
    EXPECT_TRUE(mate_board::from_db_board(db_board, &b)) << fen;
    return b.key;
  };
  const uint64_t base = key("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  EXPECT_EQ(base, key("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 5 40"));
  EXPECT_NE(base, key("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq - 0 1"));
  EXPECT_NE(base, key("r3k2r/8/8/3pP3/8/8/8/R3K2R w Kkq d6 0 1"));
  EXPECT_NE(key("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq - 0 1"),
            key("r3k2r/8/8/3pP3/8/8/8/R3K2R b KQkq - 0 1"));
  EXPECT_NE(base, key("r3k2r/8/8/3pP3/8/8/8/R3K1R1 w kq d6 0 1"));
  // Every move keeps the key as a fresh computation gives it, two plies deep (castling, en
  // passant, promotions with and without capture, the rights lost as kings and rooks go).
  for (const char* fen : {"r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1",
                          "r3k2r/1P6/8/8/8/8/6p1/R3K2R b KQkq - 0 1",
                          "rn2k2r/1P6/8/8/2pP4/8/8/R3K2R b KQkq d3 0 1"}) {
    key(fen);
    mate_board::MateBoard b;
    ASSERT_TRUE(mate_board::from_db_board(db_board, &b));
    mate_board::MateMove moves[mate_board::kMaxMateMoves];
    const int n = b.legal_moves(moves);
    for (int i = 0; i < n; ++i) {
      mate_board::MateBoard next = b;
      next.make(moves[i]);
      EXPECT_NE(next.key, b.key) << fen << " " << i;
      EXPECT_EQ(next.key, mate_board::compute_key(next)) << fen << " " << i;
      mate_board::MateMove replies[mate_board::kMaxMateMoves];
      const int m = next.legal_moves(replies);
      for (int j = 0; j < m; ++j) {
        mate_board::MateBoard after = next;
        after.make(replies[j]);
        EXPECT_EQ(after.key, mate_board::compute_key(after)) << fen << " " << i << " " << j;
      }
    }
  }
}
