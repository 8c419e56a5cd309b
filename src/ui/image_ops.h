// Operations on images in memory: tiling, fills, frames, mirroring, the capture-blink outline
// pass, rectangle copies, scaling and convex quadrilateral fills. All of them stay inside the
// destination image.
#pragma once

#include "ui/rect.h"

struct Image;

struct QuadPoint {
  int16_t x, y;
};

// One scanline's span of a quadrilateral.
struct QuadSpan {
  int16_t left, right;
};
constexpr int kQuadEdgeRows = 639;

struct QuadEdgeTable {
  int top = 0;     // screen row of the first entry
  int rows = 0;    // entries used
  QuadSpan span[kQuadEdgeRows];
};

// Fills `dest`, which stands for the screen area from rect's top-left, with `tile` anchored at
// screen multiples of the tile size; never past the destination's extent.
void TileIntoImage(Image* dest, const Image* tile, const Rect& rect);
void FillImageRect(Image* image, const Rect& rect, int colour);
void OutlineImageRect(Image* image, const Rect& rect, int colour);
void FillImage(Image* image, int rows, int colour);
// Reverses every row; images wider than 1,020 pixels are left alone.
void MirrorImage(Image* image);
void ScatterOutline(const Image* source, Image* dest);
void CopyImageRect(const Image* source, Image* dest, int sx, int sy, int dx, int dy, int w, int h,
                   bool transparent);
// Writes source scaled by scale/256 into dest (from its top-left); the size written goes to
// out_width and out_height.
void ScaleImage(const Image* source, Image* dest, int* out_width, int* out_height, int scale);
void QuadEdges(const QuadPoint corners[4], QuadEdgeTable* table);
void FillQuad(Image* image, const QuadPoint corners[4], int colour);
void FillQuadClipped(Image* image, const QuadPoint corners[4], const Rect& clip, int colour);
