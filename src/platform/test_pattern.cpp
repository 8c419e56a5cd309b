/*
 * Draws the fixed test pattern into the 640 x 480 mode. A 256-entry palette of four 64-step ramps
 * (grey, red, green, blue) is built entry by entry from test_pattern_colour and loaded. Each
 * pixel's index then comes from test_pattern_index, which tests regions in order and takes the
 * first match. The picture is marked dirty and the console line written before the frame is
 * presented.
 */
#include "platform/test_pattern.h"

#include "platform/platform.h"

namespace platform {

void test_pattern_colour(uint8_t index, uint8_t rgb6[3]) {
  uint8_t v = index & 63;
  rgb6[0] = rgb6[1] = rgb6[2] = 0;
  // The top two bits pick the ramp and the low six bits the level: 191 is 2 << 6 | 63, which gives
  // full green.
  switch (index >> 6) {
    case 0: rgb6[0] = rgb6[1] = rgb6[2] = v; break;
    case 1: rgb6[0] = v; break;
    case 2: rgb6[1] = v; break;
    default: rgb6[2] = v; break;
  }
}

uint8_t test_pattern_index(int x, int y) {
  if (x == 0 || y == 0 || x == kScreenWidth - 1 || y == kScreenHeight - 1) return 63;
  if (y >= 16 && y <= 47 && x >= 64 && x <= 575) return uint8_t((x - 64) / 2);
  if (y >= 96 && y <= 223) {
    if (x >= 32 && x <= 191) return 127;
    if (x >= 240 && x <= 399) return 191;
    if (x >= 448 && x <= 607) return 255;
  }
  if (y >= 256 && y <= 287 && x >= 32 && x <= 607) return 63;
  if (y >= 320 && y <= 447 && x >= 32 && x <= 607)
    return (((x - 32) / 16 + (y - 320) / 16) % 2 == 0) ? 32 : 63;
  return 0;
}

void draw_test_pattern() {
  set_video_mode(VideoMode::Svga640);
  uint8_t pal[768];
  for (int i = 0; i < 256; ++i) test_pattern_colour(uint8_t(i), &pal[i * 3]);
  set_palette(0, 256, pal);
  uint8_t* fb = framebuffer();
  int p = pitch();
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) fb[y * p + x] = test_pattern_index(x, y);
  mark_dirty();
  console_write(kTestPatternConsoleLine);
  present();
}

}  // namespace platform
