#include "system/low_level_routines.h"

#include "platform/platform.h"

namespace {
int floor_div(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

int king_distance(int16_t difference) {
  // difference / 16 = rank * 16 + file, with the file difference in -7..7.
  int steps = floor_div(difference, 16);
  int rank = floor_div(steps + 8, 16);
  int file = steps - rank * 16;
  int r = rank < 0 ? -rank : rank;
  int f = file < 0 ? -file : file;
  return r > f ? r : f;
}

const uint8_t* first_difference(const void* a, const void* b, size_t n) {
  const auto* pa = static_cast<const uint8_t*>(a);
  const auto* pb = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < n; ++i)
    if (pa[i] != pb[i]) return pa + i;
  return nullptr;
}

const char* first_string_difference(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    if (a[i] != b[i]) return a + i;
    if (a[i] == '\0') return nullptr;
  }
}

int wait_port_bits(uint16_t port, uint8_t mask) {
  // The emulated retrace follows the platform's clock, which only moves on while the program
  // waits (virtual clock) or with real time: read a few hundred times, then sleep a
  // millisecond. A hard limit of a quarter second keeps a stopped clock from hanging here.
  const uint64_t give_up = platform::milliseconds() + 250;
  int phase = 0;  // 0: until retrace, 1: until not, 2: until retrace again
  for (unsigned spins = 1;; ++spins) {
    if ((platform::port_in(port) & mask) == mask) return 1;
    bool retrace = platform::in_vertical_retrace();
    if ((phase == 1) != retrace) {
      if (++phase == 3) return 0;
    }
    if (spins % 256 == 0) {
      platform::sleep_ms(1);
      if (platform::milliseconds() >= give_up) return 0;
    }
  }
}
