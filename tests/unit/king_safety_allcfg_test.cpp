// King safety: escape values, scaling by the enemy's pieces, the shelter without an enemy queen,
// the blockade stalemate test with en passant, both kings' terms on mirrored positions, and the
// move finder's set of movers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/king_lines.h"
#include "engine/king_safety.h"
#include "engine/ray_tables.h"
#include "engine/tactical_tests.h"
#include "support/corpus_positions.h"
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

// The pawns of either side on the three cells in front of a king (none off the board, none two
// files away or behind it) count half an escape cell each; one free cell besides.
TEST(KingSafety, PawnsInFrontOfEitherKingAtTheEdges) {
  struct Case {
    const char* fen;
    int colour, expected;
  } cases[] = {
      {"q6k/8/8/8/8/8/pPP5/K7 b - - 0 1", kWhite, -105},   // a2, b2 in front; c2 not
      {"q3k3/8/8/8/8/8/3PpP2/4K3 b - - 0 1", kWhite, -64},  // d2, e2, f2
      {"7K/6PP/8/8/8/8/8/q6k b - - 0 1", kWhite, -162},     // behind the king on its last rank
      {"7k/5ppP/8/8/8/8/8/Q6K b - - 0 1", kBlack, -105},    // g7, h7 in front; f7 not
      {"8/8/8/8/8/8/pp5Q/k5K1 b - - 0 1", kBlack, -162},    // behind the king on its last rank
  };
  for (const Case& c : cases) {
    EvalFixture f;
    ASSERT_TRUE(f.set(c.fen, 0x01)) << c.fen;
    reset_king_scratch(false);
    king_scratch.full_scale = true;
    king_scratch.free_cells = 1;
    const uint16_t k = king_cell(c.colour);
    const int v = c.colour == kWhite ? king_escape_value<WhiteSide>(k) : king_escape_value<BlackSide>(k);
    EXPECT_EQ(v, c.expected) << c.fen;
  }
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

// A slider's landing cells: the attack words pass through the enemy king, a move does not, so a
// slider whose only cell on an open line of the target lies beyond the king has no route (with
// the king off its line the same cell is one); and a queen lands on a line of one kind from a
// line of the other. The walked form, the set of movers and the query must agree.
TEST(KingSafety, GenMovesToSquareSliderLandingCells) {
  struct Case {
    const char* fen;
    int target_square;
    bool reaches;
  } cases[] = {
      // Rook a4, black king d4: of the f6 lines only f4 is open to the rook, beyond the king.
      {"8/8/4p3/8/R2k4/8/8/7K b - - 0 1", 45, false},
      {"8/8/4p3/8/R7/3k4/8/7K b - - 0 1", 45, true},
      // Bishop b2, black king d4: of the h6 lines only g7, beyond the king.
      {"8/8/8/8/3k4/4p3/1B6/7K b - - 0 1", 47, false},
      {"8/8/8/3k4/8/4p3/1B6/7K b - - 0 1", 47, true},
      // Queen b1, target f6: a1 and b2 (diagonal cells) from its rank and file, f5 and g6
      // (straight cells) from its diagonal; no route keeps to one kind of line.
      {"k7/8/8/8/1p6/5p2/8/1Q5K b - - 0 1", 45, true},
  };
  EvalFixture f;
  for (const Case& c : cases) {
    ASSERT_TRUE(f.set(c.fen, 0x01)) << c.fen;
    f.evaluate();
    const uint16_t target = square_to_cell(c.target_square);
    const PieceSet sliders = sliders_of(kWhite);
    const PieceSet expected = c.reaches ? sliders : PieceSet{0};
    uint16_t landing = 0;
    EXPECT_EQ(gen_moves_to_square<WhiteSide>(target, sliders, false, false, 0, 0, 0), expected)
        << c.fen;
    EXPECT_EQ(gen_moves_to_square<WhiteSide>(target, sliders, true, false, 0, 0, 0), expected)
        << c.fen;
    EXPECT_EQ(gen_moves_to_square<WhiteSide>(target, sliders, false, false, 0, 0, 0, &landing),
              expected)
        << c.fen;
    EXPECT_EQ(can_come_to_attack<WhiteSide>(target, sliders), c.reaches) << c.fen;
  }
}

// Asked only for the set of movers, the finder stops looking at a piece once it has a route;
// with a landing cell to report it walks every route. Both must give the same set, for every
// target of many game positions, both sides, several piece sets and both safety forms; a
// query (the first mover found) must name the same piece with or without a landing cell; and
// the answer-only form (sliders by their covers) must say whether there is one.
template <class C>
void expect_mover_sets_agree(const std::string& fen) {
  constexpr int us = C::us;
  const PieceSet sets[] = {static_cast<PieceSet>(pawns_of(us) | minors_and_sliders_of(us)),
                           minors_and_sliders_of(us), sliders_of(us), queens_of(us),
                           static_cast<PieceSet>(~kKingBit & ~pinned_of(us))};
  for (int square = 0; square < 64; ++square) {
    const uint16_t target = square_to_cell(square);
    for (const PieceSet pieces : sets) {
      for (const bool pin_corrected : {false, true}) {
        uint16_t landing = 0;
        const PieceSet walked = gen_moves_to_square<C>(target, pieces, false, false, 0, 0, 0,
                                                       &landing, pin_corrected);
        const PieceSet set_only = gen_moves_to_square<C>(target, pieces, false, false, 0, 0, 0,
                                                         nullptr, pin_corrected);
        ASSERT_EQ(set_only, walked) << fen << " target " << square << " pieces " << pieces
                                    << (pin_corrected ? " pin-corrected" : "");
        const PieceSet first_walked = gen_moves_to_square<C>(target, pieces, true, false, 0, 0,
                                                             0, &landing, pin_corrected);
        const PieceSet first = gen_moves_to_square<C>(target, pieces, true, false, 0, 0, 0,
                                                      nullptr, pin_corrected);
        ASSERT_EQ(first, first_walked) << fen << " target " << square << " pieces " << pieces
                                       << (pin_corrected ? " pin-corrected" : "") << " (query)";
        if (!pin_corrected) {
          ASSERT_EQ(can_come_to_attack<C>(target, pieces), first != 0)
              << fen << " target " << square << " pieces " << pieces << " (answer only)";
        }
      }
    }
  }
}

TEST(KingSafety, GenMovesToSquareSetOfMoversMatchesEveryRoute) {
  const std::vector<std::string> positions = test_support::corpus_positions(80, 7);
  if (positions.empty()) GTEST_SKIP() << "the game corpus is not there: " << CHESS_SHARED_DIR;
  EvalFixture f;
  for (const std::string& fen : positions) {
    ASSERT_TRUE(f.set(fen, 0x01));
    f.evaluate();  // the pin sets of the position
    expect_mover_sets_agree<WhiteSide>(fen);
    expect_mover_sets_agree<BlackSide>(fen);
    if (HasFatalFailure()) return;
  }
}

// Every cell strictly between a and b (on one line) is empty, by their piece words.
bool cells_between_empty(uint16_t a, uint16_t b) {
  const int step = line_step_cells(a, b);
  if (step == 0) return false;
  for (uint16_t t = cell_add(a, step * 16); t != b; t = cell_add(t, step * 16))
    if (!cell_empty(t)) return false;
  return true;
}

// A slider's routes to a target by a plain walk of every ray cell by cell, with no masks: each
// reached cell (up to an own piece, or the first occupied cell) from which the kind attacks the
// target over a clear line, judged by the safe-square test. The finder's first route (query
// mode) and last route (every route walked) must be the walk's.
template <class C>
std::vector<uint16_t> plain_slider_routes(int b, uint16_t target, bool pin_corrected) {
  constexpr int us = C::us;
  std::vector<uint16_t> routes;
  const uint16_t from = cell_of_piece(us, b);
  if (from == target) return routes;
  const int k = kind_of_piece(us, b);
  SafeForm form = safe_form_for_kind(k);
  if (pin_corrected)
    form = k == kBishop ? SafeForm::MinorPinCorrected
                        : k == kRook ? SafeForm::RookPinCorrected : SafeForm::QueenPinCorrected;
  for (int d = 0; d < 8; ++d) {
    if ((d < 4 && k == kBishop) || (d >= 4 && k == kRook)) continue;
    for (uint16_t to = cell_add(from, kLineSteps[d]); on_board(to);
         to = cell_add(to, kLineSteps[d])) {
      if (holds_colour(to, us)) break;
      const int line = std::abs(line_step_cells(to, target));
      const bool straight = line == 1 || line == 16, diagonal = line == 15 || line == 17;
      const bool fits = (straight && k != kBishop) || (diagonal && k != kRook);
      if (to != target && fits && cells_between_empty(to, target) && safe_square<C>(to, form))
        routes.push_back(to);
      if (!cell_empty(to)) break;
    }
  }
  return routes;
}

template <class C>
void expect_slider_routes_of_plain_walk(const std::string& fen) {
  for (PieceSet s = sliders_of(C::us); s; s &= static_cast<PieceSet>(s - 1)) {
    const int b = __builtin_ctz(s);
    const PieceSet bit = static_cast<PieceSet>(1u << b);
    for (int square = 0; square < 64; ++square) {
      const uint16_t target = square_to_cell(square);
      for (const bool pin_corrected : {false, true}) {
        const std::vector<uint16_t> plain = plain_slider_routes<C>(b, target, pin_corrected);
        uint16_t first = 0, last = 0;
        const PieceSet queried =
            gen_moves_to_square<C>(target, bit, true, false, 0, 0, 0, &first, pin_corrected);
        const PieceSet walked =
            gen_moves_to_square<C>(target, bit, false, false, 0, 0, 0, &last, pin_corrected);
        const auto where = [&] {
          return fen + " piece " + std::to_string(b) + " target " + std::to_string(square) +
                 (pin_corrected ? " pin-corrected" : "");
        };
        ASSERT_EQ(queried, plain.empty() ? 0 : bit) << where();
        ASSERT_EQ(walked, plain.empty() ? 0 : bit) << where();
        if (plain.empty()) continue;
        ASSERT_EQ(first, plain.front()) << where();
        ASSERT_EQ(last, plain.back()) << where();
      }
    }
  }
}

TEST(KingSafety, GenMovesToSquareSliderRoutesFollowThePlainWalk) {
  const std::vector<std::string> positions = test_support::corpus_positions(80, 7);
  if (positions.empty()) GTEST_SKIP() << "the game corpus is not there: " << CHESS_SHARED_DIR;
  EvalFixture f;
  for (const std::string& fen : positions) {
    ASSERT_TRUE(f.set(fen, 0x01));
    f.evaluate();  // the pin sets of the position
    // Pieces lifted for tests during the evaluation are back in the occupancy.
    ASSERT_EQ(board_state().occupancy, occupancy_of_cells()) << fen;
    expect_slider_routes_of_plain_walk<WhiteSide>(fen);
    expect_slider_routes_of_plain_walk<BlackSide>(fen);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
