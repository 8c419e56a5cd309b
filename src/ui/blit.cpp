/*
 * Writes pixels through the banked video window, where screen byte offsets fall into 65,536-byte
 * banks. Each rectangle is clipped, walked row by row, and split wherever a row runs into the next
 * bank. BankedInitRows fills row_bank, which BankedSelectRow uses with row_offset to select the
 * bank that holds a pixel. banked_rows then steps through banks with BankedNextBank and hands each
 * in-bank run to a fill or a masked copy, while plain copies and tiling pack a block for
 * gfx::put_image.
 */
#include "ui/blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/screen.h"

namespace {

constexpr uint32_t kWindowSize = 65536;
// Counts every bank selection, for BankSwitchCount; g_bank is the bank last selected here.
uint32_t g_bank_switches = 0;
int g_bank = 0;

void select(int bank) {
  g_bank = bank;
  ++g_bank_switches;
  gfx::select_bank(bank);
}

// Writes n bytes at a window offset (offset + n <= window size); bytes beyond video memory
// are dropped.
template <typename Writer>
void window_write(uint32_t offset, uint32_t n, Writer write) {
  uint8_t* p = gfx::window_a(offset);
  if (!p) return;
  // Cut to the bytes the window holds from offset on, which drops writes past video memory.
  size_t span = std::min<size_t>(n, gfx::window_a_span(offset));
  write(p, 0u, uint32_t(span));
}

// Walks the rows of a clipped screen rectangle through the bank window, calling
// write(dest, first column, count) for each run of bytes inside one bank.
template <typename RowWriter>
void banked_rows(int x, int y, int w, int h, RowWriter write_row) {
  uint32_t offset = BankedSelectRow(x, y);
  // A row is written in one piece when it starts more than a line's bytes before the window end,
  // or when its w bytes end before 65,536.
  uint32_t crossing_limit = kWindowSize - bytes_per_line;
  for (int row = 0; row < h; ++row) {
    if (offset < crossing_limit || offset + uint32_t(w) < kWindowSize) {
      window_write(offset, uint32_t(w), [&](uint8_t* p, uint32_t, uint32_t n) { write_row(row, p, 0, n); });
      offset += uint32_t(w);
    } else {
      // A split row writes the part up to the window end, switches bank, then writes the rest from
      // column first. With 640 bytes per line, offset 65,300 and w 400 write 236 bytes, then 164
      // bytes at offset 0.
      uint32_t first = std::min<uint32_t>(uint32_t(w), kWindowSize - offset);
      window_write(offset, first, [&](uint8_t* p, uint32_t, uint32_t n) { write_row(row, p, 0, n); });
      offset += first;
      // A run that ends exactly at 65,536 still switches bank, so the next offset stays in range.
      if (offset == kWindowSize) {
        BankedNextBank();
        offset -= kWindowSize;
      }
      if (first < uint32_t(w)) {
        uint32_t rest = uint32_t(w) - first;
        window_write(offset, rest, [&](uint8_t* p, uint32_t, uint32_t n) { write_row(row, p, first, n); });
        offset += rest;
      }
    }
    // Moves on to the next row's start: in that example, 164 + 240 gives offset 404, which is
    // 65,300 + 640 - 65,536.
    offset += uint32_t(bytes_per_line) - uint32_t(w);
    while (offset >= kWindowSize) {
      BankedNextBank();
      offset -= kWindowSize;
    }
  }
  gfx::mark_dirty();
}

bool clip(int& x, int& y, int& w, int& h, int& sx, int& sy) {
  // Off the left or top edge, the source start moves by the overhang: x -10 with w 50 gives sx 10,
  // w 40, x 0.
  if (x < 0) sx -= x, w += x, x = 0;
  if (y < 0) sy -= y, h += y, y = 0;
  w = std::min(w, kScreenColumns - x);
  h = std::min(h, kScreenRows - y);
  return w > 0 && h > 0;
}

// Puts the w x h part of an image at (sx, sy) on the screen at (x, y) in copy mode.
void put_region(const Image* image, int sx, int sy, int x, int y, int w, int h) {
  if (!image || w <= 0 || h <= 0) return;
  // Block layout: width and height as little-endian 16-bit words, two more header bytes, then h
  // packed rows of w pixels.
  std::vector<uint8_t> block(size_t(w) * h + 6);
  block[0] = uint8_t(w), block[1] = uint8_t(w >> 8);
  block[2] = uint8_t(h), block[3] = uint8_t(h >> 8);
  block[4] = 8, block[5] = 0;
  for (int row = 0; row < h; ++row)
    std::memcpy(&block[6 + size_t(row) * w], image->pixels + size_t(sy + row) * image->width + sx,
                size_t(w));
  gfx::put_image(x, y, block.data());
}

void tile(const Image* image, const Rect& rect, int phase_x, int phase_y) {
  if (!image || image->width == 0 || image->height == 0) return;
  Rect r = rect;
  r.x1 = std::max<int16_t>(r.x1, 0), r.y1 = std::max<int16_t>(r.y1, 0);
  r.x2 = std::min<int16_t>(r.x2, kScreenColumns - 1), r.y2 = std::min<int16_t>(r.y2, kScreenRows - 1);
  if (r.x1 > r.x2 || r.y1 > r.y2) return;
  // The modulo is made non-negative so tiles stay aligned to the phase point: phase 0, y1 100 and
  // image height 32 start at image row 4.
  int ty = ((r.y1 - phase_y) % image->height + image->height) % image->height;
  for (int y = r.y1; y <= r.y2;) {
    int h = std::min(image->height - ty, r.y2 - y + 1);
    int tx = ((r.x1 - phase_x) % image->width + image->width) % image->width;
    for (int x = r.x1; x <= r.x2;) {
      int w = std::min(image->width - tx, r.x2 - x + 1);
      put_region(image, tx, ty, x, y, w, h);
      x += w;
      // Only the first piece in each row or column starts partway into the image.
      tx = 0;
    }
    y += h;
    ty = 0;
  }
}

}  // namespace

void BankedInitRows() {
  uint16_t accumulator = 0;
  int bank = 0;
  for (int y = 0; y < kScreenRows; ++y) {
    row_bank[y] = uint16_t(bank);
    // Each row gets the bank its first byte lies in, before the line is added. With 640 bytes per
    // line the sum passes 65,535 while row 102 is processed, so row 103 onward lies in bank 1.
    uint32_t sum = uint32_t(accumulator) + bytes_per_line;
    accumulator = uint16_t(sum);
    if (sum > 0xFFFF) ++bank;
  }
}

uint32_t BankedSelectRow(int x, int y) {
  uint32_t o = uint32_t(row_offset[y]) + uint32_t(x);
  // When row_offset plus x carries past 65,535, the pixel lies in the following bank; the low 16
  // bits are its window offset.
  int bank = row_bank[y] + int(o >> 16);
  // The bank is also selected again when gfx's current bank differs from the one recorded here.
  if (bank != g_bank || gfx::current_bank != bank) select(bank);
  return o & 0xFFFF;
}

void BankedNextBank() { select(g_bank + 1); }

uint32_t BankSwitchCount() { return g_bank_switches; }

void BankedFillRect(int x, int y, int w, int h, int colour) {
  int sx = 0, sy = 0;
  if (!clip(x, y, w, h, sx, sy)) return;
  banked_rows(x, y, w, h, [&](int, uint8_t* p, uint32_t, uint32_t n) {
    std::memset(p, colour, n);
  });
}

void MaskedPut(const Image* image, int x, int y, int w, int h) {
  if (!image) return;
  // Zero pixels are transparent, and the run is cropped to the image's size.
  if (w == 0 || h == 0) w = image->width, h = image->height;
  w = std::min<int>(w, image->width);
  h = std::min<int>(h, image->height);
  int sx = 0, sy = 0;
  if (!clip(x, y, w, h, sx, sy)) return;
  banked_rows(x, y, w, h, [&](int row, uint8_t* p, uint32_t first, uint32_t n) {
    const uint8_t* src = image->pixels + size_t(sy + row) * image->width + sx + first;
    for (uint32_t i = 0; i < n; ++i)
      if (src[i]) p[i] = src[i];
  });
}

void PutHook(const Image* image, int x1, int y1, int x2, int y2) {
  if (!image) return;
  int w = std::min(x2 - x1 + 1, int(image->width));
  int h = std::min(y2 - y1 + 1, int(image->height));
  put_region(image, 0, 0, x1, y1, w, h);
}

void PutImagePart(const Image* image, const Rect& rect, int sx, int sy) {
  // A negative source start draws nothing, whereas PutImageMaskedPart moves it to 0.
  if (!image || sx < 0 || sy < 0) return;
  int w = std::min(RectWidth(rect), image->width - sx);
  int h = std::min(RectHeight(rect), image->height - sy);
  put_region(image, sx, sy, rect.x1, rect.y1, w, h);
}

void PutImageMaskedPart(const Image* image, int x, int y, int sx, int sy, int w, int h) {
  if (!image) return;
  sx = std::max(sx, 0), sy = std::max(sy, 0);
  w = std::min(w, image->width - sx);
  h = std::min(h, image->height - sy);
  if (!clip(x, y, w, h, sx, sy)) return;
  banked_rows(x, y, w, h, [&](int row, uint8_t* p, uint32_t first, uint32_t n) {
    const uint8_t* src = image->pixels + size_t(sy + row) * image->width + sx + first;
    for (uint32_t i = 0; i < n; ++i)
      if (src[i]) p[i] = src[i];
  });
}

// Tiles aligned to the screen origin.
void TileScreen(const Image* image, const Rect& rect) { tile(image, rect, 0, 0); }

// Tiles with the image's top-left corner at the rectangle's corner.
void TileFromCorner(const Image* image, const Rect& rect) { tile(image, rect, rect.x1, rect.y1); }
