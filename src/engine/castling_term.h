// The castling term of the positional sum: how each king stands with respect to castling, the
// cover of a castled king, back-rank danger and open files at the kings.
#pragma once

#include <cstdint>

#include "engine/eval_colour.h"

// The wing value of the castled king (wing_castle_values of the root preparation): White
// kingside, White queenside, Black kingside, Black queenside.
int wing_castle_value(int index);

// castling_side<C> - castling_side<Other>, with the open-file corrections; C is the mover.
template <class C>
int castling_balance();
// How C's king stands.
template <class C>
int castling_side();
// The cover of a king castled short (around g2) and long (around b2).
template <class C>
int castle_cover_kingside();
template <class C>
int castle_cover_queenside();
