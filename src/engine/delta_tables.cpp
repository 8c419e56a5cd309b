/*
 * Fills three tables indexed by the difference of two cell offsets plus kDeltaMiddle. Multiples
 * 1-7 of the eight line steps get the negated step and the rank/file or diagonal words. Knight
 * jumps get a flag and a pawn step, sums of two jumps get up to two first steps, and every pair of
 * board coordinates gets its king distance.
 */
#include "engine/delta_tables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

DeltaEntry delta_table[kDeltaSpan];
DeltaLineEntry delta_line_table[kDeltaSpan];
DeltaDistanceEntry delta_distance_table[kDeltaSpan];

void init_delta_tables() {
  // Zeroing comes first: record reads 0 as a free route slot, and entries never written stay 0.
  std::memset(delta_table, 0, sizeof delta_table);
  std::memset(delta_line_table, 0, sizeof delta_line_table);
  std::memset(delta_distance_table, 0, sizeof delta_distance_table);

  constexpr int line_steps[8] = {16, 17, 1, -15, -16, -17, -1, 15};
  for (int i = 1; i <= 7; ++i) {
    for (int step : line_steps) {
      // For i = 7 and step 17 the index is 119 + 119 = 238, the last entry; step -17 gives 0.
      int idx = i * step + kDeltaMiddle;
      bool straight = step == 16 || step == -16 || step == 1 || step == -1;
      DeltaEntry& e = delta_table[idx];
      e.step = static_cast<int16_t>(-step);
      e.line_word = straight ? 0x8000 : 0;
      e.slider_bit = straight ? 0x2000 : 0x0400;
      DeltaLineEntry& l = delta_line_table[idx];
      l.scaled_step = static_cast<int16_t>(-step * 16 - 2);
      l.line_word = e.line_word;
      l.slider_bit = e.slider_bit;
    }
  }

  constexpr int knight_steps[8] = {33, 18, -14, -31, -33, -18, 14, 31};
  constexpr int pawn_steps[8] = {15, -15, 17, -17, -15, 15, -17, 17};
  for (int i = 0; i < 8; ++i) {
    DeltaEntry& e = delta_table[knight_steps[i] + kDeltaMiddle];
    e.knight_flag = 1;
    e.pawn_capture_step = static_cast<int16_t>(pawn_steps[i]);
  }
  for (int a : knight_steps) {
    for (int b : knight_steps) {
      // Two opposite jumps return to the start cell, so no route is recorded for difference 0.
      if (a + b == 0) continue;
      int idx = a + b + kDeltaMiddle;
      DeltaEntry& e = delta_table[idx];
      DeltaDistanceEntry& d = delta_distance_table[idx];
      // Keeps at most two distinct first steps; a repeated step is ignored and a third distinct
      // one is dropped.
      auto record = [&](int step) {
        for (int slot = 0; slot < 2; ++slot) {
          if (e.knight_route[slot] == step) return;
          if (e.knight_route[slot] == 0) {
            e.knight_route[slot] = static_cast<int16_t>(step);
            d.knight_route_bytes[slot] = static_cast<int16_t>(step * 16);
            return;
          }
        }
      };
      record(a);
      if (a != b) record(b);
    }
  }

  for (int r1 = 0; r1 < 8; ++r1)
    for (int f1 = 0; f1 < 8; ++f1)
      for (int r2 = 0; r2 < 8; ++r2)
        for (int f2 = 0; f2 < 8; ++f2) {
          // For rank and file differences of 7 and 7 the index is 112 + 7 + 119 = 238, and the
          // king distance is max(7, 7) = 7.
          int idx = (r1 - r2) * 16 + (f1 - f2) + kDeltaMiddle;
          int distance = std::max(std::abs(r1 - r2), std::abs(f1 - f2));
          delta_table[idx].king_distance = static_cast<uint16_t>(distance);
          delta_distance_table[idx].king_distance = static_cast<uint8_t>(distance);
        }
}
