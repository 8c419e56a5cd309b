// The colour traits of the evaluation. Every evaluation routine is written once, for the side
// `C` (a WhiteSide or BlackSide), and instantiated for both: the Black form is the White one with
// rank steps negated, the relative ranks counted from the other end and the two colours' attack
// words, piece sets and piece numbers exchanged. Files are not mirrored.
//
// Also the small board queries the terms share (pieces by kind and colour, pawns on cells,
// attackers counted by kind) and the constants of the two parameter sets.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/delta_tables.h"
#include "engine/engine_data.h"
#include "system/build_config.h"

struct WhiteSide;
struct BlackSide;

struct WhiteSide {
  using Other = BlackSide;
  static constexpr int us = kWhite;
  static constexpr int them = kBlack;
  static constexpr int up = 0x100;          // one rank forward, in bytes
  static constexpr int number_base = 0;     // piece numbers of the side: 0-15
  static constexpr uint16_t colour_bit = 0;  // the PieceCode colour bit
  // The relative rank (0 = own first rank) of an absolute rank 0-7, and back.
  static constexpr int rel_rank(int rank) { return rank; }
  static constexpr int abs_rank(int rel) { return rel; }
};

struct BlackSide {
  using Other = WhiteSide;
  static constexpr int us = kBlack;
  static constexpr int them = kWhite;
  static constexpr int up = -0x100;
  static constexpr int number_base = 16;
  static constexpr uint16_t colour_bit = kPcBlack;
  static constexpr int rel_rank(int rank) { return 7 - rank; }
  static constexpr int abs_rank(int rel) { return 7 - rel; }
};

// ---------------------------------------------------------------- constants by parameter set
// A score constant of the first parameter set and its value in the second. Where the second
// value is not given it is 7/6 of the first, rounded to nearest (halves away from zero).
constexpr int seven_sixths(int v) { return v >= 0 ? (v * 14 + 6) / 12 : -((-v * 14 + 6) / 12); }
constexpr int by_set(int first) { return kBuild.param_set == 2 ? seven_sixths(first) : first; }
constexpr int by_set(int first, int second) { return kBuild.param_set == 2 ? second : first; }

// ---------------------------------------------------------------- cells
inline uint16_t cell_add(uint16_t cell, int bytes) { return static_cast<uint16_t>(cell + bytes); }
inline bool on_board(uint16_t cell) { return !cell_off_board(cell); }
// Cell of a relative rank (0-7) and file for the side.
template <class C>
inline uint16_t rel_cell(int file, int rel) {
  return cell_offset(file, C::abs_rank(rel));
}
template <class C>
inline int rel_rank_of(uint16_t cell) {
  return C::rel_rank(cell_rank(cell));
}
// Relative-rank tests on a board cell's bits, the rank not worked out: on C's relative rank
// `rel`, and on it or beyond it (towards the other side).
template <class C>
constexpr bool on_rel_rank(uint16_t cell, int rel) {
  return (cell & 0xF00) == (cell_offset(0, C::abs_rank(rel)) & 0xF00);
}
template <class C>
constexpr bool at_or_beyond_rel_rank(uint16_t cell, int rel) {
  return C::us == kWhite ? cell >= cell_offset(0, C::abs_rank(rel)) : cell <= cell_offset(7, C::abs_rank(rel));
}
template <class C>
constexpr bool rel_rank_tests_hold() {
  for (int square = 0; square < 64; ++square) {
    const uint16_t cell = cell_offset(square & 7, square >> 3);
    for (int rel = 0; rel < 8; ++rel)
      if (on_rel_rank<C>(cell, rel) != (C::rel_rank(cell_rank(cell)) == rel) ||
          at_or_beyond_rel_rank<C>(cell, rel) != (C::rel_rank(cell_rank(cell)) >= rel))
        return false;
  }
  return true;
}
static_assert(rel_rank_tests_hold<WhiteSide>() && rel_rank_tests_hold<BlackSide>());
inline int king_distance(uint16_t a, uint16_t b) { return delta_entry(a, b).king_distance; }
inline int file_distance(uint16_t a, uint16_t b) { return std::abs(cell_file(a) - cell_file(b)); }
// Distance of a cell to the nearest edge of the board (file or rank).
inline int edge_distance(uint16_t cell) {
  int f = cell_file(cell), r = cell_rank(cell);
  int d = f < 7 - f ? f : 7 - f;
  int e = r < 7 - r ? r : 7 - r;
  return d < e ? d : e;
}
// Square colour: 0 dark (a1), 1 light.
constexpr int square_colour(uint16_t cell) { return (cell_file(cell) + cell_rank(cell)) & 1; }

// ---------------------------------------------------------------- pieces
inline BoardState& bs() { return board_state(); }
inline PieceSet kind_set(int slot, int colour) { return bs().kind_sets[slot + colour]; }
inline PieceSet pawns_of(int colour) { return kind_set(kSetPawns, colour); }
inline PieceSet knights_of(int colour) { return kind_set(kSetKnights, colour); }
inline PieceSet bishops_of(int colour) { return kind_set(kSetBishops, colour); }
inline PieceSet rooks_of(int colour) { return kind_set(kSetRooks, colour); }
inline PieceSet queens_of(int colour) { return kind_set(kSetQueens, colour); }
inline PieceSet sliders_of(int colour) { return kind_set(kSetSliders, colour); }
inline PieceSet minors_and_sliders_of(int colour) {
  return static_cast<PieceSet>(knights_of(colour) | sliders_of(colour));
}
constexpr PieceSet kKingBit = 0x8000;

// The cell of piece (bit index b) of a colour; 0 when the piece is not on the board (the
// piece_cells copy of piece_squares, kept with it, holds exactly that).
inline uint16_t cell_of_piece(int colour, int b) { return bs().piece_cells[b + 16 * colour]; }
inline uint16_t king_cell(int colour) { return cell_of_piece(colour, 15); }
// The kind (kPawn..kKing) of a PieceIndex 0-11.
constexpr int kind_of_index(int index) { return index >= 6 ? index - 6 : index; }
// The kind (kPawn..kKing) of piece bit b of a colour, -1 when absent.
inline int kind_of_piece(int colour, int b) {
  int8_t k = bs().piece_kind[b + 16 * colour];
  return k < 0 ? -1 : kind_of_index(k);
}
// The lowest piece of a set (its cheapest, by numbering): bit index, or -1.
inline int lowest_bit(PieceSet s) { return s ? __builtin_ctz(s) : -1; }

// Occupant tests.
inline bool cell_empty(uint16_t cell) { return cell_piece(cell) == 0; }
inline bool holds_colour(uint16_t cell, int colour) {
  const uint16_t code = cell_piece(cell);
  // A piece word without the border bit; Black's has the colour bit.
  if (colour == kBlack) return (code & (kBorderCode | kPcBlack)) == kPcBlack;
  return code != 0 && (code & (kBorderCode | kPcBlack)) == 0;
}
inline bool holds_pawn(uint16_t cell, int colour) {
  return (cell_piece(cell) & (kBorderCode | kPcPawn | kPcBlack)) ==
         (kPcPawn | (colour == kBlack ? kPcBlack : 0));
}
// Kind (kPawn..kKing) of the occupant, -1 for empty or border.
inline int occupant_kind(uint16_t cell) {
  uint16_t code = cell_piece(cell);
  if (code == 0 || (code & kBorderCode)) return -1;
  return kind_of_index(bs().piece_kind[piece_number_of(code)]);
}
inline bool holds_kind(uint16_t cell, int colour, int kind) {
  return holds_colour(cell, colour) && occupant_kind(cell) == kind;
}

// Attack words of a cell for a colour.
inline PieceSet attackers_of(uint16_t cell, int colour) { return cell_attackers(cell, colour); }
inline PieceSet xrays_of(uint16_t cell, int colour) { return cell_xray(cell, colour); }
inline PieceSet attackers_and_xrays(uint16_t cell, int colour) {
  return static_cast<PieceSet>(cell_attackers(cell, colour) | cell_xray(cell, colour));
}
// Pawns of a colour attacking a cell.
inline PieceSet pawn_attackers(uint16_t cell, int colour) {
  return static_cast<PieceSet>(cell_attackers(cell, colour) & pawns_of(colour));
}
// The same words read through the area's address, the cell a full-width offset: for a board
// cell, a border cell near one or 0, whose words lie far below 0x10000, so the sum needs no
// 16-bit wrap.
inline PieceSet attackers_at(uint16_t cell, int colour) { return read_u16(board_base() + cell + attackers_word(colour)); }
inline PieceSet xrays_at(uint16_t cell, int colour) { return read_u16(board_base() + cell + xray_word(colour)); }
inline PieceSet piece_bit_at(uint16_t cell) { return read_u16(board_base() + cell + kCellPieceBit); }
inline PieceSet pawn_attackers_at(uint16_t cell, int colour) {
  return static_cast<PieceSet>(attackers_at(cell, colour) & pawns_of(colour));
}
// And at a cell's words (board_base() + such a cell).
inline PieceSet pawn_attackers_at(const uint8_t* words, int colour) {
  return static_cast<PieceSet>(read_u16(words + attackers_word(colour)) & pawns_of(colour));
}
inline bool holds_pawn_at(const uint8_t* words, int colour) {
  return (read_u16(words + kCellPiece) & (kBorderCode | kPcPawn | kPcBlack)) ==
         (kPcPawn | (colour == kBlack ? kPcBlack : 0));
}
// cell_of_piece and the coarse value of piece b by the colour's row: the row's offset folds into
// the address.
inline uint16_t cell_of_bit(int colour, int b) { return (board_state().piece_cells + 16 * colour)[b]; }
inline int value_of_bit(int colour, int b) { return (board_state().piece_coarse_values + 16 * colour)[b]; }
// Sum of the coarse values of a colour's pieces in a set.
inline int coarse_sum(int colour, PieceSet s) {
  int sum = 0;
  while (s) {
    int b = __builtin_ctz(s);
    s &= static_cast<PieceSet>(s - 1);
    sum += bs().piece_coarse_values[b + 16 * colour];
  }
  return sum;
}
// Coarse value of a colour's piece b.
inline int coarse_of(int colour, int b) { return bs().piece_coarse_values[b + 16 * colour]; }
// The cheapest piece of a set by coarse value (ties: lowest number), -1 when empty.
inline int cheapest_piece(int colour, PieceSet s) {
  if (s != 0 && (s & (s - 1)) == 0) return __builtin_ctz(s);  // a single piece
  int best = -1, value = 0x7FFF;
  while (s) {
    int b = __builtin_ctz(s);
    s &= static_cast<PieceSet>(s - 1);
    int v = coarse_of(colour, b);
    if (v < value) {
      value = v;
      best = b;
    }
  }
  return best;
}

// Whether each piece of a colour has the kind its number starts with (pawns 0-7, knights 8-9,
// bishops 10-11, rooks 12-13, the queen 14): no promoted piece and no extra piece of a set-up.
// Then coarse values rise with the numbers, and a set's lowest number is its cheapest piece.
inline bool numbered_by_value(int colour) {
  return ((pawns_of(colour) & ~0x00FFu) | (knights_of(colour) & ~0x0300u) |
          (bishops_of(colour) & ~0x0C00u) | (rooks_of(colour) & ~0x3000u) |
          (queens_of(colour) & ~0x4000u)) == 0;
}
// numbered_by_value of both colours, from their kind sets at once: bit 0 White's, bit 1 Black's.
inline unsigned numbered_by_value_both() {
  const uint16_t* sets = board_state().kind_sets;
  static_assert(kSetQueens == 0 && kSetRooks == 2 && kSetBishops == 4 && kSetKnights == 6 && kSetPawns == 8);
  // Each set of both colours less the numbers its kind starts with: queens, rooks, bishops and
  // knights in one load, then the pawns.
  const __m128i others = _mm_setr_epi16(~0x4000, ~0x4000, ~0x3000, ~0x3000, ~0x0C00, ~0x0C00, ~0x0300, ~0x0300);
  __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sets)), others);
  uint32_t pawns;
  std::memcpy(&pawns, sets + kSetPawns, sizeof pawns);
  v = _mm_or_si128(v, _mm_cvtsi32_si128(static_cast<int>(pawns & 0xFF00FF00u)));
  // White's sets in the even words, Black's in the odd ones: folded into words 0 and 1.
  v = _mm_or_si128(v, _mm_srli_si128(v, 8));
  v = _mm_or_si128(v, _mm_srli_si128(v, 4));
  const unsigned empty = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())));
  return ((empty & 0x3) == 0x3 ? 1u : 0u) | ((empty & 0xC) == 0xC ? 2u : 0u);
}
// cheapest_piece, by the lowest number when `by_number` (numbered_by_value of the colour).
inline int cheapest_piece(int colour, PieceSet s, bool by_number) {
  if (by_number) return lowest_bit(s);
  return cheapest_piece(colour, s);
}

// Files of a colour's pawns: the pawn_files byte of a file (bit r for a pawn on rank r).
inline uint8_t pawn_file_byte(int colour, int file) { return bs().pawn_files[colour][file]; }
inline bool file_has_pawn(int colour, int file) {
  return file >= 0 && file < 8 && pawn_file_byte(colour, file) != 0;
}
inline int count_pawn_files(int colour) {
  int n = 0;
  for (int f = 0; f < 8; ++f) n += pawn_file_byte(colour, f) != 0;
  return n;
}
// Arithmetic halving and shifts of signed values (rounding towards minus infinity).
constexpr int asr(int v, int n) { return v >> n; }
