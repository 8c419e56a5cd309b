// The arithmetic of the piece slide: points along the way and the step per frame.
#pragma once

#include <cstdint>

// out[i] = start[i] + (target[i] - start[i]) * fraction / 65536 for the three coordinates,
// rounding toward zero; `fraction` is 16.16 fixed point.
void interpolate_point(int32_t out[3], const int32_t start[3], const int32_t target[3],
                       int32_t fraction);
// The 16.16 fraction of the slide per frame between the screen foot points of two squares:
// (0xFA00000 / speed, or 0x20000 while the speed is unmeasured (0)) / (40 x distance), the
// distance in whole pixels; the whole base when the points coincide. `speed` is the engine's
// measured speed (make, evaluate and unmake cycles in one second).
uint32_t move_animation_steps(int from_x, int from_y, int to_x, int to_y, uint32_t speed);
