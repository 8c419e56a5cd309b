// Mouse on the 3D board: the pixel-exact hit test over the depth-sorted sprites and the view of
// the pieces as flat black-and-white symbols while the right button is held.
#pragma once

#include "ui/board_view.h"

// The front-most sprite whose image has a non-transparent pixel under the point, with the
// offset from the point to its foot point; null when none.
DisplayPiece* PieceAtPoint3D(int x, int y, int* dx, int* dy);
// Hides the 3D pieces and shows each as its large black-and-white symbol on a tile of its
// side's colour until the button is released. Not re-entered while it runs.
void ShowPieceSymbols3D();
// Its two halves: the pieces hidden and the symbols drawn; the pieces shown again.
void DrawPieceSymbols3D();
void RestorePieces3D();
