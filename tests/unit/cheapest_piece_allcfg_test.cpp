// The cheapest piece of a set taken by its lowest number: allowed only while every piece of the
// colour carries its starting number's kind, and then the same piece as the search by value.
#include <gtest/gtest.h>

#include <string>

#include "engine/board_setup.h"
#include "engine/eval_colour.h"

namespace {

struct NumberingCase {
  const char* fen;
  bool white_by_number;
  bool black_by_number;
};

// Extra pieces (a second queen, a third knight or rook) must carry some other kind's number.
const NumberingCase kCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, true},
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 8", true, true},
    {"8/8/4k3/8/8/8/4K3/8 w - - 0 1", true, true},
    {"3qk3/8/8/8/8/8/8/QQ2K3 w - - 0 1", false, true},
    {"4k3/8/8/8/8/8/3PPP2/1NNNK3 w - - 0 1", false, true},
    {"rrr1k3/ppppppp1/8/8/8/8/PPPPPPPP/4K3 b - - 0 1", true, false},
    {"4k3/bbb5/8/8/8/8/8/4K2Q w - - 0 1", true, false},
    {"4k3/8/8/8/8/8/8/2Q1K1Q1 b - - 0 1", false, true},
};

// The colour's pieces on the board, king included.
PieceSet present(int colour) {
  PieceSet s = 0;
  for (int b = 0; b < 16; ++b)
    if (cell_of_piece(colour, b) != 0) s |= static_cast<PieceSet>(1u << b);
  return s;
}

TEST(CheapestPiece, LowestNumberOnlyWithStartingNumbers) {
  for (const NumberingCase& c : kCases) {
    SCOPED_TRACE(c.fen);
    const SetupResult r = setup_from_fen(c.fen);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(numbered_by_value(kWhite), c.white_by_number);
    EXPECT_EQ(numbered_by_value(kBlack), c.black_by_number);
    EXPECT_EQ(numbered_by_value_both(), (c.white_by_number ? 1u : 0u) | (c.black_by_number ? 2u : 0u));
    for (int colour : {kWhite, kBlack}) {
      const bool by_number = numbered_by_value(colour);
      const PieceSet all = present(colour);
      // Every subset of the pieces on the board (attack words hold no others).
      for (PieceSet s = all;; s = static_cast<PieceSet>((s - 1) & all)) {
        ASSERT_EQ(cheapest_piece(colour, s, by_number), cheapest_piece(colour, s))
            << "colour " << colour << " set " << s;
        if (s == 0) break;
      }
    }
  }
}

}  // namespace
