// Passed pawns against the pieces: each passed pawn of one side valued with its rook behind it,
// its support, the fight for its path and its king's help, the move that pushes, captures with
// or promotes it (handed to the search as candidates, flags and threat values), the overload of
// the defenders of a promotion cell, and the advance term of the lone front pawns. Written for
// the side `C` that owns the pawns; `flag` 0 when C has just moved, 1 when C is to move.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "engine/attack_sets.h"
#include "engine/eval_colour.h"
#include "engine/ray_tables.h"
#include "engine/pawn_structure.h"
#include "engine/piece_walk.h"
#include "engine/tactical_tests.h"

// The rank tables, by rank index 0-7 counted from C's side.
struct PassedTables {
  int16_t supported[8];
  int16_t pure[8];
  int16_t piece[8];
  int16_t free_pawn[8];
  int16_t move[8];
  int16_t move_safe[8];
  int16_t capture[8];
  int16_t rook_behind[7];
  int16_t edge_file[8];
};
extern const PassedTables kPassedTables;

// The passed-pawn score of C's passed set (the pawn term's seam).
template <class C>
int passed_pawns_term(const PawnHashEntry& entry, int flag);
// The same for a fixed `Flag`.
template <class C, int Flag>
int passed_pawns_term_for(const PawnHashEntry& entry);

// Parts of the passed-pawn score. The passed pawns of a set in file order (the order of their
// numbers while each pawn keeps the number of its file); returns their count.
template <class C>
int passed_pawn_cells(PieceSet set, uint16_t* cells);
// Connected passed pawns; *counted receives the pawns with a free stop cell that start a pair
// test.
template <class C>
int connected_passed_pawns(const uint16_t* cells, int n, int* counted);
// A pawn defended by a pawn or with a pawn beside it.
template <class C>
bool pawn_supported(uint16_t cell);
// Rooks behind and in front, the edge files, support: the pawn's score against the pieces.
template <class C>
int passed_pawn_base(uint16_t cell, int r);
// A file between the pawn and the enemy king that C holds on the ranks of t_cell and below.
template <class C>
bool barrier_against_king(uint16_t cell, uint16_t t_cell);
// The eighth-rank cells beside the promotion cell of a pawn on the seventh rank.
template <class C>
int seventh_rank_cells(uint16_t cell, int flag);
// The pawn's own move (at most one scored: a capture to the right, to the left, or the push),
// or a blockader that can be driven off. *scored tells whether a move was scored.
template <class C>
int passed_pawn_moves(const PawnHashEntry& entry, uint16_t cell, PieceSet bit, int r, int flag,
                      PieceSet rooks_behind_pawn, bool* scored);

// The value of moving C's passed pawn from `pawn` (rank index r) to `target`: a push (forced 0)
// or a capture (forced 1); `extra` are enemy pieces covering the target through the pawn.
template <class C>
int passed_pawn_move(uint16_t pawn, uint16_t target, int r, int flag, PieceSet extra,
                     bool forced);

// Enters the promotion cell x into the mover's exchange list with `defenders` (the enemy's) as
// its needed defenders and `attackers` (C's), and records the overload gains of enemy pieces
// that hold another cell of the list as well.
template <class C>
void promotion_overload(PieceSet attackers, uint16_t x, PieceSet defenders);

// The advance term of C's advance set.
template <class C>
int pawn_advance_term(const PawnHashEntry& entry, int flag);
// Parts of the advance term. The penalty of C's pawn on `cell` that the enemy may win in one
// move: the pieces attacking it now (held_by, attacked_by) and those that can come to attack it
// with one move, counted for each side; the first values apply with the enemy to move (after
// C's move, Flag 0).
template <class C, int Flag>
int pawn_exchange_penalty(uint16_t cell, PieceSet held_by, PieceSet attacked_by, int held,
                          int attacked);
// The late endgame part for C's pawn on `cell`: the enemy king blocking it or, without pieces
// (p == 0), winning the race to it.
template <class C>
int advance_king_penalty(const PawnHashEntry& entry, uint16_t cell, uint16_t stop, int p, int flag);

// Would a piece of C of one of the kinds in `kinds` (bits 1 << kKnight ... 1 << kKing) standing
// on `from` attack `to`? The king only when `from` is not attacked by the enemy; sliders only
// through empty cells; pawns are ignored.
template <class C>
bool piece_kinds_reach(uint16_t from, uint16_t to, unsigned kinds);

// A target cell's square, the occupancy and the target's open cells (its lines, each up to and
// including its first occupied cell), worked out once for the queries of both sides on that
// cell.
struct TargetLines {
  explicit TargetLines(uint16_t target);
  int square;
  uint64_t occupancy;
  uint64_t open_straight;
  uint64_t open_diagonal;
};
// The number of pieces movers_attacking<C>(target, pieces) finds, counted up to `limit` (at
// least 1); `lines` must be those of `target` on the board as it stands.
template <class C>
int count_movers_attacking(uint16_t target, PieceSet pieces, int limit, TargetLines& lines);

// The safe-advance test: is the cell safe for a pawn of C to step onto? The pawn form of the
// safe-square test (enemy attackers and x-rays, pinned pieces left out; an enemy pawn makes it
// unsafe, else C needs more defenders than the enemy has attackers).
template <class C>
bool pawn_can_advance_to(uint16_t cell);
// The capture test: is the target safe for C's pawn (bit `pawn`) capturing there? The same
// pawn form, with the capturing pawn not counted among the target's defenders.
template <class C>
bool pawn_capture_is_safe(uint16_t target, PieceSet pawn);

// The cell of the mover's piece that gives check, 0 without check or with a double check.
uint16_t checking_piece_cell();

// The enemy king (of C), two steps from `target`, can step to a free cell it may enter from which
// it attacks `target`.
template <class C>
bool enemy_king_comes_to(uint16_t target) {
  const uint16_t k = king_cell(C::them);
  if (k == 0 || king_distance(k, target) != 2) return false;
  static constexpr int kSteps[8] = {0x100, 0x110, 0x10, -0xF0, -0x100, -0x110, -0x10, 0xF0};
  for (int step : kSteps) {
    const uint16_t n = cell_add(k, step);
    if (!on_board(n) || holds_colour(n, C::them) || attackers_of(n, C::us) != 0) continue;
    if (king_distance(n, target) == 1) return true;
  }
  return false;
}

// The advance term's body, in line in the pawn term (the call and its saved registers cost more
// than the body's usual path), for `flag` 0 (C has just moved) or 1 (C to move).
namespace advance_detail {
inline constexpr int kAdvanceBase = by_set(38, 44);
// The base penalty by the count of C's minor pieces and sliders (0-16).
inline constexpr auto kBaseByPieces = [] {
  std::array<int16_t, 17> t{};
  for (int p = 0; p < 5; ++p) t[p] = static_cast<int16_t>((5 - p) * kAdvanceBase);
  return t;
}();
// 22 for each piece of a byte of a set: a cover's value is that of its two bytes.
inline constexpr auto kCoverByByte = [] {
  std::array<int16_t, 256> t{};
  for (int i = 0; i < 256; ++i)
    t[i] = static_cast<int16_t>(22 * count_bits(static_cast<PieceSet>(i)));
  return t;
}();
inline int cover_value(PieceSet s) { return kCoverByByte[s & 0xFF] + kCoverByByte[s >> 8]; }

// A cell on the files a, b, g or h: its file plus 2 has no bit 2.
constexpr bool on_wing_file(uint16_t cell) { return ((cell + 0x20) & 0x40) == 0; }

template <class C, int flag>
[[gnu::always_inline]] inline int advance_term(const PawnHashEntry& entry) {
  constexpr int us = C::us, them = C::them;
  const EvalState& e = eval_state;
  PieceSet set = entry.advance_set[us];
  if (flag == 0) set &= e.surviving_pieces;
  const int p = count_bits(minors_and_sliders_of(us));
  const int base = kBaseByPieces[p];
  int sum = 0;
  // The walk made for the late endgame (phase bit 0x08) and for the rest apart.
  const auto walk = [&](auto late) __attribute__((always_inline)) {
    // The set walked in 64 bits: the bit indexes need no widening.
    each_of_squares(set, [&](int b) __attribute__((always_inline)) {
      const uint16_t cell = cell_of_piece(us, b);
      if (cell == 0) return;
      // The words of the pawn's cell and of its stop cell, read through the area's address with
      // the cell a full-width offset (a board cell: the stop cell is at most a border row beyond).
      const uint8_t* const at = board_base() + unsigned{cell};
      const uint8_t* const ahead = at + C::up;
      if (!holds_pawn_at(at, us)) return;
      const bool wing = on_wing_file(cell);
      const bool second_rank = on_rel_rank<C>(cell, 1);
      const bool fourth_or_beyond = at_or_beyond_rel_rank<C>(cell, 3);
      const uint16_t stop = cell_add(cell, C::up);
      int v = -base;
      if (!pawn_attackers_at(at, them)) {
        // 1. The enemy king in the late endgame.
        if constexpr (decltype(late)::value) v -= advance_king_penalty<C>(entry, cell, stop, p, flag);
        // 2. A pawn that cannot step forward safely and is not held: who wins it in one move.
        // The pieces attacking it now and those that can come to attack it with one move are
        // counted for each side; the first value applies with the enemy to move (after C's move).
        // The count comparison first: the step test is only needed when it holds.
        const PieceSet held_by = read_u16(at + attackers_word(us));
        const PieceSet attacked_by = read_u16(at + attackers_word(them));
        // The pawn's attackers and defenders counted only where the comparison or the penalty
        // needs their count (held <= attacked holds without defenders and fails without attackers).
        const auto attacked = [&]() __attribute__((always_inline)) { return attacked_by ? count_bits(attacked_by) : 0; };
        const auto held = [&]() __attribute__((always_inline)) { return held_by ? count_bits(held_by) : 0; };
        const auto can_step = [&]() __attribute__((always_inline)) {
          if (read_u16(ahead + kCellPiece) != 0) return false;
          if (safe_square<C>(stop, SafeForm::Pawn)) return true;
          return second_rank && read_u16(ahead + C::up + kCellPiece) == 0 &&
                 safe_square<C>(cell_add(stop, C::up), SafeForm::Pawn);
        };
        // (Marked unlikely, as it holds for about a third of the pawns: the call's register saves
        // then stay on its own path.)
        if ((held_by == 0 || (attacked_by != 0 && held() <= attacked())) && !can_step()) [[unlikely]]
          v -= pawn_exchange_penalty<C, flag>(cell, held_by, attacked_by, held(), attacked());
        // 3. The stop cell and the pawn's own cell.
        const uint16_t stop_code = read_u16(ahead + kCellPiece);
        if ((stop_code & (kBorderCode | kPcPawn)) != kPcPawn) {
          const PieceSet own = read_u16(ahead + attackers_word(us));
          if (own & pawns_of(us)) v += 44;
          const PieceSet own_cover = static_cast<PieceSet>(own | read_u16(ahead + xray_word(us)));
          if (own_cover) v += cover_value(own_cover);
          const PieceSet enemy = read_u16(ahead + attackers_word(them));
          if (enemy & pawns_of(them)) v -= 44;
          const PieceSet enemy_cover = static_cast<PieceSet>(enemy | read_u16(ahead + xray_word(them)));
          if (enemy_cover) v -= cover_value(enemy_cover);
        }
        // The pawn's own cell: C's cover there (on the fourth rank or beyond, off the wings) and
        // the enemy's.
        if (fourth_or_beyond && !wing)
          v += cover_value(static_cast<PieceSet>(held_by | read_u16(at + xray_word(us))));
        const PieceSet enemy_cell_cover = static_cast<PieceSet>(attacked_by | read_u16(at + xray_word(them)));
        if (enemy_cell_cover) v -= cover_value(enemy_cell_cover);
        // A blockader counts unless the threat analysis finds it lost (its own side's lost set):
        // the stop cell's piece word without the border bit, with the enemy's colour bit.
        const bool blockader = them == kBlack ? (stop_code & (kBorderCode | kPcBlack)) == kPcBlack
                                              : stop_code != 0 && (stop_code & (kBorderCode | kPcBlack)) == 0;
        if (blockader && !(read_u16(ahead + kCellPieceBit) & e.lost_set[1 - flag])) [[unlikely]] v -= 74;
      }
      // 4. Wing pawns.
      if (wing) v -= v / 4;
      sum += v;
    });
  };
  if (board_state().phase_flags & 0x08)
    walk(std::true_type{});
  else
    walk(std::false_type{});
  return sum - sum / 4;
}
}  // namespace advance_detail
