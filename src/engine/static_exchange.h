// Static exchange on one cell, played on the attack words of the board (no move is made), and the
// penalty of a piece that an enemy slider hits with something more valuable behind it. Written
// for the side `C` that owns the piece on the cell; the other colour captures first. Values are
// coarse values (a sixty-fourth of the material value).
#pragma once

#include <cstdint>

#include "engine/eval_colour.h"

// What the enemy of C wins by starting the exchange on cell x, where C's piece of coarse value
// `value` stands: `defenders` are C's defenders with its x-ray defenders, `attackers` the enemy's
// direct attackers (both not empty). Positive: the enemy wins that much; -3000 when it has no
// profitable way to start.
template <class C>
int static_exchange(uint16_t x, int value, PieceSet defenders, PieceSet attackers);

namespace static_exchange_detail {
constexpr int kNoGain = -3000;
// A recapture by a pawn onto the last rank promotes: it costs the capturer a queen's worth.
constexpr int kPromotionValue = by_set(132, 153);
}  // namespace static_exchange_detail

namespace static_exchange_detail {
// The exchange after the enemy's first capture, which left `alpha` and `bal`; `a` the enemy's
// direct attackers still to come.
template <class C>
int exchange_after_first(uint16_t x, int alpha, int bal, int value, PieceSet d, PieceSet a);
}  // namespace static_exchange_detail

// static_exchange, inlined where the threat analysis calls it.
template <class C>
[[gnu::always_inline]] inline int static_exchange_here(uint16_t x, int value, PieceSet d,
                                                      PieceSet a) {
  using namespace static_exchange_detail;
  int alpha = kNoGain;
  const int first = __builtin_ctz(a);
  a &= static_cast<PieceSet>(a - 1);
  const int bal = value - coarse_of(C::them, first);
  if (bal >= 0) {
    const bool promotes =
        rel_rank_of<C>(x) == 7 && d && (pawns_of(C::us) & (1u << __builtin_ctz(d)));
    if (!promotes)
      alpha = bal;
    else if (bal - kPromotionValue >= 0)
      alpha = bal - kPromotionValue;
  }
  if (a == 0 && xrays_of(x, C::them) == 0) return alpha;
  return exchange_after_first<C>(x, alpha, bal, value, d, a);
}

// The exchange when the enemy's piece `attacker` (a bit number) is its only attacker of x and no
// enemy x-ray stands behind: its capture ends it (static_exchange gives the same).
template <class C>
inline int lone_attacker_exchange(uint16_t x, int value, PieceSet defenders, int attacker) {
  using namespace static_exchange_detail;
  const int bal = value - coarse_of(C::them, attacker);
  if (bal < 0) return kNoGain;
  const bool promotes = rel_rank_of<C>(x) == 7 && defenders &&
                        (pawns_of(C::us) & (1u << __builtin_ctz(defenders)));
  if (!promotes) return bal;
  return bal - kPromotionValue >= 0 ? bal - kPromotionValue : kNoGain;
}

// The context hanging_piece_penalty reads from the threat analysis: whether it runs in its second
// half (the side to move's pieces), the mover's pieces already counted there as lost or needed as
// defenders, the mover's slider that makes the threat, and the mover's pieces that are skewered
// and that are partially pinned. A threat by a slider that is itself tied (skewered for a skewer,
// partially pinned for a king behind the piece) and already lost or needed counts a quarter.
struct HangingContext {
  bool second_half = false;
  PieceSet lost_or_needed = 0;
  PieceSet attacker = 0;
  PieceSet skewered = 0;
  PieceSet partially_pinned = 0;
};

// Penalty (negative) of C's piece `bit` on cell x hit by an enemy piece of set `attackers`,
// defended by `defenders`. `skewer` selects the larger base (a more valuable piece stands behind);
// `sign` below zero (the mover gives check) leaves out the pawn-file comparison and the raise.
template <class C>
int hanging_piece_penalty(uint16_t x, int bit, PieceSet attackers, PieceSet defenders, int sign,
                          bool skewer, const HangingContext& context);
// The same with the skewer choice and whether the mover gives check (a negative sign) as
// constants, for the threat analysis.
// (There `attackers` is never empty.)
template <class C, bool skewer, bool checking>
int hanging_piece_penalty_as(uint16_t x, int bit, PieceSet attackers, PieceSet defenders,
                             const HangingContext& context);

// Whether a set holds at most one piece: s & (s - 1) tested for zero. (The set less one passed
// through an empty asm: the compiler would make the test a population count, worked out bit by
// bit on this target.)
inline bool at_most_one(PieceSet s) {
  uint32_t less = s - 1u;
  asm("" : "+r"(less));
  return (s & less) == 0;
}
