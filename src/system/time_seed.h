// chess-cd seeds the program's random generator from the time of day, so its random choices
// (book moves, test-suite positions, ...) differ from run to run. The time is the machine's
// clock: the virtual one when headless, so a test can choose the moment.
#pragma once

#include <cstdint>

// Seconds counted from the date and time of day (distinct for every second).
uint32_t time_of_day_seconds();
void seed_from_time_of_day();
