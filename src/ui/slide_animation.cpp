/*
 * Moves a 3D point a 16.16 fraction of the way to its target, and scales the slide's step per
 * frame by the engine's speed and the distance in pixels.
 */
#include "ui/slide_animation.h"

#include <cmath>

void interpolate_point(int32_t out[3], const int32_t start[3], const int32_t target[3],
                       int32_t fraction) {
  for (int i = 0; i < 3; ++i) {
    int64_t delta = int64_t{target[i]} - start[i];
    out[i] = static_cast<int32_t>(start[i] + delta * fraction / 65536);
  }
}

uint32_t move_animation_steps(int from_x, int from_y, int to_x, int to_y, uint32_t speed) {
  double dx = double(to_x) - from_x;
  double dy = double(to_y) - from_y;
  auto distance = static_cast<uint32_t>(std::sqrt(dx * dx + dy * dy));
  // Example: speed 1000 gives 262144000 / 1000 = 262144; over 100 pixels that is 262144 / 4000 =
  // 65, about 1/1000 of the way per frame.
  uint32_t base = speed ? 0xFA00000u / speed : 0x20000u;
  return distance ? base / (40 * distance) : base;
}
