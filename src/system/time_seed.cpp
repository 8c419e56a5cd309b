#include "system/time_seed.h"

#include "platform/platform.h"
#include "system/random.h"

// Counts every month as 31 days and every year as 12 such months, so the day number is not a
// calendar count; the uint32_t products wrap modulo 2^32.
uint32_t time_of_day_seconds() {
  const platform::DosDateTime t = platform::now();
  const uint32_t days = (uint32_t(t.year) * 12 + t.month) * 31 + t.day;
  return days * 86400u + t.hour * 3600u + t.minute * 60u + t.second;
}

// Passes those seconds to program_srand.
void seed_from_time_of_day() { program_srand(time_of_day_seconds()); }
