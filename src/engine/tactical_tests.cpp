/*
 * Implements, for each side C, the tactical tests the header declares: a scan for C's sliders
 * stacked on one line, C's rook or queen backing a pawn on its file, the pinned defenders to leave
 * out, a recapture test by the target's kind of attack, and a cell-control count. Each test only
 * reads the per-cell piece codes, the attack words and the evaluation's pin sets. Every template
 * is instantiated for WhiteSide and BlackSide at the end.
 */
#include "engine/tactical_tests.h"

#include "engine/ray_tables.h"

template <class C>
PieceSet xray_line_scan(uint16_t cell, int step_bytes) {
  // Byte offsets are cells times 16: for example 0x110 bytes gives 17 cells, a diagonal step,
  // while ±1 and ±16 are straight.
  const int cells = step_bytes / 16;
  const bool diagonal = cells == 15 || cells == -15 || cells == 17 || cells == -17;
  const uint16_t kind_bit = diagonal ? kPcDiagonal : kPcStraight;
  PieceSet found = 0;
  for (uint16_t t = cell_add(cell, step_bytes); on_board(t); t = cell_add(t, step_bytes)) {
    const uint16_t code = cell_piece(t);
    if (code == 0) continue;
    // Empty cells are passed; the scan ends at the first piece that is not C's, is a pawn, or
    // lacks this line kind's bit, or at the board's edge.
    if (colour_of(code) != C::us || (code & kPcPawn) || !(code & kind_bit)) break;
    found |= cell_piece_bit(t);
  }
  return found;
}

template <class C>
PieceSet heavy_piece_behind_pawn(uint16_t cell) {
  const uint16_t code = cell_piece(cell);
  // Only a pawn on a board cell qualifies; an empty cell, a border code or any other piece gives
  // 0.
  if (code == 0 || (code & kBorderCode) || !(code & kPcPawn)) return 0;
  // Behind a white pawn is below it, behind a black pawn above it.
  const int back = colour_of(code) == kWhite ? -0x100 : 0x100;
  const PieceSet heavy = static_cast<PieceSet>(rooks_of(C::us) | queens_of(C::us));
  for (uint16_t t = cell_add(cell, back); on_board(t); t = cell_add(t, back)) {
    const uint16_t c = cell_piece(t);
    if (c == 0) continue;
    const PieceSet bit = cell_piece_bit(t);
    // Only the first piece behind the pawn is looked at: it counts only if it is C's rook or queen
    // and also stands among C's attackers of the cell.
    if (colour_of(c) == C::us && (bit & heavy) && (attackers_of(cell, C::us) & bit)) return bit;
    return 0;
  }
  return 0;
}

template <class C>
PieceSet pin_exclusion(uint16_t cell) {
  const PieceSet pinned = pinned_of(C::us);
  if (pinned == 0 || cell_empty(cell)) return 0;
  // Here the cell holds a slider that pins C's pieces, so nothing is left out.
  if (holds_colour(cell, C::them) && (cell_piece_bit(cell) & pinners_against(C::us))) return 0;
  return pinned;
}

template <class C>
bool can_capture(uint16_t t, uint16_t f, PieceSet s) {
  constexpr int us = C::us;
  const PieceSet a = static_cast<PieceSet>(attackers_of(t, us) & s);
  if (a == 0) return false;
  const int kind = occupant_kind(t);
  // The king joins the capturers only when C's king is one step from F and at most one enemy piece
  // attacks T.
  const PieceSet king_ok =
      (a & kKingBit) && king_distance(king_cell(us), f) == 1 &&
              count_bits(attackers_of(t, C::them)) <= 1
          ? kKingBit
          : 0;
  bool straight = false;
  switch (kind) {
    case kKnight: return (a & knights_of(us)) != 0;
    case kPawn:
      return (a & (queens_of(us) | bishops_of(us) | pawns_of(us) | kKingBit)) != 0;
    case kRook: straight = true; break;
    case kQueen: {
      // For a queen the line from T to F picks the movers: a rank or file step uses rooks and
      // queens, any other uses bishops, queens and pawns.
      const int step = line_step_cells(t, f);
      straight = step == 16 || step == -16 || step == 1 || step == -1;
      break;
    }
    case kBishop: straight = false; break;
    default: return false;
  }
  if (straight) return (a & (rooks_of(us) | queens_of(us) | king_ok)) != 0;
  return (a & (bishops_of(us) | queens_of(us) | pawns_of(us) | king_ok)) != 0;
}

template <class C>
bool controls_cell(uint16_t cell, PieceSet leave_out_enemy, PieceSet add_own) {
  constexpr int us = C::us, them = C::them;
  const int own_pawns = count_bits(pawn_attackers(cell, us) & ~pinned_of(us));
  const int enemy_pawns =
      count_bits(pawn_attackers(cell, them) & ~pinned_of(them) & ~leave_out_enemy);
  // Unequal unpinned pawn counts decide outright: one own pawn against none controls the cell
  // whatever the pieces.
  if (own_pawns != enemy_pawns) return own_pawns > enemy_pawns;
  const PieceSet own = static_cast<PieceSet>(attackers_and_xrays(cell, us) |
                                             heavy_piece_behind_pawn<C>(cell) | add_own);
  const PieceSet enemy = static_cast<PieceSet>(attackers_and_xrays(cell, them) & ~leave_out_enemy);
  // Equal counts go to the enemy: C needs strictly more.
  return count_bits(own) > count_bits(enemy);
}

#define INSTANTIATE_TACTICAL_TESTS(C)                                        \
  template PieceSet xray_line_scan<C>(uint16_t, int);                        \
  template PieceSet heavy_piece_behind_pawn<C>(uint16_t);                    \
  template PieceSet pin_exclusion<C>(uint16_t);                              \
  template bool can_capture<C>(uint16_t, uint16_t, PieceSet);                \
  template bool controls_cell<C>(uint16_t, PieceSet, PieceSet);
INSTANTIATE_TACTICAL_TESTS(WhiteSide)
INSTANTIATE_TACTICAL_TESTS(BlackSide)
