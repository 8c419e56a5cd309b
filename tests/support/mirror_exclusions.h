// Positions where the evaluation of a position and of its colour-flipped mirror may differ by
// design: a rule treats the colours differently (the blocked-pawn rule, the ranks of the
// support-passed-pawns term), or sees piece numbers (promoted pieces, numbered in set-up order;
// skewers of two pieces of one kind, counted when the piece behind has the higher number).
// The predicates read the engine board.
#pragma once

#include "engine/attack_sets.h"
#include "engine/board.h"
#include "engine/delta_tables.h"
#include "engine/eval_colour.h"
#include "engine/ray_tables.h"

// A pawn with an enemy pawn directly on its stop cell: the blocked-pawn rule of the pawn
// structure scores a White front pawn there (-50 up to its third rank, +50 from its fifth), a
// Black one never.
inline bool has_blocked_pawn() {
  for (int colour = kWhite; colour <= kBlack; ++colour)
    for (PieceSet s = pawns_of(colour); s; s &= static_cast<PieceSet>(s - 1)) {
      const uint16_t p = cell_of_piece(colour, __builtin_ctz(s));
      const uint16_t stop = cell_add(p, colour == kWhite ? 0x100 : -0x100);
      if (on_board(stop) && holds_pawn(stop, 1 - colour)) return true;
    }
  return false;
}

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


// A Black passed pawn on the fifth rank (its fourth). The root analysis's "support passed
// pawns" term examines White pawns on ranks 5 to 7 and Black pawns on ranks 2 to 5, so such a
// pawn shapes Black's tables while the mirrored White pawn on the fourth rank is left out.
inline bool has_black_passed_pawn_on_fifth_rank() {
  for (PieceSet s = pawns_of(kBlack); s; s &= static_cast<PieceSet>(s - 1)) {
    const uint16_t p = cell_of_piece(kBlack, __builtin_ctz(s));
    if (cell_rank(p) != 4) continue;
    bool passed = true;
    for (PieceSet w = pawns_of(kWhite); w && passed; w &= static_cast<PieceSet>(w - 1)) {
      const uint16_t q = cell_of_piece(kWhite, __builtin_ctz(w));
      const int df = cell_file(q) - cell_file(p);
      if (df >= -1 && df <= 1 && cell_rank(q) < cell_rank(p)) passed = false;
    }
    if (passed) return true;
  }
  return false;
}

// A knight with two routes to the enemy king's checking cells. The knight checks take the
// routes in the order of the board's delta table, which the mirror does not reverse, and the
// last checking cell valued sets the king's attack bonus.
inline bool has_knight_with_two_check_cells() {
  for (int colour = kWhite; colour <= kBlack; ++colour) {
    const uint16_t k = king_cell(1 - colour);
    for (PieceSet s = knights_of(colour); s; s &= static_cast<PieceSet>(s - 1)) {
      const uint16_t from = cell_of_piece(colour, __builtin_ctz(s));
      const DeltaEntry& e = delta_entry(k, from);
      int cells = 0;
      for (int slot = 0; slot < 2; ++slot) {
        if (e.knight_route[slot] == 0) continue;
        const uint16_t x = cell_add(from, e.knight_route[slot] * 16);
        if (on_board(x) && !holds_colour(x, colour)) ++cells;
      }
      if (cells == 2) return true;
    }
  }
  return false;
}

// A piece found lost whose lowest-numbered attacker has a twin of its kind among the attackers.
// The threat defence takes the lowest-numbered attacker for its recapture test, and the set-up
// numbers pieces of one kind in board order, which the mirror reverses. `lost` holds the lost pieces
// of each colour (the evaluation's lost sets, by colour).
inline bool has_lost_piece_with_twin_attackers(const PieceSet (&lost)[2]) {
  for (int colour = kWhite; colour <= kBlack; ++colour)
    for (PieceSet s = lost[colour]; s; s &= static_cast<PieceSet>(s - 1)) {
      const uint16_t x = cell_of_piece(colour, __builtin_ctz(s));
      if (!x) continue;
      const PieceSet a = attackers_of(x, 1 - colour);
      if (!a) continue;
      const int first = kind_of_piece(1 - colour, __builtin_ctz(a));
      int twins = 0;
      for (PieceSet t = a; t; t &= static_cast<PieceSet>(t - 1))
        if (kind_of_piece(1 - colour, __builtin_ctz(t)) == first) ++twins;
      if (twins >= 2) return true;
    }
  return false;
}

// A piece with two knight-route cells towards the enemy king, one of them reached by a knight
// of its own side. The threat terms halve the largest threat for each such cell in the delta
// table's route order and let only the first route set the threat margin; the mirror does not
// reverse that order.
inline bool has_piece_with_knight_cell_to_king() {
  for (int colour = kWhite; colour <= kBlack; ++colour) {
    const uint16_t k = king_cell(1 - colour);
    for (PieceSet s = static_cast<PieceSet>(minors_and_sliders_of(colour) | pawns_of(colour)); s;
         s &= static_cast<PieceSet>(s - 1)) {
      const int b = __builtin_ctz(s);
      const uint16_t m = cell_of_piece(colour, b);
      if (!m) continue;
      const DeltaEntry& e = delta_entry(k, m);
      if (e.knight_route[0] == 0 || e.knight_route[1] == 0) continue;
      for (int slot = 0; slot < 2; ++slot) {
        const uint16_t y = cell_add(m, e.knight_route[slot] * 16);
        if (on_board(y) && (attackers_of(y, colour) & knights_of(colour) & ~(1u << b)))
          return true;
      }
    }
  }
  return false;
}

// A passed pawn against two knights and no sliders: the late endgame's knight rule measures
// the distance of the defender's first knight (by number), and the set-up numbers the two
// knights in board order, which the mirror reverses.
inline bool has_passed_pawn_against_two_knights() {
  for (int colour = kWhite; colour <= kBlack; ++colour) {
    const int them = 1 - colour;
    if (count_bits(knights_of(them)) < 2 || sliders_of(them)) continue;
    for (PieceSet s = pawns_of(colour); s; s &= static_cast<PieceSet>(s - 1)) {
      const uint16_t p = cell_of_piece(colour, __builtin_ctz(s));
      bool passed = true;
      for (PieceSet o = pawns_of(them); o && passed; o &= static_cast<PieceSet>(o - 1)) {
        const uint16_t q = cell_of_piece(them, __builtin_ctz(o));
        const int df = cell_file(q) - cell_file(p);
        const bool ahead = colour == kWhite ? cell_rank(q) > cell_rank(p) : cell_rank(q) < cell_rank(p);
        if (df >= -1 && df <= 1 && ahead) passed = false;
      }
      if (passed) return true;
    }
  }
  return false;
}

// A rook on a file that holds the enemy queen and two enemy rooks and no enemy pawn: the
// placement term compares the queen with the first enemy rook on the file by number, and the
// set-up numbers the two rooks in board order, which the mirror reverses.
inline bool has_rook_facing_queen_and_two_rooks() {
  for (int colour = kWhite; colour <= kBlack; ++colour) {
    const int them = 1 - colour;
    for (PieceSet s = rooks_of(colour); s; s &= static_cast<PieceSet>(s - 1)) {
      const int file = cell_file(cell_of_piece(colour, __builtin_ctz(s)));
      auto on_file = [file, them](PieceSet set) {
        int n = 0;
        for (; set; set &= static_cast<PieceSet>(set - 1))
          if (cell_file(cell_of_piece(them, __builtin_ctz(set))) == file) ++n;
        return n;
      };
      if (on_file(queens_of(them)) && on_file(rooks_of(them)) >= 2 && on_file(pawns_of(them)) == 0)
        return true;
    }
  }
  return false;
}
