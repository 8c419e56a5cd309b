#include "ui/board_3d_input.h"

#include <cstring>

#include "ui/blit.h"
#include "ui/board_paint.h"
#include "ui/image.h"
#include "ui/image_ops.h"
#include "ui/mouse_pointer.h"
#include "ui/piece_set.h"
#include "ui/screen.h"
#include "ui/ui_input.h"

namespace {

// The large size class of the black-and-white set; White's kinds are 0-5.
constexpr int kMonoLargeClass = 2;
constexpr int kKinds = 12, kWhiteKinds = 6;

// The box is the one the sprite is drawn in, every column of an odd-width image included.
bool opaque_at(const DisplayPiece* p, int x, int y) {
  const Image* image = p->image;
  if (!image) return false;
  const Rect box = SpriteRect(image, p->x, p->y);
  if (!PointInRect(x, y, box)) return false;
  return GetImagePixel(image, x - box.x1, y - box.y1) != 0;
}

const Image* symbol_of(const DisplayPiece* p) {
  if (p->kind < 0 || p->kind >= kKinds) return nullptr;
  return mono_images[kMonoPieces + kKinds * kMonoLargeClass + p->kind];
}

// The symbol on its tile, bottom centre at the foot point.
void put_symbol(const DisplayPiece* p) {
  const Image* symbol = symbol_of(p);
  if (!symbol) return;
  Image* tile = CreateImage(symbol->width, symbol->height);
  if (!tile) return;
  std::memset(tile->pixels, p->kind < kWhiteKinds ? ui_light_colour : ui_dark_colour,
              size_t(tile->width) * tile->height);
  CopyImageRect(symbol, tile, 0, 0, 0, 0, symbol->width, symbol->height, true);
  const Rect r = SpriteRect(tile, p->x, p->y);
  PutHook(tile, r.x1, r.y1, r.x2, r.y2);
  FreeImage(&tile);
}

void repaint_sprites(bool with_tiles) {
  for (DisplayPiece* p = draw_list; p; p = p->next) {
    if (p->image) RepaintRect(SpriteRect(p->image, p->x, p->y));
    if (with_tiles)
      if (const Image* symbol = symbol_of(p)) RepaintRect(SpriteRect(symbol, p->x, p->y));
  }
}

}  // namespace

DisplayPiece* PieceAtPoint3D(int x, int y, int* dx, int* dy) {
  DisplayPiece* hit = nullptr;
  // The list runs from back to front: the last sprite hit is the front-most.
  for (DisplayPiece* p = draw_list; p; p = p->next)
    if (opaque_at(p, x, y)) hit = p;
  if (hit) *dx = hit->x - x, *dy = hit->y - y;
  return hit;
}

void DrawPieceSymbols3D() {
  HidePointer();
  pieces_hidden = 1;
  repaint_sprites(false);
  for (DisplayPiece* p = draw_list; p; p = p->next) put_symbol(p);
  ShowPointer();
}

void RestorePieces3D() {
  HidePointer();
  pieces_hidden = 0;
  repaint_sprites(true);
  ShowPointer();
}

void ShowPieceSymbols3D() {
  static bool running = false;
  if (running) return;
  running = true;
  DrawPieceSymbols3D();
  WaitMouseRelease();
  RestorePieces3D();
  running = false;
}
