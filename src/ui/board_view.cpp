/*
 * Holds the board view's shared state: orientation, geometry, the board image, the sprite buffer,
 * four display-piece tables, the draw list, the dragged piece and the square marks. It converts
 * between square offsets (file in bits 4-6, rank in bits 8-10), screen cells and indices 0-63, and
 * delegates to the 3D functions when view_mode is 0. BuildBoardImage must run before the geometry
 * queries, since it sets board_rect, the square size and the piece images. The piece source
 * installed by SetBoardPieceSource feeds BuildDisplayPieces; PlaceSprites then sets foot points
 * and images, and BuildDrawList orders the sprites for painting. Dragging runs BeginSpriteDrag,
 * then MoveDraggedSprite as often as needed, then DropDraggedSprite or RemoveDraggedSprite.
 */
#include "ui/board_view.h"

#include <algorithm>
#include <cstring>

#include "ui/board_3d.h"
#include "ui/board_paint.h"
#include "ui/image.h"
#include "ui/image_ops.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

// Only the low two bits are used. With 2, files run left to right and rank 8 is the top row.
uint8_t board_orientation = 2;
Rect board_rect{};
Image* board_image = nullptr;
int16_t square_size_x = 40, square_size_y = 40;
int16_t board_offset_x = 0, board_offset_y = 0;
int16_t sprite_limit_width = 0, sprite_limit_height = 0;
// A fixed-point factor where 256 is 1:1.
int32_t board_scale = 256;
Image* sprite_buffer = nullptr;
Image* piece_images[12];

DisplayPiece display_table_shown[kDisplayPieceCount];
DisplayPiece display_table_record[kDisplayPieceCount];
DisplayPiece display_table_target[kDisplayPieceCount];
DisplayPiece display_table_screen[kDisplayPieceCount];
// Points at one of the tables; all lookups and drawing go through it.
DisplayPiece* display_pieces = display_table_shown;
// Bit j is set when entry j has no piece; every bit is set until BuildDisplayPieces first runs.
uint32_t absent_pieces = 0xFFFFFFFF;
// Linked through `next`; list order is drawing order, back to front.
DisplayPiece* draw_list = nullptr;
DisplayPiece* dragged_piece = nullptr;

// 0 is no mark, 1 paints colour 1, any other value paints ui_face_colour.
uint8_t square_marks[64];
uint8_t marks_present = 0;
// HighlightMove sets it to 2; while it is non-zero, the next MarkSquare first clears all marks.
int32_t move_highlight_age = 0;

uint8_t plain_board = 0;
uint8_t show_move_targets = 1;
uint8_t pieces_hidden = 0;

namespace {

BoardPieceFn g_piece_source = nullptr;

// Fatal message for a board image or sprite buffer that cannot be allocated.
constexpr int kMessageNoMemory = 78;

// An offset keeps the file in bits 4-6 and the rank in bits 8-10.
int file_of(SquareOffset s) { return (s >> 4) & 7; }
int rank_of(SquareOffset s) { return (s >> 8) & 7; }

constexpr int kDragRectMarginRows = 2;

// Picks which group of 12 piece images is used: view modes 0 and 1 use group 2, mode 4 uses group
// 1 and every other mode group 0. Mode 4 thus uses slots kSlotPieces2D + 12 to + 23.
int size_class(int mode) {
  switch (mode) {
    case 1: return 2;
    case 4: return 1;
    case 0: return 2;
    default: return 0;
  }
}

// The drag rectangle: the sprite's box with two rows of margin above it.
void rect_of_sprite_at(const DisplayPiece* piece, int x, int y, Rect* r) {
  *r = SpriteRect(piece->image, x, y);
  r->y1 = int16_t(r->y1 - kDragRectMarginRows);
}

// Overlapping boxes are repainted as their union in one pass. Separate boxes are repainted one by
// one, so the gap between them is left alone.
void repaint_pair(const Rect& old_rect, const Rect& new_rect) {
  Rect u;
  if (IntersectRect(old_rect, new_rect, nullptr)) {
    UnionRect(old_rect, new_rect, &u);
    RepaintRect(u);
  } else {
    RepaintRect(old_rect);
    RepaintRect(new_rect);
  }
}

// The box last repainted for the drag; the next move repaints it again to erase the old sprite.
Rect g_drag_rect{};

// A 3D sprite away from its square takes the image of the square under it, or the nearest.
void choose_sprite_at(DisplayPiece* piece, int x, int y) {
  // Off the board PointToSquare3D gives 0, and the nearest square is used instead.
  SquareOffset square = PointToSquare3D(x, y);
  ChooseSprite3D(piece, square ? square : NearestSquare3D(x, y), x, y);
}

}  // namespace

void SetBoardPieceSource(BoardPieceFn source) { g_piece_source = source; }

// With orientation 2, e2 (file 4, rank 1) lands at column 4, row 6.
Cell SquareToCell(SquareOffset square) {
  int f = file_of(square), r = rank_of(square);
  switch (board_orientation & 3) {
    case 0: return {r, f};
    case 1: return {7 - r, 7 - f};
    case 2: return {f, 7 - r};
    default: return {7 - f, r};
  }
}

// The inverse of SquareToCell for each orientation.
SquareOffset CellToSquare(int column, int row) {
  int f, r;
  switch (board_orientation & 3) {
    case 0: r = column, f = row; break;
    case 1: r = 7 - column, f = 7 - row; break;
    case 2: f = column, r = 7 - row; break;
    default: f = 7 - column, r = row; break;
  }
  return cell_offset(f, r);
}

// Indices run row by row from a8 = 0 to h1 = 63; e2 gives 4 + 6 × 8 = 52.
int SquareToIndex(SquareOffset square) { return file_of(square) + (7 - rank_of(square)) * 8; }

// Turns the index back into an offset, then into a cell for the current orientation.
Cell IndexToCell(int index) { return SquareToCell(cell_offset(index & 7, 7 - (index >> 3))); }

// Uses the same file and rank as SquareToCell with a different mapping per orientation; in
// orientation 2 the rank is not flipped.
Cell SquareToDepthCell(SquareOffset square) {
  int f = file_of(square), r = rank_of(square);
  switch (board_orientation & 3) {
    case 0: return {r, 7 - f};
    case 1: return {7 - r, f};
    case 2: return {f, r};
    default: return {7 - f, 7 - r};
  }
}

// The box is centred on x with its bottom row on y; a 41x51 image at (120, 200) gives {100, 150,
// 140, 200}. A null image gives x2 < x1 and y1 > y2, an empty box.
Rect SpriteRect(const Image* image, int x, int y) {
  int w = image ? image->width : 0, h = image ? image->height : 0;
  int16_t x1 = int16_t(x - w / 2), y1 = int16_t(y - h + 1);
  return Rect{x1, y1, int16_t(x1 + w - 1), int16_t(y)};
}

void BuildBoardImage() {
  int s = kViewSquareSize[view_mode];
  const Rect& layout_board = current_layout->rects[kPanelBoard];
  int frame = 0, size = 8 * s;
  FreeImage(&board_image);
  // Without a 2D picture, or with the plain board chosen, the board is drawn as an 8x8
  // checkerboard of s-sized squares with a ui_dark_colour outline.
  if (plain_board || !board_picture_2d) {
    board_image = CreateImage(size, size);
    if (!board_image) ui_fatal_message(kMessageNoMemory);
    bool turned = (board_orientation & 2) == 0;
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i) {
        // Square parity flips with orientation bit 1, because orientations 0 and 1 swap rows and
        // columns. So a1 comes out in ui_face_colour in all four orientations.
        bool light = turned ? ((i + j) % 2 == 1) : ((i + j) % 2 == 0);
        FillImageRect(board_image, Rect{int16_t(i * s), int16_t(j * s), int16_t(i * s + s - 1), int16_t(j * s + s - 1)},
                      light ? ui_light_colour : ui_face_colour);
      }
    OutlineImageRect(board_image, Rect{0, 0, int16_t(size - 1), int16_t(size - 1)}, ui_dark_colour);
    board_scale = 256;
  } else {
    int picture_square = piece_set_header_2d.Word(kHeaderSquareSize);
    int picture_frame = piece_set_header_2d.Word(kHeaderFrameWidth);
    // s × 256 / picture square size: with s 40 and a 48-pixel picture square, the scale is 213,
    // and a 10-pixel frame becomes 10 × 213 / 256 = 8. The image is then 320 + 16 + 5 = 341 pixels
    // square.
    board_scale = picture_square > 0 ? s * 256 / picture_square : 256;
    frame = std::max(0, picture_frame * board_scale / 256);
    int image_size = size + 2 * frame + 5;
    board_image = CreateImage(image_size, image_size);
    if (!board_image) ui_fatal_message(kMessageNoMemory);
    // The image is zeroed before scaling, so any pixels the scaled picture does not reach stay 0.
    std::memset(board_image->pixels, 0, size_t(image_size) * image_size);
    ScaleImage(board_picture_2d, board_image, nullptr, nullptr, board_scale);
    size += 2 * frame;
  }
  square_size_x = square_size_y = int16_t(s);
  board_offset_x = board_offset_y = int16_t(frame);
  // The frame moves the rectangle up and left, so that the squares start at the layout's board
  // corner; it is clamped at 0.
  int x1 = std::max(0, layout_board.x1 - frame), y1 = std::max(0, layout_board.y1 - frame);
  // The rectangle is the whole image; a wide frame may pass the screen's edge, where drawing,
  // reading the screen and the BMP export cut it.
  board_rect = Rect{int16_t(x1), int16_t(y1), int16_t(x1 + size - 1), int16_t(y1 + size - 1)};
  int cls = size_class(view_mode);
  int w = 0, h = 0;
  for (int k = 0; k < 12; ++k) {
    // The plain board uses the mono piece images; otherwise the 2D set's images of the size group
    // are used. The sprite limits are the largest piece width and height, plus 1.
    Image* image = plain_board ? mono_images[kMonoPieces + 12 * cls + k] : image_table[kSlotPieces2D + 12 * cls + k];
    piece_images[k] = image;
    if (image) w = std::max<int>(w, image->width), h = std::max<int>(h, image->height);
  }
  sprite_limit_width = int16_t(w + 1);
  sprite_limit_height = int16_t(h + 1);
}

void PrepareBoardGeometry() {
  if (!ThreeDSetsOff()) LoadPerspective(piece_set_header_3d);
  // Both globals are set here on every call; this function sets no other state apart from the
  // sprite buffer.
  applied_view_mode = view_mode == 0 ? 1 : 0;
  picture_orientation = 2;
  FreeImage(&sprite_buffer);
  int w = std::max(largest_piece_width_2d, largest_piece_width_3d) + 1;
  int h = std::max(largest_piece_height_2d, largest_piece_height_3d) + 1;
  for (const Image* image : mono_images)
    if (image) w = std::max<int>(w, image->width + 1), h = std::max<int>(h, image->height + 1);
  // The buffer is three times the largest piece size over the 2D, 3D and mono images (each plus 1)
  // in each direction. It bounds the rectangle RepaintRect can compose at once.
  sprite_buffer = CreateImage(3 * w, 3 * h);
  if (!sprite_buffer) ui_fatal_message(kMessageNoMemory);
}

// In 2D the foot point is the column's centre, and the row is min(sprite_limit_height,
// square_size_y - 1) below the square's top. With 40-pixel squares and a limit of 51 it is the
// square's bottom row, 39.
void SquareFootPoint(SquareOffset square, int* x, int* y) {
  Cell c = SquareToCell(square);
  if (view_mode == 0) return FootPoint3D(c, x, y);
  *x = board_rect.x1 + board_offset_x + c.column * square_size_x + square_size_x / 2;
  *y = board_rect.y1 + board_offset_y + c.row * square_size_y +
       std::min<int>(sprite_limit_height, square_size_y - 1);
}

// x2 and y2 are one past the square's last pixel, clamped to board_rect.
void SquareRect(int index, Rect* rect) {
  if (view_mode == 0) return SquareRect3D(index, rect);
  Cell c = IndexToCell(index);
  int x1 = board_rect.x1 + board_offset_x + c.column * square_size_x;
  int y1 = board_rect.y1 + board_offset_y + c.row * square_size_y;
  *rect = Rect{int16_t(x1), int16_t(y1), int16_t(std::min<int>(board_rect.x2, x1 + square_size_x)),
               int16_t(std::min<int>(board_rect.y2, y1 + square_size_y))};
}

void SquareRectWithPiece(int index, Rect* rect) {
  SquareRect(index, rect);
  // A standing 3D piece rises above its square.
  if (view_mode == 0) rect->y1 = int16_t(rect->y1 - sprite_limit_height);
}

// 0 means no square: a point left of, above, right of or below the eight squares. With dx 85 and
// 40-pixel squares, the column is 2.
SquareOffset PointToSquare(int x, int y) {
  if (view_mode == 0) return PointToSquare3D(x, y);
  int dx = x - (board_rect.x1 + board_offset_x), dy = y - (board_rect.y1 + board_offset_y);
  if (dx < 0 || dy < 0 || square_size_x <= 0) return 0;
  int column = dx / square_size_x, row = dy / square_size_y;
  if (column > 7 || row > 7) return 0;
  return CellToSquare(column, row);
}

// Dead pieces are skipped. The dragged piece is appended last, so it is drawn on top of every
// other sprite.
void BuildDrawList() {
  if (view_mode == 0) return BuildDrawList3D();
  DisplayPiece* first = nullptr;
  DisplayPiece** tail = &first;
  for (int i = 0; i < kDisplayPieceCount; ++i) {
    DisplayPiece* p = &display_pieces[i];
    if (p->kind < 0 || p == dragged_piece) continue;
    *tail = p;
    tail = &p->next;
  }
  if (dragged_piece && dragged_piece->kind >= 0) {
    *tail = dragged_piece;
    tail = &dragged_piece->next;
  }
  *tail = nullptr;
  draw_list = first;
}

// In 3D each piece gets its square's image. In 2D any owned image is freed and the set image of
// the kind is used, or none for kinds 12 and up.
void PlaceSprites() {
  for (int i = 0; i < kDisplayPieceCount; ++i) {
    DisplayPiece& p = display_pieces[i];
    if (p.kind < 0) continue;
    int x, y;
    SquareFootPoint(SquareOffset(p.square), &x, &y);
    p.x = int16_t(x), p.y = int16_t(y);
    if (view_mode == 0) {
      ChooseSprite3D(&p, SquareOffset(p.square), x, y);
      continue;
    }
    if (p.own_image) FreeImage(&p.image);
    p.image = p.kind < 12 ? piece_images[p.kind] : nullptr;
    p.own_image = 0;
  }
  BuildDrawList();
}

// Each entry is reset, after freeing its owned image, and then filled from the piece source. An
// entry stays dead, with its bit set in absent_pieces, when there is no source, the source returns
// false or the kind is 12 or more.
void BuildDisplayPieces(DisplayPiece* table) {
  absent_pieces = 0;
  for (int j = 0; j < kDisplayPieceCount; ++j) {
    DisplayPiece& p = table[j];
    if (p.own_image) FreeImage(&p.image);
    p = DisplayPiece{-1, 0, 0, 0, nullptr, 0, -1, nullptr};
    PieceIndex kind = kNoPiece;
    SquareOffset square = 0;
    if (g_piece_source && g_piece_source(j, &kind, &square) && kind < 12) {
      p.kind = kind;
      p.square = int16_t(square);
      int x, y;
      SquareFootPoint(square, &x, &y);
      p.x = int16_t(x), p.y = int16_t(y);
    } else {
      absent_pieces |= 1u << j;
    }
  }
}

// Names are refreshed, then the current table is rebuilt from the source and placed, and the
// screen is repainted last.
void RefreshBoard(uint8_t clear) {
  UI_SERVICE(update_player_names)(0);
  BuildDisplayPieces(display_pieces);
  PlaceSprites();
  RepaintScreen(clear);
}

// Empty squares are 128. Here the index is rank × 8 + file (a1 = 0), unlike SquareToIndex.
void GetDisplayBoard(uint8_t out[64]) {
  std::memset(out, 128, 64);
  for (int i = 0; i < kDisplayPieceCount; ++i) {
    const DisplayPiece& p = display_pieces[i];
    if (p.kind < 0) continue;
    out[rank_of(SquareOffset(p.square)) * 8 + file_of(SquareOffset(p.square))] = uint8_t(p.kind);
  }
}

// A query outside 0-2 gives 0 and a missing piece gives 0x8000. Query 1 gives the entry number in
// the table, 0 and 2 give the kind.
int DisplayPieceAt(SquareOffset square, int query) {
  DisplayPiece* p = FindDisplayPiece(square, display_pieces);
  if (query < 0 || query > 2) return 0;
  if (!p) return 0x8000;
  return query == 1 ? int(p - display_pieces) : p->kind;
}

// Returns the first live entry on the square, comparing only the kSquareMask bits.
DisplayPiece* FindDisplayPiece(SquareOffset square, DisplayPiece* table) {
  for (int i = 0; i < kDisplayPieceCount; ++i)
    if (table[i].kind >= 0 && (table[i].square & kSquareMask) == (square & kSquareMask)) return &table[i];
  return nullptr;
}

// Searches the draw list, so dead pieces are not found but the dragged piece is.
DisplayPiece* FindSpriteOnSquare(SquareOffset square) {
  for (DisplayPiece* p = draw_list; p; p = p->next)
    if ((p->square & kSquareMask) == (square & kSquareMask)) return p;
  return nullptr;
}

// Returns the sprite drawn just before `piece`, or null for the first one; a piece that is not in
// the list is fatal.
DisplayPiece* SpriteBehind(DisplayPiece* piece) {
  DisplayPiece* behind = nullptr;
  for (DisplayPiece* p = draw_list; p; p = p->next) {
    if (p == piece) return behind;
    behind = p;
  }
  ui_fatal("no piece behind");
}

// The last sprite in the list is drawn on top; null when the list is empty.
DisplayPiece* FrontSprite() {
  DisplayPiece* last = draw_list;
  while (last && last->next) last = last->next;
  return last;
}

// Kind 0 clears this square's mark but leaves marks_present set. Returns the square's index.
int MarkSquare(SquareOffset square, int kind) {
  if (move_highlight_age != 0) {
    ClearSquareMarks(1);
    move_highlight_age = 0;
  }
  int index = SquareToIndex(square);
  square_marks[index] = uint8_t(kind);
  if (kind) marks_present = 1;
  return index;
}

void ClearSquareMarks(uint8_t repaint) {
  if (!marks_present) return;
  uint8_t old[64];
  // The old marks are kept so that only the squares that had one are repainted, and they are
  // cleared before the repaint, so those squares are drawn without them.
  std::memcpy(old, square_marks, 64);
  std::memset(square_marks, 0, 64);
  marks_present = 0;
  if (repaint)
    for (int i = 0; i < 64; ++i)
      if (old[i]) RepaintSquare(i);
}

// Does nothing visible unless some mark is set.
void RepaintMarkedSquares() {
  for (int i = 0; i < 64; ++i)
    if (square_marks[i]) RepaintSquare(i);
}

void RepaintSquare(int index) {
  Rect r;
  SquareRectWithPiece(index, &r);
  RepaintRect(r);
}

void HighlightMove(Move move) {
  // With move targets turned off, no marks change at all.
  if (!show_move_targets) return;
  ClearSquareMarks(1);
  int from = SquareToIndex(move_from_cell(move)), to = SquareToIndex(move_to(move) & kSquareMask);
  square_marks[from] = 1;
  square_marks[to] = 1;
  marks_present = 1;
  RepaintSquare(from);
  RepaintSquare(to);
  // Age 2 makes the next MarkSquare clear these two marks first.
  move_highlight_age = 2;
}

// `n` is an entry number in the current table. The draw list is not rebuilt here; the first move
// or the drop puts the piece last.
void BeginSpriteDrag(int n) {
  dragged_piece = &display_pieces[n];
  rect_of_sprite_at(dragged_piece, dragged_piece->x, dragged_piece->y, &g_drag_rect);
}

void MoveDraggedSprite(int x, int y) {
  DisplayPiece* p = dragged_piece;
  // No repaint when there is no dragged piece or it has not moved.
  if (!p || (p->x == x && p->y == y)) return;
  Rect old_rect = g_drag_rect;
  p->x = int16_t(x), p->y = int16_t(y);
  // In 3D the image follows the square under the point.
  if (view_mode == 0) choose_sprite_at(p, x, y);
  BuildDrawList();
  Rect new_rect;
  rect_of_sprite_at(p, x, y, &new_rect);
  repaint_pair(old_rect, new_rect);
  g_drag_rect = new_rect;
}

// Clearing the dragged piece before BuildDrawList puts it back in table order; RedrawSprite then
// repaints it at its place.
void DropDraggedSprite(int x, int y) {
  MoveDraggedSprite(x, y);
  DisplayPiece* p = dragged_piece;
  dragged_piece = nullptr;
  if (p) {
    BuildDrawList();
    RedrawSprite(p);
  }
}

// Moves the piece and repaints the drag box at its new place only; the old place is not repainted
// here.
void DrawSpriteAt(DisplayPiece* piece, int x, int y) {
  piece->x = int16_t(x), piece->y = int16_t(y);
  if (view_mode == 0)
    choose_sprite_at(piece, x, y);
  else if (piece->kind >= 0 && piece->kind < 12)
    piece->image = piece_images[piece->kind];
  BuildDrawList();
  Rect r;
  rect_of_sprite_at(piece, x, y, &r);
  RepaintRect(r);
}

void RemoveDraggedSprite(int x, int y) {
  DisplayPiece* p = dragged_piece;
  if (!p) return;
  Rect r;
  // The box is measured while the image is still set, because afterwards it would be empty.
  rect_of_sprite_at(p, x, y, &r);
  p->kind = -1;
  if (p->own_image) FreeImage(&p->image);
  p->image = nullptr;
  p->own_image = 0;
  dragged_piece = nullptr;
  BuildDrawList();
  RepaintRect(r);
}

// Only the shown, record and target tables are cleared here.
void FreeSpriteImages() {
  DisplayPiece* tables[3] = {display_table_shown, display_table_record, display_table_target};
  for (DisplayPiece* table : tables)
    for (int i = 0; i < kDisplayPieceCount; ++i) {
      if (table[i].own_image) FreeImage(&table[i].image);
      table[i].own_image = 0;
      table[i].depth_cell = -1;
    }
  // In the 3D view the board image is the set's picture, which the set owns.
  if (board_image == board_picture_3d)
    board_image = nullptr;
  else
    FreeImage(&board_image);
}
