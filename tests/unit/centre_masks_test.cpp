// The cells reached by value class, taken from the pieces, against the attack and x-ray words
// read cell by cell: positions with x-rays of both colours, promoted pieces, pawns on the edge
// files and piece sets that leave some pieces out; and after moves made and taken back. Sides
// numbered by value are also read by piece number, with the cells of every piece and the pieces'
// centre weights besides.
#include <gtest/gtest.h>

#include <iterator>

#include "engine/centre_masks.h"
#include "support/engine_line.h"

namespace {

int value_class(int colour, int b) {
  constexpr int kClassOfKind[6] = {0, 1, 1, 2, 3, 4};
  return kClassOfKind[kind_of_piece(colour, b)];
}

// From the words: the cells some piece of `keep` of the class or a cheaper one reaches, those
// a piece of the class reaches, and the cells two pieces of `keep` or more reach.
struct WordReach {
  uint64_t upto[kValueClasses] = {};
  uint64_t of_class[kValueClasses] = {};
  uint64_t twice = 0;
  int centre = 0;  // knights, bishops, rooks and queens of `keep` on the centre squares, by weight
};

WordReach reach_from_words(int colour, PieceSet keep) {
  WordReach r;
  for (unsigned square = 0; square < 64; ++square) {
    const auto cell = static_cast<uint16_t>(cell_of_square(square));
    const auto pieces = static_cast<PieceSet>((cell_attackers(cell, colour) | cell_xray(cell, colour)) & keep);
    if (pieces & (pieces - 1)) r.twice |= uint64_t{1} << square;
    // Files c-f of the colour's fourth and fifth ranks.
    const int file = static_cast<int>(square % 8), rel_rank = colour == kWhite ? square / 8 : 7 - square / 8;
    const bool centre = file >= 2 && file <= 5 && (rel_rank == 3 || rel_rank == 4);
    for (PieceSet s = pieces; s; s &= static_cast<PieceSet>(s - 1)) {
      const int c = value_class(colour, __builtin_ctz(s));
      if (centre && c >= 1 && c <= 3) r.centre += kCentreWeights[(rel_rank - 3) * 4 + file - 2];
      r.of_class[c] |= uint64_t{1} << square;
      for (int up = c; up < kValueClasses; ++up) r.upto[up] |= uint64_t{1} << square;
    }
  }
  return r;
}

void expect_reach_as_words(const char* what) {
  // The whole set, none, alternate pieces, and sets without a pawn or without a minor piece.
  const PieceSet keeps[] = {0xFFFF, 0x0000, 0x5555, 0xAAAA, 0xFFFE, 0xFEFF, 0x7FFF};
  for (int colour = kWhite; colour <= kBlack; ++colour)
    for (PieceSet keep : keeps) {
      const WordReach want = reach_from_words(colour, keep);
      const uint64_t every = reach_from_words(colour, 0xFFFF).upto[kValueClasses - 1];
      // The loop form always; the by-number forms where the colour's pieces are numbered by value
      // (the one for every pawn kept only when no pawn is left out, the one for every piece kept
      // only with the whole set).
      const bool by_number = numbered_by_value(colour);
      const bool forms[] = {true, by_number, by_number && (keep & 0xFF) == 0xFF, by_number && keep == 0xFFFF};
      for (int form = 0; form < 4; ++form) {
        if (!forms[form]) continue;
        const uint64_t pawns = pawn_squares_both().of[colour];
        const ClassReach got = form == 0   ? class_reach(colour, keep, pawns)
                               : form == 1 ? class_reach_by_number(colour, pawns, keep)
                               : form == 2 ? class_reach_by_number<false, true>(colour, pawns, keep)
                                           : class_reach_by_number<true>(colour, pawns);
        for (int c = 0; c < kValueClasses; ++c) {
          EXPECT_EQ(got.upto[c], want.upto[c])
              << what << " form " << form << " colour " << colour << " keep " << keep << " class " << c;
          EXPECT_EQ(got.of_class[c], want.of_class[c])
              << what << " form " << form << " colour " << colour << " keep " << keep << " class " << c;
        }
        // The by-number forms also give the cells every piece reaches, kept or not.
        if (form != 0) EXPECT_EQ(got.every, every) << what << " form " << form << " colour " << colour << " keep " << keep;
        if (form != 0) EXPECT_EQ(got.centre, want.centre) << what << " form " << form << " colour " << colour << " keep " << keep;
        EXPECT_EQ(got.twice, want.twice) << what << " form " << form << " colour " << colour << " keep " << keep;
      }
    }
}

}  // namespace

TEST(CentreMasks, ClassReachEqualsTheCellWords) {
  const char* const fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      // Crowded middle game: x-rays of both colours through friends and enemies.
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      // Queen behind bishop, doubled rooks: cells reached only by an x-ray.
      "4k3/8/8/8/3B4/2Q5/8/R3R1K1 b - - 0 1",
      // Pawns on the a- and h-files and on the ranks next to promotion.
      "4k3/P6p/7P/p7/P6p/8/p6P/4K3 w - - 0 1",
      // Promoted pieces: three white knights, two queens a side, three black rooks.
      "QNr1k3/8/2N4Q/8/4q3/2r4N/1r6/q5K1 w - - 0 1",
      // Kings in the corners, facing sliders.
      "K6k/8/8/8/8/8/8/r6B w - - 0 1",
  };
  for (const char* fen : fens) {
    EngineLine line(fen);
    expect_reach_as_words(fen);
  }
}

TEST(CentreMasks, ClassReachFollowsMovesAndTakeBacks) {
  // Captures, a promotion, castling and en passant change covers and pawn files.
  EngineLine line("r3k2r/1P1pqpb1/bn2pnp1/2pPN3/1p2P3/2N2Q1p/P1PBBPPP/R3K2R w KQkq c6 0 1");
  const std::vector<Move> moves = line.generated();
  ASSERT_FALSE(moves.empty());
  for (const Move m : moves) {
    const auto before = engine_area_bytes();
    Move move = m;
    if (make_move(&move, line.ply()) == MakeResult::Refused) continue;
    flip_side_to_move();
    expect_reach_as_words("after a move");
    flip_side_to_move();
    ASSERT_TRUE(unmake_move(&move, line.ply()));
    expect_reach_as_words("after a take-back");
    ASSERT_EQ(engine_area_bytes(), before);
  }
}
