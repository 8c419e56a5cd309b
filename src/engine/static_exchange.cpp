#include "engine/static_exchange.h"

#include "engine/ray_tables.h"
#include "engine/tactical_tests.h"
#include "system/compiler_hints.h"

namespace {
using static_exchange_detail::kNoGain;
using static_exchange_detail::kPromotionValue;
// Base penalties of a hit piece: a pawn, another piece, a piece with a more valuable one behind.
constexpr int kHangingPawn = by_set(45), kHangingPiece = by_set(90), kHangingSkewered = by_set(154);
static_assert(kHangingPawn > 0 && kHangingPiece > 0 && kHangingSkewered > 0);

inline PieceSet bit_of(int b) { return static_cast<PieceSet>(1u << b); }
inline int pop_lowest(PieceSet& s) {
  const int b = __builtin_ctz(s);
  s &= static_cast<PieceSet>(s - 1);
  return b;
}
// A rook, or a queen standing on a rank or file through x.
inline bool straight_slider(int colour, int b, uint16_t x) {
  const PieceSet bit = bit_of(b);
  if (rooks_of(colour) & bit) return true;
  if (!(queens_of(colour) & bit)) return false;
  return delta_entry(x, cell_of_bit(colour, b)).line_word == 0x8000;
}
// The rooks and queens of a colour (not in `exclude`) that stand behind piece b on its line
// from x and attack b's cell.
PieceSet heavy_behind(int colour, int b, uint16_t x, PieceSet exclude) {
  const uint16_t cell = cell_of_bit(colour, b);
  const int step = line_step_cells(x, cell);
  if (step == 0) return 0;
  PieceSet found = 0;
  PieceSet heavy = static_cast<PieceSet>((rooks_of(colour) | queens_of(colour)) &
                                         attackers_at(cell, colour) & ~exclude);
  while (heavy) {
    const int h = pop_lowest(heavy);
    if (line_step_cells(x, cell_of_bit(colour, h)) == step) found |= bit_of(h);
  }
  return found;
}

// The enemy's x-rays `xb` of x joining its attackers, with the rooks and queens behind the
// straight ones (`direct` the enemy's direct attackers). (Out of line: few exchanges get there.)
[[gnu::noinline]] PieceSet joined_xrays(int colour, uint16_t x, PieceSet xb, PieceSet direct) {
  PieceSet extra = 0;
  for (PieceSet s = xb; s;) {
    const int b = pop_lowest(s);
    if (straight_slider(colour, b, x))
      extra |= heavy_behind(colour, b, x, static_cast<PieceSet>(xb | direct));
  }
  return static_cast<PieceSet>(xb | extra);
}
// The defender held in reserve: the first rook or queen of `colour` behind a straight x-ray
// defender of x (of `own_xray`, not empty), 0 when none. (Out of line: few exchanges get there.)
[[gnu::noinline]] PieceSet reserve_defender(int colour, uint16_t x, PieceSet own_xray) {
  const PieceSet own_direct = attackers_at(x, colour);
  for (PieceSet s = own_xray; s;) {
    const int b = pop_lowest(s);
    if (!straight_slider(colour, b, x)) continue;
    const PieceSet behind = heavy_behind(colour, b, x, static_cast<PieceSet>(own_xray | own_direct));
    if (behind) return bit_of(lowest_bit(behind));
  }
  return 0;
}

template <class C>
int exchange_walk_from_reserve(uint16_t x, int alpha, int beta, int bal, PieceSet a,
                               PieceSet own_xray);

// exchange_after_first's walk of the captures, from the defender's recapture (`xb` and `direct`
// the enemy's x-rays and direct attackers of x). `xrays`: the enemy has x-rays of x, which join
// when its direct attackers run out. `resumed`: the walk goes on from the enemy's capture after
// the defender held in reserve has come in. (Without x-rays the reserve is fetched out of line:
// the walk itself then calls nothing and keeps no value across a call. The defenders are walked
// in 64 bits: their bit numbers need no widening.)
template <class C, bool xrays, bool resumed = false>
[[gnu::always_inline]] inline int exchange_walk(uint16_t x, int alpha, int beta, int bal,
                                                uint64_t def, PieceSet a, PieceSet xb,
                                                PieceSet direct) {
  constexpr int us = C::us, them = C::them;
  bool xrays_joined = false, reserve_tried = resumed;
  if constexpr (resumed) goto enemy_captures;
  for (;;) {
    if (xrays && !xrays_joined && static_cast<int16_t>(a) <= 0 && xb) {
      a |= joined_xrays(them, x, xb, direct);
      xb = 0;
      xrays_joined = true;
    }
    if (a == 0) return alpha;
    bal += value_of_bit(us, __builtin_ctzll(def));
    def &= def - 1;
    if (bal < beta) {
      if (bal < alpha) return alpha;
      beta = bal;
    }
    if (def == 0) {
      if (!reserve_tried) {
        reserve_tried = true;
        if (const PieceSet own_xray = xrays_at(x, us)) {
          if constexpr (!xrays) return exchange_walk_from_reserve<C>(x, alpha, beta, bal, a, own_xray);
          def = reserve_defender(us, x, own_xray);
        }
      }
      if (def == 0) return beta;
    }
  enemy_captures:
    bal -= value_of_bit(them, pop_lowest(a));
    if (bal < alpha) continue;
    if (bal >= beta) return beta;
    alpha = bal;
  }
}
// The walk without x-rays once the defenders have run out and C has x-rays of x: the defender
// held in reserve comes in, if any.
template <class C>
[[gnu::noinline]] int exchange_walk_from_reserve(uint16_t x, int alpha, int beta, int bal,
                                                 PieceSet a, PieceSet own_xray) {
  const uint64_t def = reserve_defender(C::us, x, own_xray);
  if (def == 0) return beta;
  return exchange_walk<C, false, true>(x, alpha, beta, bal, def, a, 0, 0);
}
// The walk with the enemy's x-rays. (Out of line: most exchanges have none, and their walk then
// keeps fewer values. Its words are read again here: six arguments all go in registers.)
template <class C>
[[gnu::noinline]] int exchange_walk_with_xrays(uint16_t x, int alpha, int bal, int value,
                                               PieceSet d, PieceSet a) {
  constexpr int us = C::us, them = C::them;
  const uint32_t enemy_words = read_u32(board_base() + x + attackers_word(them));
  // The enemy's x-rays; those that also hit a pinned defender's cell stay behind it.
  PieceSet xb = static_cast<PieceSet>(enemy_words >> 16);
  for (PieceSet p = static_cast<PieceSet>(d & pinned_of(us)); p;) {
    const int b = pop_lowest(p);
    xb &= static_cast<PieceSet>(~attackers_at(cell_of_bit(us, b), them));
  }
  return exchange_walk<C, true>(x, alpha, value, bal, d, a, xb, static_cast<PieceSet>(enemy_words));
}
}  // namespace

template <class C>
[[gnu::noinline]] int static_exchange_detail::exchange_after_first(uint16_t x, int alpha, int bal,
                                                                   int value, PieceSet d,
                                                                   PieceSet a) {
  constexpr int us = C::us, them = C::them;
  // (A side's attackers and x-ray words are neighbours: each pair read as one.)
  static_assert(xray_word(us) == attackers_word(us) + 2 &&
                xray_word(them) == attackers_word(them) + 2);
  // (A board cell's words lie far below 0x10000: the offset needs no 16-bit wrap.)
  const uint32_t enemy_words = read_u32(board_base() + x + attackers_word(them));
  if (enemy_words >> 16) return exchange_walk_with_xrays<C>(x, alpha, bal, value, d, a);
  return exchange_walk<C, false>(x, alpha, value, bal, d, a, 0, 0);
}

// A lone attacker without enemy x-rays behind it ends the exchange with its capture: the rest
// is played only when more can follow.
template <class C>
int static_exchange(uint16_t x, int value, PieceSet d, PieceSet a) {
  return static_exchange_here<C>(x, value, d, a);
}

namespace {
template <class C>
[[gnu::always_inline]] inline int hanging_penalty(uint16_t x, int bit, PieceSet s, PieceSet t, int sign,
                                                  bool skewer, const HangingContext& context) {
  constexpr int us = C::us, them = C::them;
  const PieceSet b = bit_of(bit);
  // (Unsigned: the base is positive, its halves and quarters shifts.)
  unsigned h = (pawns_of(us) & b) ? kHangingPawn : (skewer ? kHangingSkewered : kHangingPiece);
  int r = 0;
  // (Counted only for more than one: both the comparison and the raise below read it.)
  const bool few = at_most_one(t);
  const int members = few ? 1 : count_bits(t);
  if ((t & pawns_of(us)) && !(s & pawns_of(them))) {
    if (sign >= 0 && file_has_pawn(us, cell_file(x))) {
      // Pair the enemy's attackers (cheapest first, pawns left out) with the defenders after
      // the first: a defender worth more than the attacker it meets loses the exchange.
      PieceSet att = static_cast<PieceSet>(s & ~pawns_of(them));
      PieceSet def = t;
      pop_lowest(def);
      while (att && def) {
        const int av = value_of_bit(them, pop_lowest(att));
        const int dv = value_of_bit(us, pop_lowest(def));
        if (dv > av) {
          r = -static_cast<int>(h);
          break;
        }
        if (dv < av) break;
      }
    }
    h = h / 2 - (h / 2) / 4;
  } else if (few ? (t == 0 || s != 0) : members <= count_bits(s)) {
    // (No more defenders than attackers; up to one defender is compared without counting.)
    r = -static_cast<int>(h / 4);
  }
  if (sign >= 0) h += h / 4;
  r -= static_cast<int>(h);
  r -= static_cast<int>(h / 4) * members;
  const PieceSet tied = skewer ? context.skewered : context.partially_pinned;
  if (context.second_half && (context.attacker & tied & context.lost_or_needed)) r /= 4;
  return r;
}
}  // namespace

template <class C>
int hanging_piece_penalty(uint16_t x, int bit, PieceSet s, PieceSet t, int sign, bool skewer,
                          const HangingContext& context) {
  return hanging_penalty<C>(x, bit, s, t, sign, skewer, context);
}

template <class C, bool skewer, bool checking>
[[gnu::noinline]] int hanging_piece_penalty_as(uint16_t x, int bit, PieceSet s, PieceSet t,
                                               const HangingContext& context) {
  // (The analysis asks only for an attacked piece: its attackers are never empty.)
  CHESS_ASSUME(s != 0);
  return hanging_penalty<C>(x, bit, s, t, checking ? -1 : 0, skewer, context);
}

#define INSTANTIATE_STATIC_EXCHANGE(C)                                          \
  template int static_exchange<C>(uint16_t, int, PieceSet, PieceSet);           \
  template int static_exchange_detail::exchange_after_first<C>(                 \
      uint16_t, int, int, int, PieceSet, PieceSet);                             \
  template int hanging_piece_penalty<C>(uint16_t, int, PieceSet, PieceSet, int, \
                                        bool, const HangingContext&);        \
  template int hanging_piece_penalty_as<C, false, false>(                       \
      uint16_t, int, PieceSet, PieceSet, const HangingContext&);                \
  template int hanging_piece_penalty_as<C, false, true>(                        \
      uint16_t, int, PieceSet, PieceSet, const HangingContext&);                \
  template int hanging_piece_penalty_as<C, true, false>(                        \
      uint16_t, int, PieceSet, PieceSet, const HangingContext&);                \
  template int hanging_piece_penalty_as<C, true, true>(                         \
      uint16_t, int, PieceSet, PieceSet, const HangingContext&);
INSTANTIATE_STATIC_EXCHANGE(WhiteSide)
INSTANTIATE_STATIC_EXCHANGE(BlackSide)
