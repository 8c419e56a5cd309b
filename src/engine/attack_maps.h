// Whole-board views of the cells' attack words: for a band of ranks, the 64-bit set of the cells
// that a colour's pieces reach (attack or x-ray), read four cells at a time.
//
// Squares are a1 = 0 ... h8 = 63 (rank * 8 + file), as in ray_reach.h.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "engine/engine_data.h"

struct ReachMaps {
  uint64_t white;  // cells some piece of `white_pieces` attacks or x-rays
  uint64_t black;
};

// The attack and x-ray sets of the four cells from `p` on (four cells of one rank, in file
// order): the low half of lane i of `white` and `black` holds cell i's set of that colour (the
// upper half is left as it comes: mask it off).
inline void reach_sets4(const uint8_t* p, __m128i& white, __m128i& black) {
  // A cell as four 32-bit lanes: piece | white attackers << 16, white x-rays | piece copy << 16,
  // black attackers | black x-rays << 16, piece bit | coarse value << 16.
  const __m128i v0 = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i v1 = _mm_load_si128(reinterpret_cast<const __m128i*>(p + kCellSize));
  const __m128i v2 = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 2 * kCellSize));
  const __m128i v3 = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 3 * kCellSize));
  const __m128 lo01 = _mm_castsi128_ps(_mm_unpacklo_epi64(v0, v1));
  const __m128 lo23 = _mm_castsi128_ps(_mm_unpacklo_epi64(v2, v3));
  const __m128 hi01 = _mm_castsi128_ps(_mm_unpackhi_epi64(v0, v1));
  const __m128 hi23 = _mm_castsi128_ps(_mm_unpackhi_epi64(v2, v3));
  // Lane i of each: cell i's first, second and third lane.
  const __m128i first = _mm_castps_si128(_mm_shuffle_ps(lo01, lo23, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i second = _mm_castps_si128(_mm_shuffle_ps(lo01, lo23, _MM_SHUFFLE(3, 1, 3, 1)));
  const __m128i third = _mm_castps_si128(_mm_shuffle_ps(hi01, hi23, _MM_SHUFFLE(2, 0, 2, 0)));
  white = _mm_or_si128(_mm_srli_epi32(first, 16), second);
  black = _mm_or_si128(_mm_srli_epi32(third, 16), third);
}

// The number of set bits of each 16-bit lane.
inline __m128i count_bits16(__m128i v) {
  v = _mm_sub_epi16(v, _mm_and_si128(_mm_srli_epi16(v, 1), _mm_set1_epi16(0x5555)));
  v = _mm_add_epi16(_mm_and_si128(v, _mm_set1_epi16(0x3333)),
                    _mm_and_si128(_mm_srli_epi16(v, 2), _mm_set1_epi16(0x3333)));
  v = _mm_and_si128(_mm_add_epi16(v, _mm_srli_epi16(v, 4)), _mm_set1_epi16(0x0F0F));
  return _mm_and_si128(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), _mm_set1_epi16(0x1F));
}

// The cells of ranks first_rank to last_rank that a white piece of `white_pieces`, and a black
// piece of `black_pieces`, attacks or x-rays.
inline ReachMaps reach_maps(int first_rank, int last_rank, PieceSet white_pieces, PieceSet black_pieces) {
  const uint8_t* B = board_base();
  const __m128i white_keep = _mm_set1_epi32(white_pieces);
  const __m128i black_keep = _mm_set1_epi32(black_pieces);
  const __m128i zero = _mm_setzero_si128();
  // The cells reached by none, complemented at the end.
  uint64_t white_none = 0, black_none = 0;
  for (int rank = first_rank; rank <= last_rank; ++rank) {
    const uint8_t* row = B + cell_offset(0, rank);
    for (int half = 0; half < 2; ++half) {
      __m128i white, black;
      reach_sets4(row + half * 4 * kCellSize, white, black);
      white = _mm_and_si128(white, white_keep);
      black = _mm_and_si128(black, black_keep);
      const int shift = rank * 8 + half * 4;
      white_none |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(white, zero)))) << shift;
      black_none |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(black, zero)))) << shift;
    }
  }
  const uint64_t band = (~uint64_t{0} >> (8 * (7 - last_rank))) & (~uint64_t{0} << (8 * first_rank));
  return ReachMaps{~white_none & band, ~black_none & band};
}
