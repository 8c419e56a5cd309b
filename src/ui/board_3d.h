// The 3D board (view mode 0): the square grid from the 3D set's perspective table, the depth
// scale, foot points, squares under a point, the sprite image by the set's layout style and
// the draw list sorted by depth.
#pragma once

#include <cstdint>

#include "ui/board_view.h"
#include "ui/image_ops.h"

struct PieceSetHeader;

// The 27 numbers: far-edge x of the nine column lines, near-edge x, y of the nine row lines.
constexpr int kPerspectiveNumbers = 27;
constexpr int kFarX = 0, kNearX = 9, kRowY = 18;
extern int16_t perspective_table[kPerspectiveNumbers];
// Corner points [column line][row line], column lines left to right, row lines top to bottom.
extern QuadPoint square_grid[9][9];
// Depth scale: far width x 1,000,000 / near width, and its growth per screen row.
extern int32_t far_scale;
extern int32_t scale_per_row;

// Layout styles of a 3D set (header byte 12).
enum ThreeDStyle : int {
  kStyleSingle = 0,       // one image per kind, unscaled
  kStylePrescaled = 1,    // 4 columns x 8 depths per kind
  kStyleScaled = 2,       // one image per kind, scaled by depth
  kStyleOrientations = 3, // four sets of 12, one per orientation, scaled
  kStyleTwoSides = 4,     // two sets of 12, the second for orientation 3, scaled
};

// Takes the table and the depth scale from the 3D header.
void LoadPerspective(const PieceSetHeader& header);
// True when the table, as stored and mirrored, puts every grid point of a picture of the given
// size on the screen, its row lines run downwards and both edges have a width.
bool PerspectiveFitsScreen(const PieceSetHeader& header, int picture_width, int picture_height);
void BuildSquareGrid();
void MirrorPerspective();

void SquareQuad(int index, QuadPoint corners[4]);
void FootPoint3D(Cell cell, int* x, int* y);
void SquareRect3D(int index, Rect* rect);
SquareOffset PointToSquare3D(int x, int y);
SquareOffset NearestSquare3D(int x, int y);
// Depth scale (256 = 1.0) of a sprite whose foot is on screen row y.
int DepthScale256(int y);
// Chooses the piece's image for its foot point (x, y) on `square` by the layout style.
void ChooseSprite3D(DisplayPiece* piece, SquareOffset square, int x, int y);
// The live entries sorted by foot row, nearer ones later; equal rows keep table order.
void BuildDrawList3D();
