// Development (minor pieces still at home, blocked centre pawns, early queen moves) and the
// centre: space, pieces bearing on the four centre squares, outposts.
#pragma once

#include <array>
#include <cstdint>

#include "engine/eval_colour.h"

namespace development_detail {
constexpr std::array<int16_t, 73> make_table() {
  std::array<int16_t, 73> t{};
  for (int i = 0; i < 73; ++i) {
    const int d = i - 36;
    t[i] = static_cast<int16_t>(21 * d + 18 * ((d > 0) - (d < 0)));
  }
  return t;
}
}  // namespace development_detail

// Indexed by (the other side's count - the mover's count + 36): 21 x (i - 36) + 18 x sign.
inline constexpr std::array<int16_t, 73> kDevelopmentTable = development_detail::make_table();

// C's development deficit count.
template <class C>
int development_count();
// C's count, the one kept from its last evaluation when none of its inputs has changed since
// (the side to move's count: the mover's moves between two of its evaluations mostly leave all
// of them alone).
template <class C>
int development_count_kept();
// The table entry for the two counts, from C's side (C the mover).
template <class C>
int development_term();
// Space, centre and outposts, C's minus the other side's.
template <class C>
int centre_control();
