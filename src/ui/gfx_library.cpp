/*
 * Provides the graphics-library calls on top of the platform's linear framebuffer. set_mode
 * switches the platform video mode and resets the current bank and both window bases. select_bank
 * goes through bank_switch_routine; its library and VESA versions both place window A at the bank
 * shifted left by bank_shift, in granularity units. window_a, window_a_span and window_b_read turn
 * a 64 KB window offset into a framebuffer address through those bases. The pixel, line, bar and
 * image routines instead address pixels by x, y and the line length, clip to 640×480 and to the
 * framebuffer size, and report changes through mark_dirty.
 */
#include "ui/gfx_library.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace gfx {

// Starts as the library routine and is assignable, for example to vesa_bank_switch.
BankSwitchFn bank_switch_routine = library_bank_switch;
int current_bank = 0;
int bank_shift = 0;
int svga_chipset = 0;

namespace {

int g_mode = kModeText;
int g_line_length = 640;
// Byte offsets of window A (index 0) and window B (index 1) into video memory: a position times
// the granularity.
size_t g_window_base[2] = {0, 0};

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// VESA reports the granularity in KB. Before platform initialisation, or when it reports 0, 64 KB
// is used.
size_t granularity_bytes() {
  if (!platform::initialised()) return 65536;
  unsigned kb = platform::vesa_info().granularity_kb;
  return kb == 0 ? 65536 : size_t(kb) * 1024;
}

// offset = y × line_length + x; x is not checked against the line length, and anything past the
// framebuffer's end gives null.
uint8_t* pixel_address(int x, int y) {
  size_t offset = size_t(y) * size_t(g_line_length) + size_t(x);
  if (offset >= video_memory_size()) return nullptr;
  return video_memory() + offset;
}

}  // namespace

// Fails before platform initialisation and for any mode other than the two constants. A successful
// switch resets bank and windows.
bool set_mode(int mode) {
  if (!platform::initialised()) return false;
  if (mode == kMode640x480) {
    platform::set_video_mode(platform::VideoMode::Svga640);
  } else if (mode == kModeText) {
    platform::set_video_mode(platform::VideoMode::Text);
  } else {
    return false;
  }
  g_mode = mode;
  current_bank = 0;
  g_window_base[0] = g_window_base[1] = 0;
  return true;
}

int mode() { return g_mode; }
int startup_mode() { return kModeText; }

void vesa_set_window(int window, int position) {
  // `window & 1` picks A for even values and B for odd ones.
  g_window_base[window & 1] = size_t(position) * granularity_bytes();
}

// Example: with 4 KB granularity and bank_shift 4, bank 3 becomes position 48, i.e. 48 × 4096 =
// 196608 bytes, three 64 KB steps.
void library_bank_switch(int bank) { vesa_set_window(0, bank << bank_shift); }
void vesa_bank_switch(int bank) { vesa_set_window(0, bank << bank_shift); }

void select_bank(int bank) {
  current_bank = bank;
  bank_switch_routine(bank);
}

void set_line_length(int bytes) { g_line_length = bytes; }
int line_length() { return g_line_length; }

uint8_t* video_memory() {
  return platform::initialised() ? platform::framebuffer() : nullptr;
}

size_t video_memory_size() {
  if (!platform::initialised() || platform::framebuffer() == nullptr) return 0;
  return size_t(platform::pitch()) * size_t(platform::height());
}

uint8_t* window_a(size_t offset) {
  size_t linear = g_window_base[0] + offset;
  // Offsets of 64 KB or more, and addresses past the framebuffer's end, give null.
  if (offset >= 65536 || linear >= video_memory_size()) return nullptr;
  return video_memory() + linear;
}

size_t window_a_span(size_t offset) {
  if (offset >= 65536) return 0;
  size_t linear = g_window_base[0] + offset;
  size_t size = video_memory_size();
  if (linear >= size) return 0;
  // The smaller of what remains of the window and of the framebuffer; e.g. with the base 100 bytes
  // before the end and offset 0, it is 100.
  return std::min(65536 - offset, size - linear);
}

uint8_t window_b_read(size_t offset) {
  size_t linear = g_window_base[1] + offset;
  if (offset >= 65536 || linear >= video_memory_size()) return 0;
  return video_memory()[linear];
}

void mark_dirty() {
  if (platform::initialised()) platform::mark_dirty();
}

// A 6-byte header plus one byte per pixel; an empty or inverted rectangle gets the header only.
size_t image_size(int x1, int y1, int x2, int y2) {
  long w = long(x2) - x1 + 1, h = long(y2) - y1 + 1;
  if (w <= 0 || h <= 0) return 6;
  return size_t(w * h) + 6;
}

void get_image(int x1, int y1, int x2, int y2, uint8_t* block) {
  int w = std::max(0, x2 - x1 + 1), h = std::max(0, y2 - y1 + 1);
  // Width and height are stored little-endian in 16 bits, followed by 8 and 0. Pixels off the
  // screen or past the framebuffer read as 0.
  block[0] = uint8_t(w), block[1] = uint8_t(w >> 8);
  block[2] = uint8_t(h), block[3] = uint8_t(h >> 8);
  block[4] = 8, block[5] = 0;
  uint8_t* out = block + 6;
  for (int y = y1; y < y1 + h; ++y) {
    for (int x = x1; x < x1 + w; ++x) {
      uint8_t* p = (x >= 0 && x < kWidth && y >= 0 && y < kHeight) ? pixel_address(x, y) : nullptr;
      *out++ = p ? *p : 0;
    }
  }
}

void put_image(int x, int y, const uint8_t* block) {
  int w = block[0] | (block[1] << 8);
  int h = block[2] | (block[3] << 8);
  const uint8_t* rows = block + 6;
  // The destination is clipped to the screen. The source offset (row - y) × w + (x0 - x) skips the
  // clipped part; e.g. x = -3 starts each row at source column 3.
  int x0 = std::max(x, 0), x1 = std::min(x + w, kWidth);
  int y0 = std::max(y, 0), y1 = std::min(y + h, kHeight);
  if (x0 >= x1 || y0 >= y1) return;
  for (int row = y0; row < y1; ++row) {
    uint8_t* p = pixel_address(x0, row);
    if (!p) break;
    // `room` stops a row's copy at the framebuffer's end.
    size_t room = video_memory_size() - size_t(p - video_memory());
    size_t n = std::min<size_t>(size_t(x1 - x0), room);
    std::memcpy(p, rows + size_t(row - y) * w + (x0 - x), n);
  }
  mark_dirty();
}

void put_pixel(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  if (uint8_t* p = pixel_address(x, y)) {
    *p = uint8_t(colour);
    mark_dirty();
  }
}

int get_pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
  uint8_t* p = pixel_address(x, y);
  return p ? *p : 0;
}

void line(int x1, int y1, int x2, int y2, int colour) {
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  // Integer line stepping where dy is kept negative and err = dx + dy. Both endpoints are drawn,
  // and put_pixel clips each pixel on its own.
  int err = dx + dy;
  for (;;) {
    put_pixel(x1, y1, colour);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x1 += sx;
    if (e2 <= dx) err += dx, y1 += sy;
  }
}

// The four edges share their end points, so each corner is drawn twice.
void rectangle(int x1, int y1, int x2, int y2, int colour) {
  line(x1, y1, x2, y1, colour);
  line(x2, y1, x2, y2, colour);
  line(x2, y2, x1, y2, colour);
  line(x1, y2, x1, y1, colour);
}

void bar(int x1, int y1, int x2, int y2, int colour) {
  // Corners are put in order and clipped to the screen. Each row is one memset, and the loop stops
  // at the first row past the framebuffer.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  x2 = std::min(x2, kWidth - 1), y2 = std::min(y2, kHeight - 1);
  for (int y = y1; y <= y2; ++y) {
    uint8_t* p = pixel_address(x1, y);
    if (!p) break;
    size_t room = video_memory_size() - size_t(p - video_memory());
    std::memset(p, colour, std::min<size_t>(size_t(x2 - x1 + 1), room));
  }
  mark_dirty();
}

}  // namespace gfx
