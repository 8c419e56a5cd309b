// The reach masks read four cells at a time against the attack and x-ray words read one cell at
// a time, for positions with attacks and x-rays of both colours and for piece sets that leave
// some attackers out.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "engine/attack_maps.h"
#include "engine/ray_reach.h"
#include "support/engine_line.h"

namespace {

uint64_t reached_cells(int colour, PieceSet pieces, int first_rank, int last_rank) {
  uint64_t set = 0;
  for (unsigned square = first_rank * 8u; square < (last_rank + 1) * 8u; ++square) {
    const auto cell = static_cast<uint16_t>(cell_of_square(square));
    if ((cell_attackers(cell, colour) | cell_xray(cell, colour)) & pieces) set |= uint64_t{1} << square;
  }
  return set;
}

}  // namespace

TEST(AttackMaps, ReachMasksEqualTheCellWords) {
  const char* const fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      // Crowded middle game: x-rays of both colours through friends and enemies.
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      // Queen behind bishop, doubled rooks: cells reached only by an x-ray.
      "4k3/8/8/8/3B4/2Q5/8/R3R1K1 b - - 0 1",
      "r2q1rk1/1b2bppp/p1n1pn2/1p6/3P4/P1NB1N2/1P2QPPP/R1B2RK1 b - - 0 1",
      // Heavy pieces on the edge files and ranks.
      "R6r/1k6/8/8/8/8/6K1/r6R w - - 0 1",
  };
  struct Band {
    int first, last;
  };
  const Band bands[] = {{0, 7}, {1, 6}, {3, 3}};
  const PieceSet piece_sets[] = {0xFFFF, 0x0000, 0x5555, 0xAAAA, 0x7F00};
  for (const char* fen : fens) {
    EngineLine line(fen);
    for (const Band& band : bands)
      for (PieceSet white : piece_sets)
        for (PieceSet black : piece_sets) {
          const ReachMaps maps = reach_maps(band.first, band.last, white, black);
          EXPECT_EQ(maps.white, reached_cells(kWhite, white, band.first, band.last))
              << fen << " ranks " << band.first << "-" << band.last << " white set " << white;
          EXPECT_EQ(maps.black, reached_cells(kBlack, black, band.first, band.last))
              << fen << " ranks " << band.first << "-" << band.last << " black set " << black;
        }
  }
}

TEST(AttackMaps, LaneBitCountsEqualTheTableCounts) {
  // Full and empty sets, single bits at both ends, and sets that carry between nibbles and bytes.
  const uint16_t values[] = {0x0000, 0xFFFF, 0x0001, 0x8000, 0x7FFF, 0x00FF, 0xFF00, 0x0F0F,
                             0xF0F0, 0x5555, 0xAAAA, 0x1248, 0x8421, 0x7F00, 0x00F8, 0xC003};
  for (size_t at = 0; at < std::size(values); at += 8) {
    alignas(16) uint16_t lanes[8];
    std::copy(values + at, values + at + 8, lanes);
    alignas(16) uint16_t counts[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(counts),
                    count_bits16(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes))));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(counts[i], count_bits(lanes[i])) << std::hex << lanes[i];
  }
}
