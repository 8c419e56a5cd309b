// A position for the board view given as 64 squares (index rank x 8 + file, a1 = 0), with the
// pieces numbered as the engine numbers them (White's pawns 0-7, knights 8-9, bishops 10-11,
// rooks 12-13, queen 14, king 15; Black's 16 higher). Used where no engine board is behind
// the view (tools, tests).
#pragma once

#include "engine/move.h"
#include "ui/board_view.h"

// Installs the position as the board view's piece source; false when a side has more than
// 16 pieces (the extra pieces are left out).
bool SetBoardPosition(const PieceIndex squares[64]);
// Moves the piece standing on `from` to `to` keeping its number (a piece on `to` is taken
// off), as a move does on the engine board; false when `from` is empty.
bool MoveBoardPiece(SquareOffset from, SquareOffset to);
