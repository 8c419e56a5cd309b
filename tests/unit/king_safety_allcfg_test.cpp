// King safety: escape values, scaling by the enemy's pieces, the shelter without an enemy queen,
// the blockade stalemate test with en passant, and both kings' terms on mirrored positions.
#include <gtest/gtest.h>

#include "engine/king_safety.h"
#include "support/eval_fixture.h"

namespace {

struct EscapeCase {
  int free_cells, attacked, expected_full;
};

TEST(KingSafety, EscapeValueByFreeCells) {
  EvalFixture f;
  // White king on g1 behind no pawns, enemy queen on the board.
  ASSERT_TRUE(f.set("q5k1/8/8/8/8/8/8/6K1 b - - 0 1", 0x01));
  const EscapeCase cases[] = {{0, 0, -162}, {2, 0, -105}, {4, 0, -64}, {6, 0, 0}, {5, 1, -64}};
  for (const EscapeCase& c : cases) {
    reset_king_scratch(false);
    king_scratch.full_scale = true;
    king_scratch.free_cells = c.free_cells;
    king_scratch.attacked_free_cells = c.attacked;
    EXPECT_EQ(king_escape_value<WhiteSide>(king_cell(kWhite)), c.expected_full) << c.free_cells;
    king_scratch.full_scale = false;
    EXPECT_EQ(king_escape_value<WhiteSide>(king_cell(kWhite)), c.expected_full >> 2);
  }
}

TEST(KingSafety, PawnInFrontCountsHalfAnEscapeCell) {
  EvalFixture f;
  ASSERT_TRUE(f.set("q5k1/8/8/8/8/8/6P1/6K1 b - - 0 1", 0x01));
  reset_king_scratch(false);
  king_scratch.full_scale = true;
  king_scratch.free_cells = 1;  // with the pawn: (1 + 1) / 2 = 1
  EXPECT_EQ(king_escape_value<WhiteSide>(king_cell(kWhite)), -105);
}

TEST(KingSafety, ScalingShrinksAQuarterPerMissingPiece) {
  struct Case {
    PieceSet pieces;
    int v, expected;
  } cases[] = {{0x1F00, 1000, 1000}, {0x0F00, 1000, 750}, {0x4000, 1024, 324}, {0, -1000, -236}};
  for (const Case& c : cases) {
    reset_king_scratch(false);
    king_scratch.full_scale = true;
    EXPECT_EQ(scale_king_safety(c.v, c.pieces), c.expected) << c.pieces;
  }
}

TEST(KingSafety, NoEnemyQueenHalvesEverything) {
  EvalFixture f;
  ASSERT_TRUE(f.set("r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 0x01));
  reset_king_scratch(false);
  EXPECT_EQ(king_shelter<WhiteSide>(king_cell(kWhite)), 0);
  EXPECT_TRUE(king_scratch.half_all);
}

TEST(KingSafety, BlockadeStalemateSeesEnPassant) {
  EvalFixture f;
  // Black: king h8 boxed in, pawn b4; White has just played c2-c4: bxc3 e.p. is a move.
  ASSERT_TRUE(f.set("7k/5Q2/8/8/1pP5/8/8/K7 b - c3 0 1", 0x07));
  eval_state = EvalState{};
  eval_state.move = &f.move;
  reset_king_scratch(true);
  king_scratch.free_cells = king_scratch.attacked_free_cells = 3;
  EXPECT_FALSE(blocked_stalemate_test<BlackSide>());
  // Without the double step the pawn is blocked in the same way and the test holds.
  ASSERT_TRUE(f.set("7k/5Q2/8/8/1pP5/1P6/8/K7 b - - 0 1", 0x07));
  eval_state = EvalState{};
  eval_state.move = &f.move;
  reset_king_scratch(true);
  king_scratch.free_cells = king_scratch.attacked_free_cells = 3;
  EXPECT_TRUE(blocked_stalemate_test<BlackSide>());
}

TEST(KingSafety, GenMovesToSquareFindsAKnightRoute) {
  EvalFixture f;
  ASSERT_TRUE(f.set("6k1/8/8/8/8/8/8/1N4K1 b - - 0 1", 0x01));
  uint16_t landing = 0;
  // From b1 the knight reaches d2 or c3 to attack e4... d2 attacks e4, c3 attacks e4.
  const PieceSet found = gen_moves_to_square<WhiteSide>(cell_offset(4, 3), knights_of(kWhite),
                                                        true, false, 0, 0, 0, &landing);
  EXPECT_EQ(found, knights_of(kWhite));
  EXPECT_TRUE(landing == cell_offset(3, 1) || landing == cell_offset(2, 2));
}

}  // namespace
