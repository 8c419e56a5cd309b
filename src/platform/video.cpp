// Video: the framebuffers of the two graphics modes, the 6-bit DAC palette, the VGA ports the
// program reads and writes, PNG output and the framebuffer hash.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/internal.h"

namespace platform {
namespace detail {

// The VGA BIOS's default 256-colour palette: the 16 EGA colours, 16 greys, 9 blocks of 24 hues
// (three intensities, three saturations each) and 8 blacks.
void load_default_palette(uint8_t* p) {
  static const uint8_t ega[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static const uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  static const uint8_t levels[9][5] = {
      {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // Hue walk over the five levels L0..L4: blue, magenta, red, yellow, green, cyan, back to blue.
  static const uint8_t walk[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  // i runs on across all four loops. The 16 EGA colours fill 0-15 and the greys 16-31, then 9 x 24
  // = 216 hue entries fill 32-247, leaving 248-255 black.
  int i = 0;
  for (int e = 0; e < 16; ++e, ++i)
    for (int c = 0; c < 3; ++c) p[i * 3 + c] = ega[e][c];
  for (int g = 0; g < 16; ++g, ++i)
    for (int c = 0; c < 3; ++c) p[i * 3 + c] = grey[g];
  // Each block picks one row of five levels, and walk maps each channel to one of them: walk {4,
  // 1, 0} in block 0 gives (63, 16, 0).
  for (int b = 0; b < 9; ++b)
    for (int h = 0; h < 24; ++h, ++i)
      for (int c = 0; c < 3; ++c) p[i * 3 + c] = levels[b][walk[h][c]];
  for (; i < 256; ++i) p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = 0;
}

// Returns to text mode with both framebuffers cleared and the default palette loaded. The
// generation counters are incremented rather than zeroed, so each differs from the value it held
// just before. DAC reads and writes restart at entry 0, red.
void reset_video_state() {
  State& s = state();
  s.mode = VideoMode::Text;
  std::fill(s.fb640.begin(), s.fb640.end(), 0);
  std::fill(s.fb320.begin(), s.fb320.end(), 0);
  load_default_palette(s.palette);
  s.dirty = true;
  ++s.palette_generation;
  ++s.mode_generation;
  s.dac_write_index = s.dac_read_index = s.dac_write_sub = s.dac_read_sub = 0;
}

// ---------------------------------------------------------------- the VGA ports
uint8_t vga_status(uint64_t t) {
  // Both signals come from t's position within its period. Bit 3 is set while t % kFrameUnits is
  // below kRetraceUnits, and bit 0 is set during vertical retrace or horizontal blanking.
  bool vretrace = (t % kFrameUnits) < kRetraceUnits;
  bool hblank = (t % kLineUnits) < kHBlankUnits;
  return uint8_t((vretrace ? 0x08 : 0) | ((vretrace || hblank) ? 0x01 : 0));
}

void dac_write_data(uint8_t value) {
  State& s = state();
  // Three writes make one entry (red, green, blue), each masked to 6 bits. The palette changes
  // only when the third value arrives, copied from the latch.
  s.dac_latch[s.dac_write_sub++] = value & 63;
  if (s.dac_write_sub == 3) {
    std::memcpy(&s.palette[s.dac_write_index * 3], s.dac_latch, 3);
    ++s.dac_write_index;  // wraps at 256
    s.dac_write_sub = 0;
    ++s.palette_generation;
  }
}

uint8_t dac_read_data() {
  State& s = state();
  // Reads step through the same red, green, blue order and move to the next entry after blue. The
  // read position is separate from the write position.
  uint8_t v = s.palette[s.dac_read_index * 3 + s.dac_read_sub++];
  if (s.dac_read_sub == 3) {
    s.dac_read_sub = 0;
    ++s.dac_read_index;
  }
  return v;
}

}  // namespace detail

using namespace detail;

// Only the new mode's framebuffer is cleared, and text mode clears neither. The default palette is
// reloaded in every mode.
void set_video_mode(VideoMode mode) {
  State& s = ready();
  s.mode = mode;
  if (mode == VideoMode::Svga640) std::fill(s.fb640.begin(), s.fb640.end(), 0);
  if (mode == VideoMode::Vga320) std::fill(s.fb320.begin(), s.fb320.end(), 0);
  load_default_palette(s.palette);
  ++s.palette_generation;
  ++s.mode_generation;
  s.dirty = true;
  // The mouse driver's virtual screen follows the mode.
  s.range_x0 = 0;
  s.range_x1 = 639;
  s.range_y0 = 0;
  // The horizontal range is 0-639 in every mode, while the vertical range follows
  // mouse_space_height.
  s.range_y1 = mouse_space_height() - 1;
  s.impl->video_mode_changed();
}

VideoMode video_mode() { return state().mode; }

uint8_t* framebuffer() {
  State& s = state();
  return s.mode == VideoMode::Vga320 ? s.fb320.data() : s.fb640.data();
}
int width() { return state().mode == VideoMode::Vga320 ? kFilmWidth : kScreenWidth; }
int height() { return state().mode == VideoMode::Vga320 ? kFilmHeight : kScreenHeight; }
// Rows are packed without padding, so the pitch equals the width: 320 or 640.
int pitch() { return width(); }

void mark_dirty() { state().dirty = true; }

void present() {
  State& s = ready();
  // While in_pump is set, the call returns without presenting.
  if (s.in_pump) return;
  s.impl->present();
}

void set_palette(int first, int count, const uint8_t* rgb6) {
  State& s = state();
  for (int i = 0; i < count; ++i) {
    int e = first + i;
    // Entries outside 0-255 are skipped, but i still advances, so rgb6 stays aligned with first +
    // i.
    if (e < 0 || e > 255) continue;
    for (int c = 0; c < 3; ++c) s.palette[e * 3 + c] = rgb6[i * 3 + c] & 63;
  }
  ++s.palette_generation;
}

void get_palette(int first, int count, uint8_t* rgb6) {
  State& s = state();
  for (int i = 0; i < count; ++i) {
    int e = first + i;
    // Entries outside 0-255 read as black.
    for (int c = 0; c < 3; ++c) rgb6[i * 3 + c] = (e >= 0 && e <= 255) ? s.palette[e * 3 + c] : 0;
  }
}

bool in_vertical_retrace() {
  State& s = ready();
  // port_access runs before the time is read. The result is bit 3 of vga_status at the backend's
  // current time.
  s.impl->port_access();
  return (vga_status(s.impl->now_units()) & 0x08) != 0;
}

VesaInfo vesa_info() { return VesaInfo{}; }

void console_write(std::string_view text) {
  // Text taken by headless_console_write goes nowhere else. Otherwise it goes to stdout and is
  // flushed at once.
  if (headless_console_write(text)) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// ---------------------------------------------------------------- PNG and hash
bool write_png_file(const std::string& path, const uint8_t* pixels, int width, int height,
                    int pitch, const uint8_t* palette_rgb6) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    if (png) png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    return false;
  }
  // libpng's errors longjmp back to this point, which destroys both structs and closes the file
  // before returning false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  for (int i = 0; i < 256; ++i) {
    // A 6-bit value becomes 8 bits by shifting it left two and copying its top two bits into the
    // low two. So 63 gives 252 | 3 = 255, and 0 stays 0.
    auto eight = [](uint8_t v6) { return png_byte(((v6 & 63) << 2) | ((v6 & 63) >> 4)); };
    colours[i].red = eight(palette_rgb6[i * 3]);
    colours[i].green = eight(palette_rgb6[i * 3 + 1]);
    colours[i].blue = eight(palette_rgb6[i * 3 + 2]);
  }
  // The PNG palette always has 256 entries, whatever indices the pixels use.
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels + size_t(y) * size_t(pitch)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // fclose is checked because buffered data can still fail to reach the file.
  return std::fclose(f) == 0;
}

bool write_screen_png(const std::string& path) {
  State& s = state();
  return write_png_file(path, framebuffer(), width(), height(), pitch(), s.palette);
}

uint64_t screen_hash() {
  State& s = state();
  // A 64-bit FNV-1a hash over the visible pixels row by row, then the 768 palette bytes. A palette
  // change alone therefore changes the hash.
  uint64_t h = 0xcbf29ce484222325ull;
  auto feed = [&h](uint8_t b) {
    h ^= b;
    h *= 0x100000001b3ull;
  };
  const uint8_t* fb = framebuffer();
  int w = width(), hgt = height(), p = pitch();
  for (int y = 0; y < hgt; ++y)
    for (int x = 0; x < w; ++x) feed(fb[y * p + x]);
  for (int i = 0; i < 768; ++i) feed(s.palette[i]);
  return h;
}

}  // namespace platform
