// The attack sets worked out from the occupancy bitboard (ray_reach.h) against the words the
// full rebuild walks cell by cell: for every piece of a position, the squares whose attackers
// and x-ray words hold its bit, and the running sum as piece-square entries plus every piece's
// terms.
#include <gtest/gtest.h>

#include <string>

#include "engine/ray_reach.h"
#include "support/engine_line.h"

namespace {

// The squares whose attackers (or x-ray) word of the colour holds the bit.
uint64_t squares_holding(int colour, uint16_t bit, bool xray) {
  uint64_t set = 0;
  for (unsigned square = 0; square < 64; ++square) {
    const auto cell = static_cast<uint16_t>(cell_of_square(square));
    const uint16_t word = xray ? cell_xray(cell, colour) : cell_attackers(cell, colour);
    if (word & bit) set |= uint64_t{1} << square;
  }
  return set;
}

// Compares every piece's reach with the rebuilt board; returns the first difference or "".
std::string compare_reach_with_rebuild() {
  const BoardState& S = board_state();
  const RayBoard boards[2] = {ray_board(board_base(), S, kWhite),
                              ray_board(board_base(), S, kBlack)};
  uint16_t sum = 0;
  for (int number = 0; number < 32; ++number) {
    if (S.piece_squares[number] < 0) continue;
    const auto cell = static_cast<uint16_t>(S.piece_squares[number]);
    const auto kind = static_cast<PieceIndex>(S.piece_kind[number]);
    const int colour = number >> 4;
    const Reach r = piece_reach(boards[colour], kind, static_cast<int>(square_of_cell(cell)));
    const uint16_t bit = S.piece_bit[number];
    if (r.direct != squares_holding(colour, bit, false))
      return "attacks of piece " + std::to_string(number);
    if (r.xray != squares_holding(colour, bit, true)) return "x-rays of piece " + std::to_string(number);
    sum = static_cast<uint16_t>(sum + pst_entry(cell, kind) + r.terms);
  }
  if (sum != S.running_sum) return "running sum";
  return "";
}

}  // namespace

TEST(RayReach, EveryPiecesSetsAndTermsEqualTheRebuiltWords) {
  const char* const fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      // Queen and bishop on one diagonal (x-ray through a friend), rooks doubled on a file.
      "4k3/8/8/8/3B4/2Q5/8/R3R1K1 b - - 0 1",
      // A rook's ray passing the enemy king and going on; a bishop x-raying through an enemy queen.
      "R3k3/8/8/8/6q1/8/4B3/4K3 b - - 0 1",
      // Self-blocks: sliders stopped by their own knights and pawns; sliders on the edges.
      "r1b1k2r/pp1n1ppp/2n5/8/8/2N5/PP1N1PPP/R1B1K2R b KQkq - 0 1",
      // Crowded middle game with x-rays of both colours.
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      // Promoted pawns to come; queens whose rays pass the enemy king at the edge.
      "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1",
      "3Q3k/8/8/8/8/8/8/q2NK3 b - - 0 1",
      // Open rays running out at a corner that holds an own piece of another kind (h8) or of
      // the ray's kind (a1): an open ray neither self-blocks nor x-rays; sliders on corners.
      "b6N/8/8/8/3R4/8/8/R3K2k w - - 0 1",
      "4k3/8/8/8/8/8/6Q1/R3K3 b - - 0 1",
  };
  for (const char* fen : fens) {
    EngineLine line(fen);
    EXPECT_EQ(compare_reach_with_rebuild(), "") << fen;
  }
}

TEST(RayReach, TablesAgreeWithTheCellLayout) {
  for (unsigned square = 0; square < 64; ++square) {
    EXPECT_EQ(cell_of_square(square), square_to_cell(static_cast<int>(square)));
    EXPECT_EQ(square_of_cell(cell_of_square(square)), square);
  }
  // Directions between cells, and none off a line or for a neighbouring knight step.
  struct Case {
    int from_file, from_rank, to_file, to_rank, dir;
  };
  const Case cases[] = {
      {0, 0, 0, 7, 0}, {0, 0, 7, 7, 1}, {0, 0, 7, 0, 2}, {0, 7, 7, 0, 3},
      {4, 7, 4, 0, 4}, {7, 7, 0, 0, 5}, {7, 3, 0, 3, 6}, {7, 0, 0, 7, 7},
      {1, 0, 2, 2, -1}, {0, 0, 1, 2, -1}, {3, 3, 5, 4, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(direction_between(cell_offset(c.from_file, c.from_rank), cell_offset(c.to_file, c.to_rank)),
              c.dir)
        << c.from_file << c.from_rank << " " << c.to_file << c.to_rank;
}
