/*
 * Maps the 3D board picture onto squares and picks the piece sprites for it. LoadPerspective
 * copies the set's table and derives the depth scale, MirrorPerspective may flip the table, and
 * BuildSquareGrid then places the picture in board_rect and fills square_grid. The square queries
 * all read that grid. DepthScale256 turns a foot row into a sprite scale for ChooseSprite3D, and
 * BuildDrawList3D links the live pieces back to front.
 */
#include "ui/board_3d.h"

#include <algorithm>
#include <cstring>

#include "ui/image.h"
#include "ui/piece_set.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

int16_t perspective_table[kPerspectiveNumbers];
QuadPoint square_grid[9][9];
int32_t far_scale = 1000000;
int32_t scale_per_row = 0;

namespace {

constexpr int64_t kScaleOne = 1000000;
constexpr int kMessageNoMemory = 78;
// Images per kind of a prescaled set, and per column.
constexpr int kPrescaledPerKind = 32, kPrescaledDepths = 8, kPrescaledColumns = 4;
constexpr int kKinds = 12;
// Cache key bit of a mirrored prescaled image.
constexpr int kMirroredKey = 0x200;

// Column line i's x at row y, linear from its far x at the first row line to its near x at the
// last: far 100, near 60, rows 50 to 450 and y 250 give 100 + 200 x -40 / 400 = 80. A zero row
// span gives the far x instead of dividing by zero.
int grid_x(const int16_t* t, int i, int y) {
  int span = t[kRowY + 8] - t[kRowY];
  if (span == 0) return t[kFarX + i];
  return t[kFarX + i] + (y - t[kRowY]) * (t[kNearX + i] - t[kFarX + i]) / span;
}

void fill_grid(const int16_t* t, QuadPoint grid[9][9]) {
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j) grid[i][j] = QuadPoint{int16_t(grid_x(t, i, t[kRowY + j])), t[kRowY + j]};
}

// Reflects the 18 x values about the width and reverses each group of nine so they still run left
// to right; with width 400, far x 100 to 320 become 300 to 80, reversed to 80 to 300. The row
// values stay as they are.
void mirror_table(int16_t* t, int width) {
  for (int i = 0; i < 18; ++i) t[i] = int16_t(width - t[i]);
  std::reverse(t + kFarX, t + kFarX + 9);
  std::reverse(t + kNearX, t + kNearX + 9);
}

bool grid_on_screen(const int16_t* t) {
  for (int j = 0; j < 8; ++j)
    if (t[kRowY + j + 1] <= t[kRowY + j]) return false;
  if (t[kFarX + 8] <= t[kFarX] || t[kNearX + 8] <= t[kNearX]) return false;
  QuadPoint grid[9][9];
  fill_grid(t, grid);
  for (auto& line : grid)
    for (const QuadPoint& p : line)
      if (p.x < 0 || p.x >= kScreenColumns || p.y < 0 || p.y >= kScreenRows) return false;
  return true;
}

void read_table(const PieceSetHeader& header, int16_t* t) {
  for (int i = 0; i < kPerspectiveNumbers; ++i) t[i] = int16_t(header.Word(kHeaderPerspective + 2 * i));
}

// Signed area test: the point lies on the inner side of (or on) every edge of the quadrilateral.
bool in_quad(const QuadPoint q[4], int x, int y) {
  // A point inside gives cross products of one sign for either winding; zero, on an edge, is
  // allowed.
  bool negative = false, positive = false;
  for (int k = 0; k < 4; ++k) {
    const QuadPoint &a = q[k], &b = q[(k + 1) % 4];
    long cross = long(b.x - a.x) * (y - a.y) - long(b.y - a.y) * (x - a.x);
    if (cross < 0) negative = true;
    if (cross > 0) positive = true;
  }
  return !(negative && positive);
}

// The corners go round the cell, as in_quad needs.
void cell_quad(int column, int row, QuadPoint q[4]) {
  q[0] = square_grid[column][row];
  q[1] = square_grid[column + 1][row];
  q[2] = square_grid[column + 1][row + 1];
  q[3] = square_grid[column][row + 1];
}

// own_image marks images allocated here, which are freed before being replaced; table images are
// shared and never freed.
void set_own_image(DisplayPiece* piece, Image* image) {
  if (piece->own_image) FreeImage(&piece->image);
  piece->image = image;
  piece->own_image = image ? 1 : 0;
}

void set_table_image(DisplayPiece* piece, Image* image) {
  if (piece->own_image) FreeImage(&piece->image);
  piece->image = image;
  piece->own_image = 0;
}

// An own copy of `source` scaled by the depth scale of foot row y.
Image* scaled_copy(const Image* source, int y) {
  if (!source || !sprite_buffer) return nullptr;
  int w = 0, h = 0;
  ScaleImage(source, sprite_buffer, &w, &h, DepthScale256(y));
  // The image is at least 1 x 1 and zero-filled, so pixels the scaled copy does not cover stay 0.
  Image* image = CreateImage(std::max(w, 1), std::max(h, 1));
  if (!image) ui_fatal_message(kMessageNoMemory);
  std::memset(image->pixels, 0, size_t(image->width) * image->height);
  CopyImageRect(sprite_buffer, image, 0, 0, 0, 0, w, h, false);
  return image;
}

void choose_prescaled(DisplayPiece* piece, SquareOffset square) {
  Cell cell = SquareToDepthCell(square);
  bool mirrored = cell.column >= kPrescaledColumns;
  int column = mirrored ? 7 - cell.column : cell.column;
  // Columns 4 to 7 reuse columns 3 to 0, mirrored: kind 2 on column 5, row 3 gives column 2 and
  // number 64 + 16 + 3 = 83, with key 83 | 0x200.
  int number = piece->kind * kPrescaledPerKind + column * kPrescaledDepths + cell.row;
  // The cache tells a mirrored image from the plain one of the same number.
  int key = number | (mirrored ? kMirroredKey : 0);
  // An unchanged key with an image present keeps that image, so the mirrored copy is not rebuilt
  // on every call.
  if (key == piece->depth_cell && piece->image) return;
  piece->depth_cell = int16_t(key);
  const Image* source = image_table[kSlotPieces3D + number];
  if (!mirrored) return set_table_image(piece, const_cast<Image*>(source));
  Image* copy = source ? CopyImage(source) : nullptr;
  if (source && !copy) ui_fatal_message(kMessageNoMemory);
  MirrorImage(copy);
  set_own_image(piece, copy);
}

int scaled_set(int style) {
  if (style == kStyleOrientations) return board_orientation & 3;
  if (style == kStyleTwoSides) return (board_orientation & 3) == 3 ? 1 : 0;
  return 0;
}

}  // namespace

void LoadPerspective(const PieceSetHeader& header) {
  read_table(header, perspective_table);
  int far_width = perspective_table[kFarX + 8] - perspective_table[kFarX];
  int near_width = perspective_table[kNearX + 8] - perspective_table[kNearX];
  int last_row = perspective_table[kRowY + 8];
  // Far width 240 over near width 400 gives 600000; with the last row line at 400, scale_per_row
  // is 400000 / 400 = 1000.
  far_scale = near_width > 0 ? int32_t(far_width * kScaleOne / near_width) : int32_t(kScaleOne);
  scale_per_row = last_row > 0 ? int32_t((kScaleOne - far_scale) / last_row) : 0;
}

bool PerspectiveFitsScreen(const PieceSetHeader& header, int picture_width, int picture_height) {
  // The table must also fit mirrored about the picture width, since MirrorPerspective may be
  // applied later.
  if (picture_width > kScreenColumns || picture_height > kScreenRows) return false;
  int16_t t[kPerspectiveNumbers];
  read_table(header, t);
  if (!grid_on_screen(t)) return false;
  mirror_table(t, picture_width);
  return grid_on_screen(t);
}

void BuildSquareGrid() {
  int w = board_picture_3d ? board_picture_3d->width : kScreenColumns;
  int h = board_picture_3d ? board_picture_3d->height : kScreenRows;
  // The picture is centred horizontally and rests on the bottom of the screen.
  int16_t x1 = int16_t(kScreenColumns / 2 - w / 2), y1 = int16_t(kScreenRows - h);
  board_rect = Rect{x1, y1, int16_t(x1 + w - 1), int16_t(y1 + h - 1)};
  fill_grid(perspective_table, square_grid);
}

void MirrorPerspective() {
  mirror_table(perspective_table, board_picture_3d ? board_picture_3d->width : kScreenColumns);
}

void SquareQuad(int index, QuadPoint corners[4]) {
  Cell c = IndexToCell(index);
  cell_quad(c.column, c.row, corners);
}

// The foot is the corners' average, lowered by a quarter of the left edge's height: corner rows
// 100 and 140 give 120 + 10 = 130.
void FootPoint3D(Cell c, int* x, int* y) {
  const QuadPoint &a = square_grid[c.column][c.row], &b = square_grid[c.column + 1][c.row];
  const QuadPoint &d = square_grid[c.column][c.row + 1], &e = square_grid[c.column + 1][c.row + 1];
  *x = (a.x + b.x + d.x + e.x) / 4;
  *y = (a.y + b.y + d.y + e.y) / 4 + (d.y - a.y) / 4;
}

void SquareRect3D(int index, Rect* rect) {
  QuadPoint q[4];
  SquareQuad(index, q);
  int x1 = std::min({q[0].x, q[1].x, q[2].x, q[3].x}), x2 = std::max({q[0].x, q[1].x, q[2].x, q[3].x});
  *rect = Rect{int16_t(x1), q[0].y, int16_t(x2), q[3].y};
}

SquareOffset PointToSquare3D(int x, int y) {
  // Cells are tried by column, then by row; on a shared edge the earlier cell wins, and 0 is
  // returned when no cell holds the point.
  for (int column = 0; column < 8; ++column)
    for (int row = 0; row < 8; ++row) {
      QuadPoint q[4];
      cell_quad(column, row, q);
      if (in_quad(q, x, y)) return CellToSquare(column, row);
    }
  return 0;
}

SquareOffset NearestSquare3D(int x, int y) {
  // The row is the count of row lines at or above y, less one. The column is the last line of that
  // row's top edge at or left of x. Both are clamped to 0-7, so points off the board map to an
  // edge square.
  int row = -1;
  for (int j = 0; j < 9; ++j)
    if (square_grid[0][j].y <= y) ++row;
  row = std::clamp(row, 0, 7);
  int column = 0;
  for (int i = 0; i < 9; ++i)
    if (square_grid[i][row].x <= x) column = i;
  return CellToSquare(std::clamp(column, 0, 7), row);
}

int DepthScale256(int y) {
  // For example, 600000 and 1000 per row at 400 rows below board_rect.y1 give (153600000 +
  // 102400000) / 1000000 = 256; the result is never below 1.
  int64_t scale = (int64_t(far_scale) * 256 + int64_t(scale_per_row) * (y - board_rect.y1) * 256) / kScaleOne;
  return int(std::max<int64_t>(scale, 1));
}

void ChooseSprite3D(DisplayPiece* piece, SquareOffset square, int, int y) {
  if (piece->kind < 0 || piece->kind >= kKinds) return;
  const int style = layout_style_3d;
  if (style == kStylePrescaled) return choose_prescaled(piece, square);
  const Image* source = image_table[kSlotPieces3D + kKinds * scaled_set(style) + piece->kind];
  if (style == kStyleSingle) return set_table_image(piece, const_cast<Image*>(source));
  set_own_image(piece, scaled_copy(source, y));
}

void BuildDrawList3D() {
  DisplayPiece* live[kDisplayPieceCount];
  int n = 0;
  for (int i = 0; i < kDisplayPieceCount; ++i)
    if (display_pieces[i].kind >= 0) live[n++] = &display_pieces[i];
  std::stable_sort(live, live + n, [](const DisplayPiece* a, const DisplayPiece* b) { return a->y < b->y; });
  // Each piece links to the next one; the last gets null, and draw_list is null when no piece is
  // live.
  for (int i = 0; i < n; ++i) live[i]->next = i + 1 < n ? live[i + 1] : nullptr;
  draw_list = n ? live[0] : nullptr;
}
