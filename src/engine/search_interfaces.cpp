/*
 * Builds a SearchInterfaces with no clock, input or display: time is never up, no input arrives,
 * notifications are dropped, ponder hits always commit and ticks stay at zero.
 */
#include "engine/search_interfaces.h"

SearchInterfaces headless_search_interfaces() {
  SearchInterfaces s;
  s.time_up_in_node = [] { return false; };
  s.time_up_after_iteration = [] { return false; };
  s.grant_extra_time = [] { return true; };  // the time stays up: no extra time
  s.request_more_time = [] {};
  s.root_score = [](uint16_t, int) {};
  s.input_poll = [] { return 0; };
  s.tick_pending = [] { return false; };
  s.display_notify = [](int, uint32_t, const char*) {};
  s.entered_move = []() -> const Move* { return nullptr; };
  s.ponder_hit_commit = [](Move) { return true; };
  s.take_over_ponder_root = [] {};
  s.sync_display = [] {};
  s.ticks = [] { return uint32_t{0}; };
  return s;
}
