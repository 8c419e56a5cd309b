// King safety: the shelter in front of a king, the enemy pieces bearing on its zone, its escape
// cells, the knight checks, the pawn storm and the blockade stalemate test; with the king line
// threats (king_lines.h) it gives each king's term and king-danger word. Also the small move
// finders that other terms use: the pieces that can reach a cell, a threatened piece's escape
// and the pieces that can come to defend a cell.
//
// The routines are templates over the side `K` whose king is measured (its pieces are "own",
// the other colour's the enemy). The evaluation after a move of C measures C's king (the
// mover's, enemy_flag 0) and the other king (the side to move's, enemy_flag 1).
#pragma once

#include <cstdint>

#include "engine/eval_colour.h"
#include "engine/tactical_tests.h"

// The record of one king's measurement, reset at its start.
struct KingMeasurement {
  int danger = 0;
  int attack_bonus = 0;
  PieceSet direct_attackers = 0;
  PieceSet backed_attackers = 0;
  int free_cells = 0;
  int attacked_free_cells = 0;
  PieceSet zone_attack_set = 0;
  bool zone_found = false;  // zone_attack_set is worked out
  bool full_scale = false;
  bool half_all = false;
  bool enemy_flag = false;
  bool in_check = false;       // the measured side is in check
  bool own_step_ran = false;   // the own king's mate-threat step has run (this evaluation)
  int8_t check_series = -1;  // the own king's check-series answer, -1 until asked
  int loss_value = 0;  // recorded with threat flag 0x10 by the knight checks
};
// With the fields of the checking cell being valued (king_lines): every valuation writes them
// before the mate-threat step reads them, so a measurement's reset leaves them (but the flight
// count).
struct KingSafetyScratch : KingMeasurement {
  uint32_t threat_flags = 0;
  int cover_count = 0;
  int route_count = 0;
  int other_route_count = 0;
  int interposition_count = 0;
  int mate_threat = 0;
};
extern KingSafetyScratch king_scratch;

// The king-shelter switch and the two colour bits of king safety live in engine_switches.
// Both kings' terms for the evaluation after a move of C (the seam of evaluation_terms.h).
template <class C>
int king_safety_terms();

// The mover's king (C's) and the side to move's king, after a move of C.
template <class C>
int king_safety();
template <class C>
int enemy_king_safety();

// Parts of the measurement of K's king (the scratch must have been reset for it).
template <class K>
int king_shelter(uint16_t k);
// The enemy pieces that attack K's king zone, worked out at the first call of a measurement;
// the work is out of line, the later calls read the scratch.
template <class K>
PieceSet find_king_zone_attackers();
template <class K>
inline PieceSet king_zone_attackers() {
  const KingSafetyScratch& S = king_scratch;
  return S.zone_found ? S.zone_attack_set : find_king_zone_attackers<K>();
}
template <class K>
int zone_attack_value();
template <class K>
int king_escape_value(uint16_t k);
template <class K>
int knight_check_threats(uint16_t k);
template <class K>
int pawn_storm_cell(uint16_t x);
// Both cells diagonally in front of the king on k: the sum of their pawn_storm_cell values.
template <class K>
int pawn_storm(uint16_t k);
template <class K>
bool blocked_stalemate_test();
int scale_king_safety(int v, PieceSet enemy_pieces);
void reset_king_scratch(bool enemy_flag);

// The attack value of a set of `colour`'s pieces: coarse values with a knight or bishop worth
// 56, halved for one to three pieces by the pair rules. `count` receives the number of pieces.
int attackers_pair_value(int colour, PieceSet set, int* count = nullptr);

// Pieces of P (C's) that can reach, with one move, a cell from which they attack `target`.
// Query mode: returns the piece bit of the first found (its landing cell in *landing) or 0.
// Generate mode: appends one candidate per route (score: `value`, or when negative the target's
// coarse value less one pawn / one minor piece in the knight form, not below 0) and returns the
// bits of the pieces found. `pin_corrected` tests landing cells with the pin-corrected forms.
template <class C>
PieceSet gen_moves_to_square(uint16_t target, PieceSet pieces, bool query, bool generate,
                             int value, int sub_kind, int kind, uint16_t* landing = nullptr,
                             bool pin_corrected = false);
// Whether a piece of C of `pieces` can come with one move to a safe cell from which it attacks
// `target` (a board cell): the answer of gen_moves_to_square's query without the mover. The
// sliders' landing cells come from their covers, so no piece may be lifted for a test.
template <class C>
bool can_come_to_attack(uint16_t target, PieceSet pieces);
// A safe cell for C's piece on `cell` to go to; each route found increments *count. Returns the
// piece bit when one was found (its cell in *out), else 0.
template <class C>
PieceSet escape_square(uint16_t cell, int* count, uint16_t* out);
// C's pieces of `pieces` that can come to defend `target` against the piece on `attacker` or
// block its line: pawns stepping beside it, knights by their routes, sliders along their lines.
template <class C>
PieceSet defender_routes(uint16_t target, uint16_t attacker, PieceSet pieces);

// The cost of a zone cell n that the enemy pieces `a` attack and no own piece but the king
// defends: whether the own side can come to contest it. Out of line: the king lines' walks then
// keep none of its values.
template <class K>
[[gnu::noinline]] inline int zone_cell_contest(uint16_t n, PieceSet a) {
  constexpr int us = K::us, them = K::them;
  const PieceSet q = queens_of(them);
  bool contested = false;
  if (a == (a & q))
    contested = can_come_to_attack<K>(n, static_cast<PieceSet>(~kKingBit & ~pinned_of(us)));
  else if (!(a & q) && queens_of(us))
    contested = can_come_to_attack<K>(n, queens_of(us));
  if (!contested) return 0;
  return king_scratch.enemy_flag ? 64 : 129;
}

// One cell n of K's king zone, its words at `words`; `enemy_pinned` is pinned_of(K::them), read
// once by the caller. Its cost is taken from `sum` where it is formed: the common path (no
// contest) leaves the sum alone. Inline: the king lines' walk adds the eight cells in line.
template <class K>
[[gnu::always_inline]] inline void zone_cell_into(int& sum, uint16_t n, const uint8_t* words,
                                                  PieceSet enemy_pinned) {
  constexpr int us = K::us, them = K::them;
  KingSafetyScratch& S = king_scratch;
  if (!on_board(n)) return;
  const PieceSet a = static_cast<PieceSet>(read_u16(words + attackers_word(them)) & ~enemy_pinned);
  if (a != 0) {
    const PieceSet own = static_cast<PieceSet>(read_u16(words + attackers_word(us)) & ~kKingBit &
                                               ~pinned_of(us));
    if (own != 0) {
      S.backed_attackers |= a;
    } else {
      S.direct_attackers |= a;
      if (!S.in_check) sum -= zone_cell_contest<K>(n, a);
    }
  }
  // A free cell: empty or holding an enemy piece.
  const unsigned code = read_u16(words + kCellPiece);
  if (code == 0 || (code & (kBorderCode | kPcBlack)) == unsigned{K::Other::colour_bit}) {
    ++S.free_cells;
    if (a != 0) ++S.attacked_free_cells;
  }
}
