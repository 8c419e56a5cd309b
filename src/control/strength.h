// The engine's strength: the speed measured at start-up, the rating the engine reaches at a
// speed and back, the rating scales, and the strength derived from the profile's rating.
#pragma once

#include <cstdint>

struct PlyRecord;

// The source of ticks measure_speed counts over (18 a second). The game clock's tick flag by
// default; tests install a counter of their own.
using SpeedTickSource = uint32_t (*)();
void set_speed_tick_source(SpeedTickSource source);

// Counts make-evaluate-unmake cycles of the pawn move e2-e3 over 18 ticks into benchmark_speed.
void measure_speed(PlyRecord* root);
// Nodes a second of the last search: node count x 18 / (ticks since the turn's start + 1).
uint32_t nodes_per_second();

// 2430 + 50 x log2(speed / 10750), truncated.
int32_t rating_at_speed(uint32_t speed);
// 10750 x 2^((rating - 2430) / 50), truncated (saturates at the largest 32-bit value).
uint32_t speed_for_rating(int32_t rating);
// Scale 0 the rating itself, 1 +80, 2 (rating - 520) / 8, 3 +200; and back.
int32_t rating_on_scale(int32_t rating, int scale);
int32_t rating_from_scale(int32_t value, int scale);

// Milliseconds the search sleeps at each poll to play below full speed.
extern uint32_t search_poll_delay;

// Sets the no-search level, the strength factors and the poll delay from a rating; 1 when a
// no-search level was not in force before and the engine now plays below full strength.
int set_strength_from_rating(int32_t rating);

// The strength form: 1 when the rating (and scale) or the full-strength switch changed.
int strength_dialog();
// After a rated game: offers the performance rating as the strength rating; 1 when shown.
int rating_strength_dialog();
