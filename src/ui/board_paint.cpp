/*
 * Paints the board area of the main screen, either as a whole screen or as one rectangle at a
 * time. RepaintScreen draws the layers straight to the screen in order: background, board image,
 * coordinates, pieces, square marks, then clocks, panels and the menu bar. RepaintRect clips the
 * rectangle and composes it off screen in the sprite buffer. ComposeRect lays down background,
 * board and marks there, then RepaintRect copies the sprites of the draw list over them and puts
 * the result in one piece. RedrawSprite refreshes one piece's image and repaints the box around
 * its foot point through RepaintRect. All of them read the shared view state: view_mode (0 is the
 * 3D view), board_rect, board_image, sprite_buffer and square_marks.
 */
#include "ui/board_paint.h"

#include <algorithm>
#include <cstring>

#include "ui/blit.h"
#include "ui/board_3d.h"
#include "ui/board_links.h"
#include "ui/board_view.h"
#include "ui/font.h"
#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/image_ops.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/screen.h"
#include "ui/setup_palette.h"
#include "ui/ui_services.h"

// Read only by RepaintScreen, and only in the 2D views (view_mode not 0).
uint8_t coordinates_on = 1;
uint8_t scribble_drawn = 0;

namespace {

// Rows 0-17: the menu bar and its bottom line.
constexpr int16_t kMenuBarRows = 18;

// Only the 2D views have a background texture; the 3D view gets null, and callers then fill with
// background_colour.
const Image* background_texture() {
  return view_mode != 0 ? image_table[kSlotBackgroundTexture] : nullptr;
}

// Puts the whole board image at board_rect; nothing is drawn when no board image was built.
void put_board_image() {
  if (!board_image) return;
  PutHook(board_image, board_rect.x1, board_rect.y1, board_rect.x2, board_rect.y2);
}

// A marked 3D square: its quadrilateral filled where it meets the composed rectangle.
void mark_quad(Image* image, const Rect& rect, int index) {
  // SquareQuad gives screen coordinates. They are shifted to the image's origin and then clipped
  // to the image's bounds.
  QuadPoint q[4];
  SquareQuad(index, q);
  for (QuadPoint& p : q) p.x = int16_t(p.x - rect.x1), p.y = int16_t(p.y - rect.y1);
  // A mark value of 1 paints colour 1; any other non-zero mark paints ui_face_colour.
  int colour = square_marks[index] == 1 ? 1 : ui_face_colour;
  FillQuadClipped(image, q, Rect{0, 0, int16_t(image->width - 1), int16_t(image->height - 1)}, colour);
}

}  // namespace

// The low two bits of board_orientation pick which label string runs along the bottom and which
// along the left, and whether each runs backwards. With the default orientation 2, the files a-h
// run left to right along the bottom, and the ranks run reversed down the left, so the top row is
// labelled 8.
void DrawCoordinates() {
  static const char* kFiles = "abcdefgh";
  static const char* kRanks = "12345678";
  const char* bottom;
  const char* left;
  bool bottom_reversed = false, left_reversed = false;
  switch (board_orientation & 3) {
    case 0: bottom = kRanks, left = kFiles; break;
    case 1: bottom = kRanks, left = kFiles, bottom_reversed = left_reversed = true; break;
    case 2: bottom = kFiles, left = kRanks, left_reversed = true; break;
    default: bottom = kFiles, left = kRanks, bottom_reversed = true; break;
  }
  // The drawing colour and both alignment globals are saved here and restored at the end, so the
  // caller's text settings are left as they were.
  uint8_t saved_colour = drawing_colour;
  uint8_t saved_h = text_align_horizontal, saved_v = text_align_vertical;
  drawing_colour = ui_light_colour;
  text_align_horizontal = 1, text_align_vertical = 1;
  // Holds a one-character string; the second byte stays its terminator.
  char text[2] = {0, 0};
  for (int i = 0; i < 8; ++i) {
    text[0] = bottom[bottom_reversed ? 7 - i : i];
    // Each label sits two rows below the board and 4 columns left of its square's centre. With
    // board_rect.x1 100, offset 0 and 40-column squares, label i=0 is drawn at x 116.
    DrawText(board_rect.x1 + board_offset_x + square_size_x / 2 - 4 + i * square_size_x, board_rect.y2 + 2, text);
    text[0] = left[left_reversed ? 7 - i : i];
    // Rank or file labels go 9 columns left of the board, 8 rows above each square's vertical
    // middle.
    DrawText(board_rect.x1 - 9, board_rect.y1 + board_offset_y + square_size_y / 2 - 8 + i * square_size_y, text);
  }
  drawing_colour = saved_colour;
  text_align_horizontal = saved_h, text_align_vertical = saved_v;
}

// The layers are drawn back to front, so each later step covers the earlier ones. The pointer
// stays hidden from the first drawing step until the menu bar is done.
void RepaintScreen(uint8_t clear) {
  HidePointer();
  if (clear) {
    const Image* texture = background_texture();
    if (texture)
      TileScreen(texture, Rect{0, 0, kScreenColumns - 1, kScreenRows - 1});
    else
      BankedFillRect(0, 0, kScreenColumns, kScreenRows, background_colour);
  }
  put_board_image();
  if (view_mode != 0 && coordinates_on) DrawCoordinates();
  // pieces_hidden leaves out every sprite here, including a dragged one, unlike RepaintRect.
  if (!pieces_hidden)
    for (DisplayPiece* p = draw_list; p; p = p->next)
      if (p->image) MaskedPut(p->image, p->x - p->image->width / 2, p->y - p->image->height + 1, 0, 0);
  RepaintMarkedSquares();
  UI_SERVICE(update_clocks)(1);
  UI_SERVICE(redraw_panels)(0xFFFF, 1);
  // The setup palette is reopened only in the 2D views, and only when the setup-mode link exists
  // and reports on.
  if (view_mode != 0 && board_links().setup_mode && board_links().setup_mode()) OpenSetupPalette(0, 0);
  // The whole screen was cleared, or the 3D picture was put over rows 0-17: the menu bar is
  // drawn again over it.
  if (clear || view_mode == 0) UI_SERVICE(redraw_menu_bar)();
  ShowPointer();
}

// Fills `image` as the picture of screen rectangle `rect`, with the image's (0,0) at (rect.x1,
// rect.y1). The background is skipped when rect lies wholly inside board_rect, because the board
// image then covers every pixel.
void ComposeRect(Image* image, const Rect& rect) {
  if (!image) return;
  Rect inside;
  bool meets_board = IntersectRect(rect, board_rect, &inside);
  bool wholly_inside = meets_board && inside.x1 == rect.x1 && inside.y1 == rect.y1 &&
                       inside.x2 == rect.x2 && inside.y2 == rect.y2;
  if (!wholly_inside) {
    const Image* texture = background_texture();
    if (texture)
      TileIntoImage(image, texture, rect);
    else
      FillImage(image, image->height, background_colour);
  }
  // The source position is relative to board_rect and the destination relative to rect; only the
  // overlap computed above is copied.
  if (meets_board && board_image)
    CopyImageRect(board_image, image, inside.x1 - board_rect.x1, inside.y1 - board_rect.y1,
                  inside.x1 - rect.x1, inside.y1 - rect.y1, RectWidth(inside), RectHeight(inside), false);
  // Marks are painted last so they cover the board image. In the 3D view a mark is the square's
  // quadrilateral; otherwise it is the square's rectangle clipped to rect.
  if (marks_present) {
    for (int i = 0; i < 64; ++i) {
      if (!square_marks[i]) continue;
      if (view_mode == 0) {
        mark_quad(image, rect, i);
        continue;
      }
      Rect square, part;
      SquareRect(i, &square);
      if (!IntersectRect(square, rect, &part)) continue;
      int colour = square_marks[i] == 1 ? 1 : ui_face_colour;
      FillImageRect(image, Rect{int16_t(part.x1 - rect.x1), int16_t(part.y1 - rect.y1),
                                int16_t(part.x2 - rect.x1), int16_t(part.y2 - rect.y1)}, colour);
    }
  }
}

// With scribbles on screen, the whole screen is repainted instead and the flag is cleared first.
void RepaintRect(const Rect& rect_in) {
  if (scribble_drawn) {
    scribble_drawn = 0;
    RepaintScreen(0);
    return;
  }
  if (!sprite_buffer) return;
  Rect rect = rect_in;
  // Row 0 is never repainted.
  rect.y1 = std::max<int16_t>(rect.y1, 1);
  // The 3D picture fills the screen: a repaint keeps off the menu bar's rows.
  if (view_mode == 0) rect.y1 = std::max<int16_t>(rect.y1, kMenuBarRows);
  // Keep the rectangle on the screen and within the sprite buffer.
  rect.x1 = std::max<int16_t>(rect.x1, 0);
  // Limiting x2 and y2 against the sprite buffer keeps the canvas no wider and no taller than the
  // buffer. For a 150-column buffer and x1 10, x2 becomes at most 159.
  rect.x2 = std::min<int16_t>(rect.x2, kScreenColumns - 1);
  rect.y2 = std::min<int16_t>(rect.y2, kScreenRows - 1);
  rect.x2 = std::min<int16_t>(rect.x2, int16_t(rect.x1 + sprite_buffer->width - 1));
  rect.y2 = std::min<int16_t>(rect.y2, int16_t(rect.y1 + sprite_buffer->height - 1));
  // A rectangle that clipping has left empty repaints nothing.
  if (rect.x1 > rect.x2 || rect.y1 > rect.y2) return;
  // The canvas owns no pixels; it borrows the sprite buffer's, so only one rectangle can be
  // composed at a time.
  Image canvas{uint16_t(RectWidth(rect)), uint16_t(RectHeight(rect)), nullptr};
  // The canvas rows are packed at the canvas width inside the sprite buffer's pixels.
  canvas.pixels = sprite_buffer->pixels;
  HidePointer();
  ComposeRect(&canvas, rect);
  // Sprites are copied in draw-list order, so later ones cover earlier ones.
  for (DisplayPiece* p = draw_list; p; p = p->next) {
    if (!p->image) continue;
    // While pieces are hidden, only the dragged piece is still drawn.
    if (pieces_hidden && p != dragged_piece) continue;
    Rect sprite = SpriteRect(p->image, p->x, p->y), part;
    if (!IntersectRect(sprite, rect, &part)) continue;
    CopyImageRect(p->image, &canvas, part.x1 - sprite.x1, part.y1 - sprite.y1, part.x1 - rect.x1,
                  part.y1 - rect.y1, RectWidth(part), RectHeight(part), true);
  }
  PutHook(&canvas, rect.x1, rect.y1, rect.x2, rect.y2);
  ShowPointer();
}

// In the 2D views, a piece with no image of its own takes the set image of its kind; kinds outside
// 0-11 keep their image.
void RedrawSprite(DisplayPiece* piece) {
  if (!piece) return;
  if (view_mode == 0) {
    // A 3D piece put back without an image takes the one of its square.
    if (!piece->image) ChooseSprite3D(piece, SquareOffset(piece->square), piece->x, piece->y);
  } else if (piece->kind >= 0 && piece->kind < 12 && !piece->own_image) {
    piece->image = piece_images[piece->kind];
  }
  BuildDrawList();
  Rect r;
  // The repaint box has the sprite limits' size, centred on x with its bottom row on y. Sprite
  // limit width 41 at x 120 gives columns 100-140; limit height 51 at y 300 gives rows 251-300. It
  // is clipped to board_rect, and nothing is repainted when it misses the board.
  r.x1 = int16_t(piece->x - (sprite_limit_width - 1) / 2);
  r.x2 = int16_t(r.x1 + sprite_limit_width - 1);
  r.y1 = int16_t(piece->y - sprite_limit_height + 2);
  r.y2 = piece->y;
  Rect clipped;
  if (IntersectRect(r, board_rect, &clipped)) RepaintRect(clipped);
}
