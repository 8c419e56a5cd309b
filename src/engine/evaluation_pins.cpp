// Pins against the king and their penalty.
#include <emmintrin.h>

#include <array>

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

// The pieces of a colour that stand on a rank or file with a cell, and those on a diagonal with
// it, from the sixteen piece cells at once (absent pieces, at cell 0, are caught by no kind
// set). A cell's rank is its bits 8-10, its file bits 4-6: the file is moved under the rank so
// that the diagonals' differences and sums are single words.
struct LineSets {
  PieceSet straight, diagonal;
};
inline LineSets pieces_on_lines(int colour, uint16_t cell) {
  const __m128i ranks = _mm_set1_epi16(0x700), files = _mm_set1_epi16(0x70);
  const auto rank_of = [&](__m128i c) { return _mm_and_si128(c, ranks); };
  const auto file_of = [&](__m128i c) { return _mm_slli_epi16(_mm_and_si128(c, files), 4); };
  const __m128i own = _mm_set1_epi16(static_cast<int16_t>(cell));
  const __m128i own_rank = rank_of(own), own_file = file_of(own);
  const __m128i own_difference = _mm_sub_epi16(own_rank, own_file);
  const __m128i own_sum = _mm_add_epi16(own_rank, own_file);
  const auto half = [&](const uint16_t* cells, __m128i& straight, __m128i& diagonal) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
    const __m128i rank = rank_of(c), file = file_of(c);
    straight = _mm_or_si128(_mm_cmpeq_epi16(rank, own_rank), _mm_cmpeq_epi16(file, own_file));
    diagonal = _mm_or_si128(_mm_cmpeq_epi16(_mm_sub_epi16(rank, file), own_difference),
                            _mm_cmpeq_epi16(_mm_add_epi16(rank, file), own_sum));
  };
  const uint16_t* const cells = bs().piece_cells + 16 * colour;
  __m128i straight_low, diagonal_low, straight_high, diagonal_high;
  half(cells, straight_low, diagonal_low);
  half(cells + 8, straight_high, diagonal_high);
  return LineSets{
      static_cast<PieceSet>(_mm_movemask_epi8(_mm_packs_epi16(straight_low, straight_high))),
      static_cast<PieceSet>(_mm_movemask_epi8(_mm_packs_epi16(diagonal_low, diagonal_high)))};
}

// Coarse value of a set without the king.
int defenders_value(int colour, PieceSet s) { return coarse_sum(colour, s & ~kKingBit); }
}  // namespace

template <class C>
void find_pins() {
  constexpr int us = C::us, them = C::them;
  const uint16_t king = king_cell(us);
  PieceSet pinned = 0, pinners = 0, partial = 0;
  if (king != 0) {
    // The sliders that move along a line they share with the king and do not attack it.
    const LineSets lines = pieces_on_lines(them, king);
    const PieceSet queens = queens_of(them);
    const PieceSet straight =
        static_cast<PieceSet>(lines.straight & (rooks_of(them) | queens));
    const PieceSet diagonal =
        static_cast<PieceSet>(lines.diagonal & (bishops_of(them) | queens));
    const PieceSet sliders = static_cast<PieceSet>((straight | diagonal) & sliders_of(them) &
                                                   ~attackers_of(king, them));
    if (sliders) {
      const uint64_t* const between = kBetweenMasks.mask[square_of_cell(king)];
      const uint64_t occupancy = board_state().occupancy;
      for (PieceSet rest = sliders; rest; rest &= static_cast<PieceSet>(rest - 1)) {
        const int b = __builtin_ctz(rest);
        // The slider's ray stops at the first piece: it attacks the piece nearest the king
        // exactly when that piece is the only one between them.
        const uint64_t pieces = between[square_of_cell(cell_of_piece(them, b))] & occupancy;
        if (pieces == 0 || (pieces & (pieces - 1))) continue;
        const uint16_t t =
            static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(__builtin_ctzll(pieces))));
        if (!holds_colour(t, us)) continue;
        pinned |= cell_piece_bit(t);
        pinners |= set_bit_of_number(b);
        // A slider pinned along its own kind of line keeps the moves along the pin line.
        const uint16_t line_kind = (straight >> b) & 1 ? kPcStraight : kPcDiagonal;
        if (cell_piece(t) & line_kind) partial |= cell_piece_bit(t);
      }
    }
  }
  set_pins(us, pinned, pinners, partial);
  if (pinned) eval_state.pins_found = true;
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
    const uint16_t x = cell_of_piece(us, b);
    const PieceSet defenders = static_cast<PieceSet>(attackers_of(x, us) & ~pinned);
    if (defenders == 0) {
      r -= kPinUndefended;
      continue;
    }
    r -= opening ? kPinBase : kPinBaseLate;
    const bool pawn_defended = (defenders & pawns_of(us)) != 0;
    if (!(defenders & kKingBit)) r -= pawn_defended ? kPinPawnDefended : kPinNotPawnDefended;
    if (kind_of_piece(us, b) != kPawn && !pawn_defended) r -= piece_penalty;
    const PieceSet attackers = static_cast<PieceSet>(attackers_of(x, them) & ~pinned_of(them));
    if (defenders_value(us, defenders) < defenders_value(them, attackers)) r -= kPinUndefended;
  }

  for (PieceSet rest = pinners; rest; rest &= static_cast<PieceSet>(rest - 1)) {
    const int b = __builtin_ctz(rest);
    const uint16_t y = cell_of_piece(them, b);
    const PieceSet defenders = static_cast<PieceSet>(attackers_of(y, them) & ~pinned_of(them));
    if (defenders == 0) {
      r += kPinUndefended;
      continue;
    }
    r += opening ? kPinBase : kPinBaseLate;
    if (!(defenders & pawns_of(them))) r += piece_penalty;
    const PieceSet attackers = static_cast<PieceSet>(attackers_of(y, us) & ~pinned);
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
template int pin_penalty<WhiteSide>();
template int pin_penalty<BlackSide>();
