// The platform layer's fixed test pattern (chesstool pattern, the golden and window tests):
// drawn through the platform interface into the 640 x 480 mode.
//
// Palette: entries 0-63 greys (i, i, i), 64-127 reds (i - 64, 0, 0), 128-191 greens, 192-255
// blues, all in 6-bit DAC values. Picture, on index 0 (black):
// - a one-pixel frame in white (63) around the screen;
// - the palette ramp: rows 16-47, columns 64-575, index (x - 64) / 2;
// - three rectangles rows 96-223: red (127) columns 32-191, green (191) columns 240-399, blue
//   (255) columns 448-607;
// - a white (63) bar rows 256-287, columns 32-607;
// - a checkerboard of 16-pixel squares rows 320-447, columns 32-607: grey 32 where
//   ((x - 32) / 16 + (y - 320) / 16) is even, white (63) otherwise.
// It also writes one line to the text console: kTestPatternConsoleLine.
#pragma once

#include <cstdint>

namespace platform {

constexpr const char* kTestPatternConsoleLine =
    "platform test pattern: palette ramp, red green blue rectangles, white bar, checkerboard\n";

void draw_test_pattern();
// The pattern's palette index at a screen position, from the description above.
uint8_t test_pattern_index(int x, int y);
// The pattern's palette entry in 6-bit values.
void test_pattern_colour(uint8_t index, uint8_t rgb6[3]);

}  // namespace platform
