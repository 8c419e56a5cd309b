// Tables indexed by the difference of two cell offsets in cells (-119 to +119): the line
// between two cells, their king distance and the knight's routes between them.
#pragma once

#include <cstdint>

struct DeltaEntry {
  int16_t step;          // unit step (cells) leading from the second cell away from the first
  uint16_t line_word;    // 0x8000 for a rank or file
  uint16_t slider_bit;   // 0x2000 rank or file, 0x0400 diagonal, 0 none
  uint16_t king_distance;
  uint16_t knight_flag;  // 1 for a knight's jump
  int16_t pawn_capture_step;  // the pawn-capture step associated with a knight's jump
  int16_t knight_route[2];    // first steps (cells) of the two-jump routes, 0 when none
};
static_assert(sizeof(DeltaEntry) == 16);

// The second table: (minus the step) x 16 - 2 and the line words.
struct DeltaLineEntry {
  int16_t scaled_step;
  uint16_t line_word;
  uint16_t slider_bit;
};

// The byte table: king distance and the knight-route first steps in byte offsets.
struct DeltaDistanceEntry {
  uint8_t king_distance;
  int16_t knight_route_bytes[2];
};

constexpr int kDeltaSpan = 239;
constexpr int kDeltaMiddle = 119;

extern DeltaEntry delta_table[kDeltaSpan];
extern DeltaLineEntry delta_line_table[kDeltaSpan];
extern DeltaDistanceEntry delta_distance_table[kDeltaSpan];

// Once at start-up, after init_random_bytes.
void init_delta_tables();

// The entry for the difference (first cell - second cell) of two cell offsets.
inline const DeltaEntry& delta_entry(unsigned first_cell, unsigned second_cell) {
  return delta_table[((static_cast<int>(first_cell) - static_cast<int>(second_cell)) >> 4) +
                     kDeltaMiddle];
}
