// The cells a colour's pieces attack or x-ray, as 64-bit masks taken from the pieces instead of
// read from the cells' words: pawns from the pawn files, knights and the king from the leaper
// tables, sliders from the covers make keeps. Cumulated by value class (pawn, knight or bishop,
// rook, queen, king), so that "some piece of this class or a cheaper one reaches the cell" is one
// mask per class.
//
// Squares are a1 = 0 ... h8 = 63 (rank * 8 + file), as in ray_reach.h.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "engine/engine_data.h"
#include "engine/eval_colour.h"
#include "engine/ray_reach.h"

// The squares of each colour's pawns: the pawn files (byte f, bit r) turned into ranks (byte r,
// bit f) by an 8 x 8 bit transposition, both colours' side by side in one register.
struct PawnSquares {
  uint64_t of[2];
};
inline PawnSquares pawn_squares_of_files(__m128i x) {
  const auto swap = [&x](int shift, int64_t mask) {
    const __m128i t = _mm_and_si128(_mm_xor_si128(x, _mm_srli_epi64(x, shift)), _mm_set1_epi64x(mask));
    x = _mm_xor_si128(x, _mm_xor_si128(t, _mm_slli_epi64(t, shift)));
  };
  swap(7, 0x00AA00AA00AA00AAll);
  swap(14, 0x0000CCCC0000CCCCll);
  swap(28, 0x00000000F0F0F0F0ll);
  return {{static_cast<uint64_t>(_mm_cvtsi128_si64(x)),
           static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(x, x)))}};
}
inline __m128i pawn_files_both() {
  static_assert(sizeof(BoardState::pawn_files) == 16);
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(board_state().pawn_files));
}
inline PawnSquares pawn_squares_both() { return pawn_squares_of_files(pawn_files_both()); }

// Value classes: pawn, knight or bishop, rook, queen, king.
constexpr int kValueClasses = 5;

struct ClassReach {
  uint64_t upto[kValueClasses];  // cells reached by a piece of the class or a cheaper one
  uint64_t of_class[kValueClasses];  // cells reached by a piece of the class
  uint64_t twice;                // cells reached by two pieces or more
  uint64_t every;                // cells reached by any piece, kept or not (class_reach_by_number)
  int centre;                    // kept pieces 8-14 on the centre squares, by weight (by number)
};

// The cells the kept pawns of a colour capture on, towards the a-file and towards the h-file.
struct PawnCaptures {
  uint64_t left, right;
};
// `pawns`: the colour's pawn squares.
template <bool kAll>
inline PawnCaptures kept_pawn_captures(int colour, PieceSet keep, uint64_t pawns) {
  constexpr uint64_t kFileA = 0x0101010101010101ull, kFileH = 0x8080808080808080ull;
  if (!kAll)
    for (PieceSet s = static_cast<PieceSet>(board_state().kind_sets[kSetPawns + colour] & ~keep); s;
         s &= static_cast<PieceSet>(s - 1))
      pawns &= ~(uint64_t{1} << square_of_cell(cell_of_piece(colour, __builtin_ctz(s))));
  return {colour == kWhite ? (pawns & ~kFileA) << 7 : (pawns & ~kFileA) >> 9,
          colour == kWhite ? (pawns & ~kFileH) << 9 : (pawns & ~kFileH) >> 7};
}

// The pawn squares of both colours and the cells all their pawns capture on. They depend on
// the pawn files alone, and are kept by the files in a slot chosen by the pawn key (the slots
// start with no pawns, whose squares and captures are all empty).
struct PawnReach {
  PawnSquares squares;
  PawnCaptures captures[2];
  // By colour, both colours' capture cells side by side (that colour's in the low half): those
  // reached, and those reached from both sides.
  __m128i reached[2], twice[2];
};
inline PawnReach pawn_reach_of_files(__m128i files) {
  PawnReach r;
  r.squares = pawn_squares_of_files(files);
  for (int colour = kWhite; colour <= kBlack; ++colour)
    r.captures[colour] = kept_pawn_captures<true>(colour, 0xFFFF, r.squares.of[colour]);
  for (int colour = kWhite; colour <= kBlack; ++colour) {
    const PawnCaptures &own = r.captures[colour], &other = r.captures[1 - colour];
    const __m128i lefts = _mm_set_epi64x(static_cast<int64_t>(other.left), static_cast<int64_t>(own.left));
    const __m128i rights = _mm_set_epi64x(static_cast<int64_t>(other.right), static_cast<int64_t>(own.right));
    r.reached[colour] = _mm_or_si128(lefts, rights);
    r.twice[colour] = _mm_and_si128(lefts, rights);
  }
  return r;
}
struct alignas(16) PawnReachMemo {
  uint8_t files[16];
  PawnReach reach;
};
constexpr int kPawnReachSlots = 1024;
inline PawnReachMemo g_pawn_reach_memo[kPawnReachSlots]{};
// The slot refilled for new files, out of line so that the hit path keeps its registers.
[[gnu::noinline]] inline void pawn_reach_refill(PawnReachMemo& memo, __m128i files) {
  _mm_store_si128(reinterpret_cast<__m128i*>(memo.files), files);
  memo.reach = pawn_reach_of_files(files);
}
inline const PawnReach& pawn_reach_both() {
  PawnReachMemo& memo = g_pawn_reach_memo[board_state().pawn_key[0] & (kPawnReachSlots - 1)];
  const __m128i files = pawn_files_both();
  const __m128i kept = _mm_load_si128(reinterpret_cast<const __m128i*>(memo.files));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(files, kept)) != 0xFFFF) [[unlikely]]
    pawn_reach_refill(memo, files);
  return memo.reach;
}

// The cells the pieces of `keep` of a colour attack or x-ray (`pawns`: its pawn squares).
inline ClassReach class_reach(int colour, PieceSet keep, uint64_t pawns) {
  ClassReach r;
  const BoardState& S = board_state();
  const SliderCover* covers = slider_covers() + 16 * colour;
  const PawnCaptures p = kept_pawn_captures<false>(colour, keep, pawns);
  uint64_t reach = p.left | p.right, twice = p.left & p.right;
  r.upto[0] = r.of_class[0] = reach;
  uint64_t of_class = 0;
  const auto add = [&](uint64_t cells) {
    twice |= reach & cells;
    reach |= cells;
    of_class |= cells;
  };
  for (PieceSet s = static_cast<PieceSet>(S.kind_sets[kSetKnights + colour] & keep); s; s &= static_cast<PieceSet>(s - 1))
    add(kSquareTables.knight[square_of_cell(cell_of_piece(colour, __builtin_ctz(s)))]);
  const auto add_sliders = [&](PieceSet set) {
    for (PieceSet s = set; s; s &= static_cast<PieceSet>(s - 1)) {
      const SliderCover& c = covers[__builtin_ctz(s)];
      add(c.direct | c.xray);
    }
  };
  add_sliders(static_cast<PieceSet>(S.kind_sets[kSetBishops + colour] & keep));
  r.upto[1] = reach;
  r.of_class[1] = of_class;
  of_class = 0;
  add_sliders(static_cast<PieceSet>(S.kind_sets[kSetRooks + colour] & keep));
  r.upto[2] = reach;
  r.of_class[2] = of_class;
  of_class = 0;
  add_sliders(static_cast<PieceSet>(S.kind_sets[kSetQueens + colour] & keep));
  r.upto[3] = reach;
  r.of_class[3] = of_class;
  const uint16_t king = cell_of_piece(colour, 15);
  r.of_class[4] = king != 0 && (keep & kKingBit) ? kSquareTables.king[square_of_cell(king)] : 0;
  add(r.of_class[4]);
  r.upto[4] = reach;
  r.twice = twice;
  return r;
}

// The centre squares' weights for a colour's pieces: files c-f of the colour's fourth rank, then
// of its fifth (White's ranks 4 and 5, Black's 5 and 4).
constexpr int16_t kCentreWeights[8] = {7, 10, 10, 7, 21, 21, 21, 21};

namespace centre_masks_detail {
// By colour, the centre weight of a piece's cells from their squares 26-37 (c4 to f5; g4 to b5
// weigh nothing).
struct CentreWindowWeights {
  int8_t of[2][1 << 12];
};
constexpr CentreWindowWeights make_centre_window_weights() {
  CentreWindowWeights t{};
  for (int colour = kWhite; colour <= kBlack; ++colour) {
    int8_t bit[12] = {};
    for (int file = 0; file < 4; ++file) {
      bit[file] = static_cast<int8_t>(kCentreWeights[colour == kWhite ? file : 4 + file]);
      bit[8 + file] = static_cast<int8_t>(kCentreWeights[colour == kWhite ? 4 + file : file]);
    }
    for (int w = 1; w < (1 << 12); ++w)
      t.of[colour][w] = static_cast<int8_t>(t.of[colour][w & (w - 1)] + bit[__builtin_ctz(w)]);
  }
  return t;
}
inline constexpr CentreWindowWeights kCentreWindowWeights = make_centre_window_weights();
constexpr int centre_weight(int colour, uint64_t cells) {
  return kCentreWindowWeights.of[colour][(cells >> 26) & 0xFFF];
}

// The knight's and the king's squares by cell / 16 (0x80 + rank * 16 + file for a board cell),
// and by colour a knight's centre weight; entry 0, the cell of an absent piece, is empty.
struct LeapersByCell {
  uint64_t knight[256];
  uint64_t king[256];
  int8_t knight_centre[2][256];
};
constexpr LeapersByCell make_leapers_by_cell() {
  LeapersByCell t{};
  for (int s = 0; s < 64; ++s) {
    const int i = (kFirstCell >> 4) + (s >> 3) * 16 + (s & 7);
    t.knight[i] = kSquareTables.knight[s];
    t.king[i] = kSquareTables.king[s];
    for (int colour = kWhite; colour <= kBlack; ++colour)
      t.knight_centre[colour][i] = static_cast<int8_t>(centre_weight(colour, kSquareTables.knight[s]));
  }
  return t;
}
inline constexpr LeapersByCell kLeapersByCell = make_leapers_by_cell();
}  // namespace centre_masks_detail

// The classes 1-4 of class_reach from the cells of the pieces numbered by value (knights,
// bishops, rooks, the queen, the king), each added to `reach` and `twice` in turn. M: one
// colour's cells, or both colours' side by side in a vector.
template <class M>
[[gnu::always_inline]] inline void add_piece_classes(M& reach, M& twice, M n0, M n1, M b0, M b1, M r0, M r1, M q,
                                                     M k, M* upto, M* of_class) {
  const auto add = [&](M cells) {
    twice |= reach & cells;
    reach |= cells;
  };
  add(n0);
  add(n1);
  add(b0);
  add(b1);
  upto[1] = reach;
  of_class[1] = n0 | n1 | b0 | b1;
  add(r0);
  add(r1);
  upto[2] = reach;
  of_class[2] = r0 | r1;
  add(q);
  upto[3] = reach;
  of_class[3] = q;
  add(k);
  upto[4] = reach;
  of_class[4] = k;
}

// class_reach of a colour whose pieces are numbered by value (numbered_by_value): knights 8-9,
// bishops 10-11, rooks 12-13, the queen 14, each read by its number without a loop (an absent
// piece has cell 0 and an empty cover), a piece not in `keep` masked out. kAll: `keep` holds
// every piece; kPawns: every pawn. `pawns`: the colour's pawn squares, `all`: the cells all its
// pawns capture on.
template <bool kAll = false, bool kPawns = kAll>
[[gnu::always_inline]] inline ClassReach class_reach_by_number(int colour, uint64_t pawns, const PawnCaptures& all,
                                                               PieceSet keep = 0xFFFF) {
  using centre_masks_detail::kLeapersByCell;
  ClassReach r;
  const BoardState& S = board_state();
  const SliderCover* covers = slider_covers() + 16 * colour;
  const uint16_t* cells = S.piece_cells + 16 * colour;
  const PawnCaptures p = kPawns ? all : kept_pawn_captures<false>(colour, keep, pawns);
  uint64_t reach = p.left | p.right, twice = p.left & p.right;
  r.upto[0] = r.of_class[0] = reach;
  // All ones when piece b is kept.
  const auto in = [keep](int b) { return kAll ? ~uint64_t{0} : uint64_t{0} - ((keep >> b) & 1); };
  const auto cover = [&](int b) { return covers[b].direct | covers[b].xray; };
  const uint64_t n0_all = kLeapersByCell.knight[cells[8] >> 4], n1_all = kLeapersByCell.knight[cells[9] >> 4];
  const uint64_t b0_all = cover(10), b1_all = cover(11), r0_all = cover(12), r1_all = cover(13), q_all = cover(14);
  const uint64_t k_all = kLeapersByCell.king[cells[15] >> 4];
  const uint64_t n0 = n0_all & in(8), n1 = n1_all & in(9), b0 = b0_all & in(10), b1 = b1_all & in(11);
  const uint64_t r0 = r0_all & in(12), r1 = r1_all & in(13), q = q_all & in(14), k = k_all & in(15);
  add_piece_classes(reach, twice, n0, n1, b0, b1, r0, r1, q, k, r.upto, r.of_class);
  r.twice = twice;
  using centre_masks_detail::centre_weight;
  const auto knight_centre = [&](int b) {
    return kAll ? kLeapersByCell.knight_centre[colour][cells[b] >> 4]
                : kLeapersByCell.knight_centre[colour][cells[b] >> 4] & static_cast<int>(in(b));
  };
  r.centre = knight_centre(8) + knight_centre(9) + centre_weight(colour, b0) +
             centre_weight(colour, b1) + centre_weight(colour, r0) + centre_weight(colour, r1) +
             centre_weight(colour, q);
  if (kAll) {
    r.every = reach;
  } else {
    r.every = all.left | all.right | n0_all | n1_all | b0_all | b1_all | r0_all | r1_all | q_all | k_all;
  }
  return r;
}
template <bool kAll = false, bool kPawns = kAll>
[[gnu::always_inline]] inline ClassReach class_reach_by_number(int colour, uint64_t pawns, PieceSet keep = 0xFFFF) {
  return class_reach_by_number<kAll, kPawns>(colour, pawns, kept_pawn_captures<true>(colour, 0xFFFF, pawns), keep);
}

// kLeapersByCell by rows of 32 bytes, so that a cell (a board cell, or an absent piece's 0) is
// its row's byte offset halved: no shift before the reads.
struct alignas(32) LeaperRow {
  uint64_t knight, king;
  int8_t knight_centre[2];
  uint8_t file;         // the cell's file (0 for the cell 0)
  uint64_t square_bit;  // the cell's own square bit (0 for the cell 0)
};
static_assert(sizeof(LeaperRow) == 32);
struct LeaperRows {
  LeaperRow of[256];
};
constexpr LeaperRows make_leaper_rows() {
  using centre_masks_detail::kLeapersByCell;
  LeaperRows t{};
  for (int i = 0; i < 256; ++i)
    t.of[i] = {kLeapersByCell.knight[i], kLeapersByCell.king[i],
               {kLeapersByCell.knight_centre[kWhite][i], kLeapersByCell.knight_centre[kBlack][i]}, 0, 0};
  for (int s = 0; s < 64; ++s) {
    LeaperRow& row = t.of[(kFirstCell >> 4) + (s >> 3) * 16 + (s & 7)];
    row.square_bit = uint64_t{1} << s;
    row.file = static_cast<uint8_t>(s & 7);
  }
  return t;
}
inline constexpr LeaperRows kLeaperRows = make_leaper_rows();
// The row of a cell: cell / 16 for a board cell (whose low four bits are clear) and for 0.
inline const LeaperRow& leaper_row(uint16_t cell) {
  return *reinterpret_cast<const LeaperRow*>(reinterpret_cast<const uint8_t*>(kLeaperRows.of) + 2 * unsigned{cell});
}
