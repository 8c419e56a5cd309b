// mark_searched_moves: a move of the list is marked when a saved move has its squares and its
// promotion piece, whatever the other flag bits of either.
#include <gtest/gtest.h>

#include <vector>

#include "engine/search.h"
#include "system/random.h"

namespace {

Move word(int from_square, int to_square, uint16_t flags = 0) {
  return make_move_word(static_cast<uint16_t>(square_to_cell(from_square) | flags),
                        square_to_cell(to_square));
}

std::vector<Move> marked(std::vector<Move> list, const std::vector<Move>& saved) {
  list.push_back(0);
  mark_searched_moves(list.data(), saved.data(), static_cast<int>(saved.size()));
  list.pop_back();
  return list;
}

}  // namespace

TEST(MarkSearchedMoves, SquaresAndPromotionPieceDecide) {
  constexpr int a7 = 48, a8 = 56, b8 = 57, e2 = 12, e4 = 28, g1 = 6, f3 = 21;
  const Move queen = word(a7, a8, kMovePromotion | kPromoQueen);
  const Move knight = word(a7, a8, kMovePromotion | kPromoKnight);
  const Move capture_rook = word(a7, b8, kMoveCapture | kMovePromotion | kPromoRook);
  const Move push = word(e2, e4, kMoveDoubleStep);
  const Move develop = word(g1, f3);
  const std::vector<Move> list = {queen, knight, capture_rook, push, develop};
  struct Case {
    std::vector<Move> saved;
    std::vector<bool> expected;
  };
  const Case cases[] = {
      {{}, {false, false, false, false, false}},
      // The queen promotion only, not the knight one on the same squares.
      {{word(a7, a8, kMovePromotion | kPromoQueen)}, {true, false, false, false, false}},
      // Stored without flags (a hash move by its squares) or marked already.
      {{word(e2, e4), word(g1, f3, kMoveMarked)}, {false, false, false, true, true}},
      {{word(a7, b8, kMovePromotion | kPromoRook)}, {false, false, true, false, false}},
      // The reverse move and a move to another square match nothing.
      {{word(f3, g1), word(e2, e4 + 8)}, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    const std::vector<Move> result = marked(list, c.saved);
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ((result[i] & kMoveMarked) != 0, c.expected[i]) << "move " << i;
      EXPECT_EQ(result[i] & ~static_cast<Move>(kMoveMarked), list[i]);
    }
  }
}

TEST(MarkSearchedMoves, AgreesWithComparingEverySavedMoveOnRandomLists) {
  RandomGenerator random(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<Move> list, saved;
    const int n = 1 + random.next() % 60, k = random.next() % 61;
    // Few squares, so that moves share squares and differ in the promotion piece.
    auto any_move = [&] {
      return word(random.next() % 8, 8 + random.next() % 8,
                  static_cast<uint16_t>((random.next() % 2 ? kMovePromotion : 0) |
                                        (random.next() % 4) | (random.next() % 2 ? kMoveCapture : 0)));
    };
    for (int i = 0; i < n; ++i) list.push_back(any_move());
    for (int i = 0; i < k; ++i) saved.push_back(any_move());
    const std::vector<Move> result = marked(list, saved);
    for (int i = 0; i < n; ++i) {
      bool expected = false;
      for (Move s : saved)
        expected |= (list[i] & kMoveSquaresPromotionMask) == (s & kMoveSquaresPromotionMask);
      ASSERT_EQ((result[i] & kMoveMarked) != 0, expected) << "round " << round << " move " << i;
    }
  }
}
