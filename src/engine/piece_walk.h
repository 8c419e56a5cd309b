// A walk over the pieces of a set with the first two pieces unrolled.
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
