/*
 * Drawing operations on in-memory 8-bit images. clip_to_image and put keep every write inside the
 * target image. ScaleImage steps through the source in 8.8 fixed point. QuadEdges turns four
 * corners into a table of left/right spans, one per scanline; FillQuadClipped fills those spans
 * inside a clip rectangle, and FillQuad uses the whole image as the clip.
 */
#include "ui/image_ops.h"

#include <algorithm>
#include <cstring>

#include "ui/image.h"

namespace {

// Clamps r to the image in place. It returns false when nothing is left, which is always the case
// for an image of width or height 0, because its last index becomes -1.
bool clip_to_image(const Image* image, Rect& r) {
  r.x1 = std::max<int16_t>(r.x1, 0), r.y1 = std::max<int16_t>(r.y1, 0);
  r.x2 = std::min<int16_t>(r.x2, int16_t(image->width - 1));
  r.y2 = std::min<int16_t>(r.y2, int16_t(image->height - 1));
  return r.x1 <= r.x2 && r.y1 <= r.y2;
}

// Points off the image are dropped, so callers may pass unclipped coordinates.
void put(Image* image, int x, int y, int colour) {
  if (x >= 0 && y >= 0 && x < image->width && y < image->height)
    image->pixels[size_t(y) * image->width + x] = uint8_t(colour);
}

}  // namespace

void TileIntoImage(Image* dest, const Image* tile, const Rect& rect) {
  if (!dest || !tile || tile->width == 0 || tile->height == 0) return;
  // Up to the larger of the rectangle and the destination, but never past the destination.
  int w = std::min<int>(std::max(RectWidth(rect), int(dest->width)), dest->width);
  int h = std::min<int>(std::max(RectHeight(rect), int(dest->height)), dest->height);
  for (int y = 0; y < h; ++y) {
    // The double modulo keeps the tile row non-negative for negative screen coordinates. Example:
    // y1 = -3 with a tile height of 8 gives (-3 % 8 + 8) % 8 = 5.
    int sy = ((rect.y1 + y) % tile->height + tile->height) % tile->height;
    const uint8_t* src = tile->pixels + size_t(sy) * tile->width;
    uint8_t* out = dest->pixels + size_t(y) * dest->width;
    // The column phase restarts from rect.x1 on each row, so every row lines up with the same
    // screen-anchored tile grid.
    int sx = ((rect.x1) % tile->width + tile->width) % tile->width;
    for (int x = 0; x < w; ++x) {
      out[x] = src[sx];
      if (++sx == tile->width) sx = 0;
    }
  }
}

void FillImageRect(Image* image, const Rect& rect, int colour) {
  if (!image) return;
  Rect r = rect;
  // An empty clipped rectangle draws nothing.
  if (!clip_to_image(image, r)) return;
  for (int y = r.y1; y <= r.y2; ++y)
    std::memset(image->pixels + size_t(y) * image->width + r.x1, colour, size_t(r.x2 - r.x1 + 1));
}

void OutlineImageRect(Image* image, const Rect& rect, int colour) {
  if (!image) return;
  // The edges are not clipped; put drops each off-image point, so a frame that is partly off the
  // image still draws its visible edges.
  for (int x = rect.x1; x <= rect.x2; ++x) put(image, x, rect.y1, colour), put(image, x, rect.y2, colour);
  for (int y = rect.y1; y <= rect.y2; ++y) put(image, rect.x1, y, colour), put(image, rect.x2, y, colour);
}

void FillImage(Image* image, int rows, int colour) {
  if (!image || rows <= 0) return;
  // Rows are filled from the top and capped at the image height.
  rows = std::min<int>(rows, image->height);
  std::memset(image->pixels, colour, size_t(rows) * image->width);
}

void MirrorImage(Image* image) {
  if (!image || image->width > 1020) return;
  for (int y = 0; y < image->height; ++y) {
    uint8_t* row = image->pixels + size_t(y) * image->width;
    std::reverse(row, row + image->width);
  }
}

// Each non-zero source pixel from row 1 down is copied into dest, moved by one of four offsets in
// rotation: left, right, up-left, up-right. The rotation carries on across rows.
void ScatterOutline(const Image* source, Image* dest) {
  if (!source || !dest) return;
  static const int kDx[4] = {-1, 1, -1, 1};
  static const int kDy[4] = {0, 0, -1, -1};
  int turn = 0;
  for (int y = 1; y < source->height; ++y) {
    for (int x = 0; x < source->width; ++x) {
      uint8_t v = source->pixels[size_t(y) * source->width + x];
      if (!v) continue;
      put(dest, x + kDx[turn], y + kDy[turn], v);
      turn = (turn + 1) & 3;
    }
  }
}

void CopyImageRect(const Image* source, Image* dest, int sx, int sy, int dx, int dy, int w, int h,
                   bool transparent) {
  if (!source || !dest) return;
  // Clip against both images.
  if (sx < 0) dx -= sx, w += sx, sx = 0;
  if (sy < 0) dy -= sy, h += sy, sy = 0;
  if (dx < 0) sx -= dx, w += dx, dx = 0;
  if (dy < 0) sy -= dy, h += dy, dy = 0;
  // Then the size is cut to what remains in both the source and the destination.
  w = std::min({w, source->width - sx, dest->width - dx});
  h = std::min({h, source->height - sy, dest->height - dy});
  if (w <= 0 || h <= 0) return;
  for (int row = 0; row < h; ++row) {
    const uint8_t* s = source->pixels + size_t(sy + row) * source->width + sx;
    uint8_t* d = dest->pixels + size_t(dy + row) * dest->width + dx;
    if (!transparent) {
      std::memcpy(d, s, size_t(w));
    } else {
      // In transparent mode, zero source pixels leave the destination unchanged.
      for (int i = 0; i < w; ++i)
        if (s[i]) d[i] = s[i];
    }
  }
}

void ScaleImage(const Image* source, Image* dest, int* out_width, int* out_height, int scale) {
  int written_w = 0, written_h = 0;
  if (source && dest && scale > 0) {
    // With scale 256 the step is 256, one source pixel per output pixel. With scale 512 the step
    // is 128, so the source advances on every other output pixel and doubles the image. With scale
    // 128 the step is 512, which skips every other source pixel. A scale of 0 or less writes
    // nothing and reports 0×0.
    uint32_t step = 65536u / uint32_t(scale);  // 8.8 source pixels per output pixel
    uint32_t fy = 0;
    int sy = 0;
    int oy = 0;
    while (sy < source->height) {
      if (oy < dest->height) {
        const uint8_t* src_row = source->pixels + size_t(sy) * source->width;
        uint8_t* out = dest->pixels + size_t(oy) * dest->width;
        uint32_t fx = 0;
        int sx = 0, ox = 0;
        while (sx < source->width) {
          // Output columns past dest are still counted in ox but not written; written_w caps the
          // count at the destination width.
          if (ox < dest->width) out[ox] = src_row[sx];
          ++ox;
          uint32_t next = fx + step;
          sx += int((next >> 8) - (fx >> 8));
          fx = next;
        }
        written_w = std::min<int>(ox, dest->width);
      }
      ++oy;
      uint32_t next = fy + step;
      sy += int((next >> 8) - (fy >> 8));
      fy = next;
    }
    written_h = std::min<int>(oy, dest->height);
  }
  if (out_width) *out_width = written_w;
  if (out_height) *out_height = written_h;
}

void QuadEdges(const QuadPoint corners[4], QuadEdgeTable* table) {
  // The top corner: smallest y, then smallest x, the last one on a full tie.
  int top = 0;
  for (int i = 1; i < 4; ++i) {
    const QuadPoint& c = corners[i];
    const QuadPoint& t = corners[top];
    if (c.y < t.y || (c.y == t.y && c.x <= t.x)) top = i;
  }
  auto slope = [&](int from, int to) {
    int dx = corners[to].x - corners[from].x, dy = corners[to].y - corners[from].y;
    // The +1 keeps horizontal edges from dividing by zero. The ×1024 keeps enough precision to
    // compare the two edges leaving the top corner.
    return (dx * 1024) / (dy + 1);
  };
  // Corner indices are treated as cyclic neighbours: 0-1-2-3-0.
  int prev = (top + 3) & 3, next = (top + 1) & 3;
  // Walk so that the first chain runs down the left side.
  int dir = slope(top, prev) < slope(top, next) ? -1 : 1;
  auto step = [&](int i, int d) { return (i + d + 4) & 3; };
  int bottom_y = corners[0].y;
  for (int i = 1; i < 4; ++i) bottom_y = std::max<int>(bottom_y, corners[i].y);
  table->top = corners[top].y;
  // Spans beyond kQuadEdgeRows rows are not stored.
  table->rows = std::min(bottom_y - corners[top].y + 1, kQuadEdgeRows);
  // Left chain follows `dir`, the right chain the other way.
  int l0 = top, l1 = step(top, dir), r0 = top, r1 = step(top, -dir);
  for (int k = 0; k < table->rows; ++k) {
    int y = table->top + k;
    while (corners[l1].y < y && l1 != r1 && step(l1, dir) != r0) l0 = l1, l1 = step(l1, dir);
    while (corners[r1].y < y && r1 != l1 && step(r1, -dir) != l0) r0 = r1, r1 = step(r1, -dir);
    auto interp = [&](int a, int b) {
      int x0 = corners[a].x, y0 = corners[a].y, x1 = corners[b].x, y1 = corners[b].y;
      // A flat or upward edge yields its end x.
      if (y1 <= y0) return x1;
      // t is clamped so that x never extrapolates past the end corner. Example: the edge
      // (0,0)→(10,9) at y = 4 gives t = 5 and x = 0 + 10×5/10 = 5.
      int t = std::min(y - y0 + 1, y1 - y0 + 1);
      return x0 + (x1 - x0) * t / (y1 - y0 + 1);
    };
    int xl = interp(l0, l1), xr = interp(r0, r1);
    // The swap keeps left ≤ right even when the chains were assigned the wrong way round.
    if (xl > xr) std::swap(xl, xr);
    table->span[k] = QuadSpan{int16_t(xl), int16_t(xr)};
  }
}

void FillQuadClipped(Image* image, const QuadPoint corners[4], const Rect& clip, int colour) {
  if (!image) return;
  // The table is static and shared between calls, so its spans hold only until the next call.
  static QuadEdgeTable table;
  QuadEdges(corners, &table);
  Rect r = clip;
  if (!clip_to_image(image, r)) return;
  for (int k = 0; k < table.rows; ++k) {
    int y = table.top + k;
    // Rows outside the clipped rectangle are skipped; each span is also narrowed to the clip's
    // columns.
    if (y < r.y1 || y > r.y2) continue;
    int xl = std::max<int>(table.span[k].left, r.x1), xr = std::min<int>(table.span[k].right, r.x2);
    if (xl <= xr) std::memset(image->pixels + size_t(y) * image->width + xl, colour, size_t(xr - xl + 1));
  }
}

void FillQuad(Image* image, const QuadPoint corners[4], int colour) {
  if (!image) return;
  FillQuadClipped(image, corners, Rect{0, 0, int16_t(image->width - 1), int16_t(image->height - 1)}, colour);
}
