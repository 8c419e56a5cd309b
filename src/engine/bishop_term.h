// The bishops: the bishop pair, bad bishops, bishop against knights; sets the opposite-coloured
// bishops flag of the evaluation.
#pragma once

#include <array>
#include <cstdint>

#include "engine/eval_colour.h"

// Rows by the number of pawns (0-8) of the side with the bishop or the pair.
using BishopRow = std::array<int16_t, 9>;
inline constexpr BishopRow kPairAgainstOne = {174, 174, 174, 174, 156, 138, 129, 120, 111};
inline constexpr BishopRow kPairAgainstNone = {348, 348, 348, 348, 312, 276, 261, 243, 225};
inline constexpr BishopRow kBishopQueenNoRook = {-88, -88, -88, -79, -61, 0, 61, 79, 105};
inline constexpr BishopRow kBishopRookNoQueen = {87, 87, 87, 87, 80, 73, 67, 60, 53};
inline constexpr BishopRow kBishopQueenAndRook = {104, 104, 104, 104, 104, 69, 34, 17, 0};
inline constexpr BishopRow kBishopMinorOnly = {92, 92, 92, 84, 84, 77, 38, 0, -23};

// C the mover; C's bishops counted among its surviving pieces.
template <class C>
int bishop_term();
// Own and enemy pawns against C's bishop (bit own_bishop) and the other side's bishop
// (enemy_bishop), either 0 when not given; halved when both are.
template <class C>
int bad_bishop(PieceSet own_bishop, PieceSet enemy_bishop);
