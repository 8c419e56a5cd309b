// Moves entered on the board with the mouse: dragging a piece to its target, clicking the
// piece and then the target, or the target and then the piece. Every entry ends in a lookup in
// the legal moves of the position on the board; only a move found there is returned. The right
// button scribbles freehand lines over the 2D board.
#pragma once

#include <cstdint>

#include "engine/move.h"
#include "ui/board_view.h"

// Left button on the board: 1 with `move` set when a legal move was chosen, else 0 (a set-up
// click gives the set-up code's result).
int HandleBoardClick(Move* move, int x, int y);
// The three entry paths, each with HandleBoardClick's result.
int PickUpPiece(DisplayPiece* piece, Move* move, int x, int y, int dx, int dy);
int DragPieceMove(DisplayPiece* piece, Move* move, int x, int y, int dx, int dy);
int DestinationClick(SquareOffset square, Move* move);
// Where a dragged piece's foot point may go: inside the board's squares, the image kept on it.
struct DragLimits {
  int x_min, x_max, y_min, y_max;
};
DragLimits PieceDragLimits(const Image* image);
void ClampToDragLimits(const DragLimits& limits, int* x, int* y);
// The display piece under a point with the offset from the point to its grip; null when none.
DisplayPiece* PieceAtPoint(int x, int y, int* dx, int* dy);
// Marks the targets of the legal moves from a square (kind 1) and of the display's second list
// (kind 2); 1 when nothing was marked.
int MarkMoveTargets(SquareOffset square);
// Right button on the board: lines on the 2D board while a button is held; the flat symbols on
// the 3D board.
void BoardRightClick(int x, int y);
void ScribbleOnBoard(int x, int y);
