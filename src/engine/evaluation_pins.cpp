// Pins against the king and their penalty.
#include <emmintrin.h>

#include <array>
#include <cstddef>

#include "engine/evaluation.h"
#include "engine/ray_reach.h"
#include "engine/ray_tables.h"
#include "engine/tactical_tests.h"

namespace {
constexpr int kPinUndefended = by_set(385, 449);
constexpr int kPinBase = by_set(43);
constexpr int kPinBaseLate = by_set(86);
constexpr int kPinPawnDefended = by_set(43);
constexpr int kPinNotPawnDefended = by_set(86);
constexpr int kPinPiece = by_set(91);
constexpr int kPinPieceLate = by_set(182);

// The piece-code bits of the sliders that move along the line from one cell to another, by the
// cells' difference as kLineStepByDifference indexes it; 0 for cells on no common line.
constexpr std::array<uint16_t, 239> kLineMaskByDifference = [] {
  std::array<uint16_t, 239> t{};
  for (int i = 0; i < 239; ++i) {
    const int step = kLineStepByDifference[i];
    t[i] = step != 0 ? kLineMaskByStep[step + 17] : uint16_t{0};
  }
  return t;
}();

// By a cell's index on the board (cell - kFirstCell over 16: rank * 16 + file), the words a
// piece's cell is compared with: the cell's rank, its file moved under the rank, their
// difference and their sum, each in all eight lanes.
struct alignas(16) LineWords {
  int16_t rank[8], file[8], difference[8], sum[8];
};
constexpr std::array<LineWords, 0x78> kLineWords = [] {
  std::array<LineWords, 0x78> t{};
  for (int square = 0; square < 64; ++square)
    for (int i = 0; i < 8; ++i) {
      const int rank = (square >> 3) << 8, file = (square & 7) << 8;
      LineWords& w = t[board_index_of_square(square)];
      w.rank[i] = static_cast<int16_t>(rank);
      w.file[i] = static_cast<int16_t>(file);
      w.difference[i] = static_cast<int16_t>(rank - file);
      w.sum[i] = static_cast<int16_t>(rank + file);
    }
  return t;
}();
// The table agrees with the words worked out from the cells.
constexpr bool line_words_match_cells() {
  for (int square = 0; square < 64; ++square) {
    const int cell = kCellsOfSquares[square];
    const LineWords& w = kLineWords[board_index(cell)];
    if (w.rank[7] != (cell & 0x700) || w.file[7] != (cell & 0x70) << 4 ||
        w.difference[0] != w.rank[0] - w.file[0] || w.sum[0] != w.rank[0] + w.file[0])
      return false;
  }
  return true;
}
static_assert(line_words_match_cells());

// Of a colour's pieces 8-15 (its pieces but the pawns), those that stand on a rank or file with
// a cell (bits 0-7) and those on a diagonal with it (bits 8-15), from their eight cells at once
// (absent pieces, at cell 0, are caught by no kind set). A cell's rank is its bits 8-10, its
// file bits 4-6: the file is moved under the rank so that the diagonals' differences and sums
// are single words.
inline unsigned pieces_on_lines(int colour, uint16_t cell) {
  // The cell is a board cell, a multiple of 16: its row is at byte (cell - kFirstCell) * 4 of
  // the table, reached without board_index's shift and mask.
  static_assert(sizeof(LineWords) == 64);
  const LineWords& own = *reinterpret_cast<const LineWords*>(
      reinterpret_cast<const char*>(kLineWords.data()) +
      (std::size_t{cell} * 4 - std::size_t{kFirstCell} * 4));
  const auto words = [](const int16_t* w) { return _mm_load_si128(reinterpret_cast<const __m128i*>(w)); };
  const __m128i c =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bs().piece_cells + 16 * colour + 8));
  const __m128i rank = _mm_and_si128(c, _mm_set1_epi16(0x700));
  const __m128i file = _mm_slli_epi16(_mm_and_si128(c, _mm_set1_epi16(0x70)), 4);
  const __m128i straight = _mm_or_si128(_mm_cmpeq_epi16(rank, words(own.rank)),
                                        _mm_cmpeq_epi16(file, words(own.file)));
  const __m128i diagonal =
      _mm_or_si128(_mm_cmpeq_epi16(_mm_sub_epi16(rank, file), words(own.difference)),
                   _mm_cmpeq_epi16(_mm_add_epi16(rank, file), words(own.sum)));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(straight, diagonal)));
}

// One bit set, told by one comparison: the bits up to the lowest set one exceed those below it
// only for a power of two (for 0 both are all ones).
constexpr bool single_bit(uint64_t pieces) { return (pieces ^ (pieces - 1)) > pieces - 1; }
static_assert([] {
  constexpr uint64_t cases[] = {0, 1, 2, 3, 6, 8, uint64_t{1} << 63, (uint64_t{1} << 63) | 1, ~uint64_t{0}};
  for (uint64_t c : cases)
    if (single_bit(c) != (c != 0 && (c & (c - 1)) == 0)) return false;
  return true;
}());

// The pins by the enemy sliders of `candidates`, each on a line with C's king: a slider pins
// when it moves along the line and one piece of C's alone stands between. Out of line: most
// positions have no such slider.
template <class C>
[[gnu::noinline]] void pins_by_sliders(uint16_t king, PieceSet candidates) {
  constexpr int us = C::us, them = C::them;
  PieceSet pinned = 0, pinners = 0, partial = 0;
  // Cells are multiples of 16: line_step_cells' index of the difference is the slider's cell
  // over 16 on a base of the king's.
  const int base = 119 - (king >> 4);
  const uint64_t* const between = kBetweenMasks.mask[square_of_cell(king)];
  const uint64_t occupancy = board_state().occupancy;
  for (PieceSet rest = candidates; rest; rest &= static_cast<PieceSet>(rest - 1)) {
    const int b = __builtin_ctz(rest);
    const uint16_t s = cell_of_piece(them, b);
    const uint16_t line_kind = kLineMaskByDifference[base + (s >> 4)];
    if (!(cell_piece(s) & line_kind)) continue;
    // The slider's ray stops at the first piece: it attacks the piece nearest the king exactly
    // when that piece is the only one between them.
    const uint64_t pieces = between[square_of_cell(s)] & occupancy;
    if (!single_bit(pieces)) continue;
    const uint16_t t =
        static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(__builtin_ctzll(pieces))));
    if (!holds_colour(t, us)) continue;
    pinned |= cell_piece_bit(t);
    pinners |= set_bit_of_number(b);
    // A slider pinned along its own kind of line keeps the moves along the pin line.
    if (cell_piece(t) & line_kind) partial |= cell_piece_bit(t);
  }
  set_pins(us, pinned, pinners, partial);
  if (pinned) eval_state.pins_found = true;
}

// pins_by_sliders for a single candidate, slider number b: the common case, without the loop's
// registers. In line in find_pins: its path without a candidate still saves none.
template <class C>
[[gnu::always_inline]] inline void pin_by_slider(uint16_t king, int b) {
  constexpr int us = C::us, them = C::them;
  const uint16_t s = cell_of_piece(them, b);
  // Both are board cells, multiples of 16: the difference over 16 is that of the cells over 16.
  const uint16_t line_kind =
      kLineMaskByDifference[119 + ((static_cast<std::ptrdiff_t>(s) - std::ptrdiff_t{king}) >> 4)];
  PieceSet pinned = 0, pinner = 0, partial = 0;
  if (cell_piece(s) & line_kind) {
    const uint64_t pieces =
        kBetweenMasks.mask[board_cell_square(king)][board_cell_square(s)] & board_state().occupancy;
    if (single_bit(pieces)) {
      const uint16_t t =
          static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(__builtin_ctzll(pieces))));
      if (holds_colour(t, us)) {
        pinned = read_u16(board_base() + unsigned{t} + kCellPieceBit);
        pinner = set_bit_of_number(b);
        if (cell_piece(t) & line_kind) partial = pinned;
      }
    }
  }
  set_pins(us, pinned, pinner, partial);
  if (pinned) eval_state.pins_found = true;
}

// Coarse value of a set without the king.
int defenders_value(int colour, PieceSet s) { return coarse_sum(colour, s & ~kKingBit); }
}  // namespace

namespace {
// find_pins; `KingSafe` when no enemy piece attacks the king, so that none is to be left out.
template <class C, bool KingSafe>
[[gnu::always_inline]] inline void find_pins_of() {
  constexpr int us = C::us, them = C::them;
  const uint16_t king = king_cell(us);
  if (king != 0) {
    // The sliders on a line with the king that do not attack it: the pieces 8-15 whose kind
    // moves along their line, and promoted ones, tested in full.
    const unsigned lines = pieces_on_lines(them, king);
    const PieceSet queens = queens_of(them);
    const PieceSet on_lines = static_cast<PieceSet>(
        ((lines << 8) & (rooks_of(them) | queens)) | (lines & (bishops_of(them) | queens)) |
        0x00FF);
    // The king's attackers read with its cell a full-width offset.
    const PieceSet attacking =
        KingSafe ? PieceSet{0} : read_u16(board_base() + unsigned{king} + attackers_word(them));
    const PieceSet candidates = static_cast<PieceSet>(on_lines & sliders_of(them) & ~attacking);
    if (candidates) {
      // Mostly one.
      if (!(candidates & (candidates - 1))) return pin_by_slider<C>(king, __builtin_ctz(candidates));
      return pins_by_sliders<C>(king, candidates);
    }
  }
  set_pins(us, 0, 0, 0);
}
}  // namespace

template <class C>
void find_pins() {
  find_pins_of<C, false>();
}

template <class C>
void find_pins_king_safe() {
  find_pins_of<C, true>();
}

namespace {
// The penalty once C has a pinned piece. Out of line: most positions have none, and their path
// then needs no saved registers.
template <class C>
[[gnu::noinline]] int pinned_pieces_penalty(PieceSet pinned) {
  constexpr int us = C::us, them = C::them;
  const PieceSet pinners = pinners_against(us);
  const bool opening = !(board_state().phase_flags & 0x01);
  // The piece penalty is halved when the enemy queen is one of the pinners.
  const bool halve = (pinners & queens_of(them)) != 0;
  int piece_penalty = opening ? kPinPiece : kPinPieceLate;
  if (halve) piece_penalty /= 2;
  int r = 0;

  for (PieceSet rest = pinned; rest; rest &= static_cast<PieceSet>(rest - 1)) {
    const int b = __builtin_ctz(rest);
    // The piece's cell, a board cell, as a full-width offset.
    const uint8_t* const x = board_base() + unsigned{cell_of_piece(us, b)};
    const PieceSet defenders = static_cast<PieceSet>(read_u16(x + attackers_word(us)) & ~pinned);
    if (defenders == 0) {
      r -= kPinUndefended;
      continue;
    }
    r -= opening ? kPinBase : kPinBaseLate;
    const bool pawn_defended = (defenders & pawns_of(us)) != 0;
    if (!(defenders & kKingBit)) r -= pawn_defended ? kPinPawnDefended : kPinNotPawnDefended;
    if (kind_of_piece(us, b) != kPawn && !pawn_defended) r -= piece_penalty;
    const PieceSet attackers =
        static_cast<PieceSet>(read_u16(x + attackers_word(them)) & ~pinned_of(them));
    if (defenders_value(us, defenders) < defenders_value(them, attackers)) r -= kPinUndefended;
  }

  for (PieceSet rest = pinners; rest; rest &= static_cast<PieceSet>(rest - 1)) {
    const int b = __builtin_ctz(rest);
    const uint8_t* const y = board_base() + unsigned{cell_of_piece(them, b)};
    const PieceSet defenders =
        static_cast<PieceSet>(read_u16(y + attackers_word(them)) & ~pinned_of(them));
    if (defenders == 0) {
      r += kPinUndefended;
      continue;
    }
    r += opening ? kPinBase : kPinBaseLate;
    if (!(defenders & pawns_of(them))) r += piece_penalty;
    const PieceSet attackers = static_cast<PieceSet>(read_u16(y + attackers_word(us)) & ~pinned);
    if (defenders_value(them, defenders) < defenders_value(us, attackers)) r += kPinUndefended;
  }
  return r;
}
}  // namespace

template <class C>
int pin_penalty() {
  const PieceSet pinned = pinned_of(C::us);
  if (pinned == 0) return 0;
  return pinned_pieces_penalty<C>(pinned);
}

template void find_pins<WhiteSide>();
template void find_pins<BlackSide>();
template void find_pins_king_safe<WhiteSide>();
template void find_pins_king_safe<BlackSide>();
template int pin_penalty<WhiteSide>();
template int pin_penalty<BlackSide>();
