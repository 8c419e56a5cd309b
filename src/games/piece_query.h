// Piece words, piece indexes and the piece query that the notation writers read a board through.
#pragma once

#include <cstdint>

#include "engine/move.h"

// A board's answer to "what stands here": kind 0 the PieceIndex on the square, 1 its piece
// number, 2 the PieceIndex taken by the last move made; kPieceQueryEmpty for an empty square.
using PieceQueryFn = int (*)(uint16_t square, int kind);
constexpr int kPieceQueryEmpty = -32768;
enum PieceQueryKind { kQueryPiece = 0, kQueryNumber = 1, kQueryTaken = 2 };

// PieceIndex of a piece word of the rules board or the engine board: king bit first, then the
// pawn bit, knight, orthogonal slider (queen when the diagonal bit is also set), else bishop;
// black adds 6.
constexpr PieceIndex piece_index(uint16_t word) {
  int kind;
  if (word & kPcKing) kind = 5;
  else if (word & kPcPawn) kind = 0;
  else if (word & kPcKnight) kind = 1;
  else if (word & kPcStraight) kind = (word & kPcDiagonal) ? 4 : 3;
  else kind = 2;
  return static_cast<PieceIndex>(kind + ((word & kPcBlack) ? 6 : 0));
}
