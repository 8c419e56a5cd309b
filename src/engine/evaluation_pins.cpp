// Pins against the king and their penalty.
#include <array>

#include "engine/evaluation.h"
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

// Coarse value of a set without the king.
int defenders_value(int colour, PieceSet s) { return coarse_sum(colour, s & ~kKingBit); }
}  // namespace

template <class C>
void find_pins() {
  constexpr int us = C::us, them = C::them;
  const uint16_t king = king_cell(us);
  PieceSet pinned = 0, pinners = 0, partial = 0;
  if (king != 0) {
    const PieceSet sliders = static_cast<PieceSet>(sliders_of(them) & ~attackers_of(king, them));
    // Cells are multiples of 16: line_step_cells' index of the difference is the slider's cell
    // over 16 on a base of the king's.
    const int base = 119 - (king >> 4);
    const auto try_slider = [&](int b) {
      const uint16_t s = cell_of_piece(them, b);
      // One lookup tells both whether s shares a line with the king and whether the slider
      // moves along it.
      const int difference = base + (s >> 4);
      if (!(cell_piece(s) & kLineMaskByDifference[difference])) return;
      const int step = kLineStepByDifference[difference];
      uint16_t t = cell_add(king, step * 16);
      while (t != s && cell_empty(t)) t = cell_add(t, step * 16);
      if (t == s || !holds_colour(t, us)) return;
      if (attackers_of(t, them) & set_bit_of_number(b)) {
        pinned |= cell_piece_bit(t);
        pinners |= set_bit_of_number(b);
        // A slider pinned along its own kind of line keeps the moves along the pin line.
        if (cell_piece(t) & kLineMaskByStep[step + 17]) partial |= cell_piece_bit(t);
      }
    };
    // The sliders' own numbers (bishops 10-11, rooks 12-13, queen 14) one by one: a walk of
    // fixed length, whose tests follow the pieces on the board rather than how many remain.
    // Promoted sliders after them.
#pragma GCC unroll 5
    for (int b = 10; b <= 14; ++b)
      if (sliders & (1u << b)) try_slider(b);
    for (PieceSet rest = static_cast<PieceSet>(sliders & ~0x7C00); rest;
         rest &= static_cast<PieceSet>(rest - 1))
      try_slider(__builtin_ctz(rest));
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
