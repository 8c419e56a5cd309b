// Positions where the evaluation of a position and of its colour-flipped mirror may differ by
// design, because a rule sees piece numbers: promoted pieces (numbered in set-up order) and
// skewers of two pieces of one kind (counted when the piece behind has the higher number).
// Both predicates read the engine board.
#pragma once

#include "engine/board.h"
#include "engine/eval_colour.h"
#include "engine/ray_tables.h"

// More pieces of a kind than the initial set (promotions).
inline bool has_promoted_piece() {
  for (int colour = kWhite; colour <= kBlack; ++colour)
    if (count_bits(queens_of(colour)) > 1 || count_bits(rooks_of(colour)) > 2 ||
        count_bits(knights_of(colour)) > 2 || count_bits(bishops_of(colour)) > 2)
      return true;
  return false;
}

// Two pieces of one kind (not pawns) standing one behind the other on the line of an enemy slider
// that attacks the first: the threat analysis counts a skewer of equal pieces by their numbers.
inline bool has_equal_skewer() {
  for (int colour = kWhite; colour <= kBlack; ++colour)
    for (PieceSet s = sliders_of(1 - colour); s; s &= static_cast<PieceSet>(s - 1)) {
      const int sb = __builtin_ctz(s);
      const uint16_t from = cell_of_piece(1 - colour, sb);
      for (PieceSet p = static_cast<PieceSet>(minors_and_sliders_of(colour)); p;
           p &= static_cast<PieceSet>(p - 1)) {
        const uint16_t x = cell_of_piece(colour, __builtin_ctz(p));
        if (!(attackers_of(x, 1 - colour) & (1u << sb))) continue;
        const int step = line_step_cells(from, x);
        if (step == 0) continue;
        uint16_t t = cell_add(x, step * 16);
        while (on_board(t) && cell_empty(t)) t = cell_add(t, step * 16);
        if (on_board(t) && holds_colour(t, colour) && occupant_kind(t) == occupant_kind(x))
          return true;
      }
    }
  return false;
}

