// The threat analysis of the evaluation: for every piece of both sides, what an exchange on it
// would yield, which pieces are lost, even, overloaded or skewered, the largest threats, and the
// candidate moves that take threatened pieces. Written for the side `C` that has just moved (the
// mover); the other side is the side to move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "engine/eval_colour.h"

// An exchange that is balanced (or has a single attacker): the pieces needed to hold the cell and
// the pieces attacking it.
struct ExchangeEntry {
  uint16_t cell = 0;
  PieceSet needed = 0;
  PieceSet attackers = 0;
  int value = 0;  // the coarse value of the piece on the cell
};

constexpr int kExchangeEntries = 16;

struct PieceThreatSummary {
  PieceSet lost = 0;  // exchange value positive
  PieceSet even = 0;  // exchange value 0
  int threats[2] = {};              // the two largest threat values, largest first
  uint16_t threat_cell = 0;         // the cell of the piece with the largest
  int pawn_fork[2] = {};            // the two largest pawn-and-fork threat values
  int overload[2] = {};             // the two largest overload gains
  PieceSet skewered = 0;            // pieces skewered by an enemy slider
  PieceSet skewer_sliders = 0;      // the enemy sliders doing it
  int skewer_gain = 0;
  int entry_count = 0;
  PieceSet needed_union = 0;
  int double_threat[2] = {};  // the side to move's summary only
  // Last: clear() leaves these as they are.
  // By piece number, the side to move's summary only; set for the pieces of `lost` (the only
  // ones read).
  int16_t exchange_value[16] = {};
  // (Those from entry_count on are never read.)
  ExchangeEntry entries[kExchangeEntries];

  // Empties the summary for a new analysis: every field before the exchange values back to
  // zero, its initial value.
  // (Whole 16-byte stores: a memset of this size becomes a slow string store.)
  void clear() {
    constexpr std::size_t kBytes = offsetof(PieceThreatSummary, exchange_value);
    static_assert(kBytes % 4 == 0 && kBytes >= 16);
    auto* p = reinterpret_cast<unsigned char*>(this);
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t i = 0; i + 16 <= kBytes; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), zero);
    if constexpr (kBytes % 16 != 0)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + kBytes - 16), zero);
  }
};

// [0] the mover's pieces, [1] the side to move's; rebuilt on every evaluation.
extern PieceThreatSummary threat_summary[2];
// The cell of the mover's most threatened piece (or of the capturable checking piece), 0 when
// none: what the search can mark as answered.
extern uint16_t threatened_piece_cell;
// The cell the search has marked as answered: the piece there is left out of the analysis.
extern uint16_t answered_threat_cell;
// Twice the largest coarse value under attack in the last analysis (a search margin), and the
// check margin (the largest value saved by the check, times 64).
extern int threat_search_margin;
extern int check_margin;

// Inserts v into a descending list of n values.
void keep_largest(int* list, int n, int v);

// The analysis of C's pieces when C has just moved (`moved` the cell of the piece that has just
// moved, or of the capturable checking piece): fills summary 0, surviving_pieces, flags and
// candidates. Returns the score of exchanges, defences and skewers.
template <class C>
int threats_of_mover(uint16_t moved);
// The same for C's pieces when C is to move (summary 1; no candidates); `mask` limits the
// attackers.
template <class C>
int threats_of_opponent(PieceSet mask);
// Which pawn of C can move safely (push, double step or capture) onto cell y: its bit, 0 when
// none.
template <class C>
PieceSet pawn_attack_in_one(uint16_t y);
// C's pieces of `pieces` that can reach, with one move, a safe cell from which they attack the
// board cell `target`: the set gen_moves_to_square returns when it only counts (no query, no
// moves, no landing cell, no pin correction), worked out from the occupancy. With `any_one` it
// stops at the first piece found (a non-empty answer is then one piece of that set).
template <class C>
PieceSet movers_attacking(uint16_t target, PieceSet pieces, bool any_one = false);
// gen_moves_to_square<C>(target, movers_attacking<C>(target, pieces), false, true, -1,
// sub_kind, 2) in one pass: C's pieces of `pieces` that can come to attack `target`, each one's routes appended as
// candidates (kind 2, scored as the move finder scores them). Returns the pieces with a route.
template <class C>
PieceSet append_attacking_moves(uint16_t target, PieceSet pieces, int sub_kind);
// Squares of a colour's pawns by target square (bit file * 8 + rank, the layout of the
// pawn_files bytes).
struct PawnSourceMasks {
  uint64_t mask[2][64];
};
// The masks by a rule: rule(add, file, rank, back, colour) calls add(file, rank) for each pawn
// square of a target square (back: a rank towards the colour's own side); squares off the board
// are left out.
template <class Rule>
constexpr PawnSourceMasks pawn_source_masks(Rule rule) {
  PawnSourceMasks m{};
  for (int colour = 0; colour < 2; ++colour)
    for (int s = 0; s < 64; ++s) {
      auto add = [&](int file, int rank) {
        if (file >= 0 && file < 8 && rank >= 0 && rank < 8)
          m.mask[colour][s] |= uint64_t{1} << (file * 8 + rank);
      };
      rule(add, s & 7, s >> 3, colour == kWhite ? -1 : 1, colour);
    }
  return m;
}
// The pawns that could attack a square with one pawn move: two ranks behind it on the five files
// around it (a step or a capture), three ranks behind on the two files beside it (a double step).
inline constexpr PawnSourceMasks kPawnSourceMasks =
    pawn_source_masks([](auto add, int f, int r, int back, int) {
      for (int df = -2; df <= 2; ++df) add(f + df, r + 2 * back);
      add(f - 1, r + 3 * back);
      add(f + 1, r + 3 * back);
    });
// Of those, the squares from which a pawn can only capture: two ranks behind on the square's own
// file and on the files two away.
inline constexpr PawnSourceMasks kPawnCaptureSources =
    pawn_source_masks([](auto add, int f, int r, int back, int) {
      for (int df = -2; df <= 2; df += 2) add(f + df, r + 2 * back);
    });
// The squares of the pawns that can step onto an empty cell from which they attack a square (the
// only pawns pawn_stepping_to_attack finds): on the two files beside it, two ranks behind it, or
// three by a double step onto the fourth rank.
inline constexpr PawnSourceMasks kPawnStepSources =
    pawn_source_masks([](auto add, int f, int r, int back, int colour) {
      const int to_rank = r + back;
      const bool double_step = (colour == kWhite ? to_rank : 7 - to_rank) == 3;
      for (int df = -1; df <= 1; df += 2) {
        add(f + df, r + 2 * back);
        if (double_step) add(f + df, r + 3 * back);
      }
    });
// The same split by the side of the square they step to: [0] the file on its left, [1] the file
// on its right.
template <int Df>
constexpr PawnSourceMasks pawn_step_sources_on_side() {
  return pawn_source_masks([](auto add, int f, int r, int back, int colour) {
    const int to_rank = r + back;
    add(f + Df, r + 2 * back);
    if ((colour == kWhite ? to_rank : 7 - to_rank) == 3) add(f + Df, r + 3 * back);
  });
}
inline constexpr PawnSourceMasks kPawnStepSourcesBySide[2] = {pawn_step_sources_on_side<-1>(),
                                                              pawn_step_sources_on_side<1>()};
static_assert([] {
  for (int colour = 0; colour < 2; ++colour)
    for (int s = 0; s < 64; ++s)
      if ((kPawnStepSourcesBySide[0].mask[colour][s] | kPawnStepSourcesBySide[1].mask[colour][s]) !=
          kPawnStepSources.mask[colour][s])
        return false;
  return true;
}());
// A colour's pawns by file and rank (bit file * 8 + rank).
inline uint64_t pawns_by_file(int colour) {
  uint64_t pawns;
  std::memcpy(&pawns, board_state().pawn_files[colour], sizeof pawns);
  return pawns;
}

// The cell of C's pawn that can step (or double-step) onto the empty cell beside-and-before
// `target` on side `f` (-1 or +1 file), from where it attacks the target; 0 when none.
template <class C>
inline uint16_t pawn_stepping_to_attack(uint16_t target, int f) {
  const uint16_t to = cell_add(target, -C::up + f * 0x10);
  if (!on_board(to) || !cell_empty(to)) return 0;
  const uint16_t p1 = cell_add(to, -C::up);
  if (!on_board(p1)) return 0;
  if (holds_pawn(p1, C::us)) return p1;
  if (!cell_empty(p1) || rel_rank_of<C>(to) != 3) return 0;
  const uint16_t p2 = cell_add(p1, -C::up);
  return holds_pawn(p2, C::us) ? p2 : 0;
}
// pawn_stepping_to_attack by sets: the square (rank * 8 + file) of C's pawn that steps or
// double-steps onto the empty cell before square `t` on side `side` (0: the file on its left,
// 1: on its right), from where it attacks t; -1 when none. `pawns`: C's pawns_by_file.
template <class C>
[[gnu::always_inline]] inline int pawn_step_source(int t, int side, uint64_t pawns, uint64_t occupancy) {
  const uint64_t sources = pawns & kPawnStepSourcesBySide[side].mask[C::us][t];
  if (!sources) return -1;
  // One rank back for C, in squares.
  constexpr int back = C::us == kWhite ? -8 : 8;
  // The cell the pawn steps onto (on the board: it has source squares) must be empty; a pawn
  // not right behind it stands two behind (a double step), the cell between empty.
  const int to = t + 2 * side - 1 + back;
  if (occupancy & (uint64_t{1} << to)) return -1;
  int from = to + back;
  if (!(sources & (uint64_t{1} << ((from & 7) * 8 + (from >> 3))))) {
    if (occupancy & (uint64_t{1} << from)) return -1;
    from += back;
  }
  return from;
}
// Penalties for C's pinned pieces that are attacked (flag 0: C the mover, 1: C to move).
template <class C>
int pinned_piece_threats(int flag);
// The tactics term after a move of C.
template <class C>
int eval_tactics();
// The threats term and the threat margin after a move of C.
template <class C>
int threats_against();
// Whether the side to move can save its lost pieces, after a move of C.
template <class C>
int threat_defence();
