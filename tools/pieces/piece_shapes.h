// The six chess pieces drawn from vector shapes in a 100 x 100 design grid (y down, the base
// on row 92), each a stack of outlined parts with shading and detail lines.
#pragma once

#include "raster.h"

struct PieceStyle {
  Rgb light;        // body colour where the light falls (left)
  Rgb shade;        // body colour on the shadow side (right)
  Rgb edge;         // outline
  Rgb detail;       // detail lines drawn on the body
  Rgb highlight;    // a soft highlight stripe on the left
  double highlight_strength;
  double outline;   // outline width in pixels
  double detail_width;  // detail line width in pixels
};

// kind: 0 pawn, 1 knight, 2 bishop, 3 rook, 4 queen, 5 king.
void DrawPiece(Painter& painter, int kind, const PieceStyle& style);
