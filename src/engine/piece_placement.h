// Piece placement, the evaluation's trapped-pieces term: pieces without safe moves, rooks and
// the queen on open and half-open files and on the seventh rank, bishops trapped on a7 or h7,
// knights whose forward squares are taken away.
#pragma once

#include <array>
#include <cstdint>

#include "engine/eval_colour.h"

// By the number of blocked forward squares of a knight (0-4).
inline constexpr std::array<int16_t, 5> kKnightForwardTable = {0, 0, 14, 54, 130};

// C's placement with the given sets (flag 0: C is the mover, its sets masked by the surviving
// pieces; flag 1: C is the side to move).
template <class C>
int trapped_pieces(PieceSet queens, PieceSet rooks, PieceSet bishops, PieceSet knights, int flag);
// The mover's placement minus the side to move's.
template <class C>
int trapped_pieces_term();
// Mobility traps: 0 with two or more safe moves, else a penalty (the moves walked cell by cell;
// the term finds them by faster means).
template <class C>
int trapped_piece(uint16_t cell, int kind);
// +23 when the rook can reach a pawnless file along its rank, else -23.
template <class C>
int rook_open_file_access(uint16_t rook);
// Whether the two rooks can meet on a safe cell where a rank of one crosses the file of the other.
template <class C>
bool rooks_can_connect(uint16_t a, uint16_t b);
