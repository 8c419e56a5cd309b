// Set-up mode on the 3D board: the palette's piece images taken from the 3D set by its layout
// style, and a new piece dragged from the pointer onto the board.
#pragma once

#include "ui/board_view.h"

// DragNewPiece's results besides a square.
constexpr int kNewPieceOffBoard = -1;  // a click off the board
constexpr int kNewPieceGivenUp = -2;   // the right button or Esc

// Slot of the palette image of kind 0-11 for a 3D set of layout style 0-4; -1 for another style.
int PaletteSlot3D(int style, int kind);
// The twelve palette images of the 3D set in use; false (out untouched) when one is missing.
bool PaletteImages3D(const Image* out[12]);
// The new piece (a free entry given its kind and square) follows the pointer, its foot point
// at the pointer, until it is dropped: a square, kNewPieceOffBoard or kNewPieceGivenUp. The
// entry is free again at the end.
int DragNewPiece(DisplayPiece* piece, int x, int y);
