// Walks over the pieces of a set, or the squares of a 64-bit set, with the first two unrolled.
#pragma once

#include "engine/engine_data.h"

// f(b) for each bit b of a set, lowest first. The first and the second bit each have a test of
// their own: how many pieces of a kind there are varies from node to node, and one loop exit for
// all of them mispredicts.
template <class F>
[[gnu::always_inline]] inline void each_of_set(PieceSet set, F&& f) {
  if (!set) return;
  f(__builtin_ctz(set));
  PieceSet rest = static_cast<PieceSet>(set & (set - 1));
  if (!rest) return;
  f(__builtin_ctz(rest));
  for (rest &= static_cast<PieceSet>(rest - 1); rest; rest &= static_cast<PieceSet>(rest - 1)) f(__builtin_ctz(rest));
}

// The same for the squares of a 64-bit set.
template <class F>
[[gnu::always_inline]] inline void each_of_squares(uint64_t set, F&& f) {
  if (!set) return;
  f(__builtin_ctzll(set));
  uint64_t rest = set & (set - 1);
  if (!rest) return;
  f(__builtin_ctzll(rest));
  for (rest &= rest - 1; rest; rest &= rest - 1) f(__builtin_ctzll(rest));
}
