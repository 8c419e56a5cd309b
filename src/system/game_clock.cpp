/*
 * Counts game time on the platform timer. The tick handler sets tick_flag, charges ticks to the
 * side in game_clock_side while the clocks run and a game is in play, then calls the handler it
 * replaced. hook_clock_interrupt and unhook_clock_interrupt swap it in and back out.
 */
#include "system/game_clock.h"

#include <csignal>

#include "platform/platform.h"

std::atomic<uint32_t> used_ticks[2];
std::atomic<uint8_t> clock_down_counter[2] = {kClockDownCounterStart, kClockDownCounterStart};
std::atomic<uint8_t> game_clock_side{0};
std::atomic<uint8_t> tick_flag{0};
std::atomic<uint8_t> game_clock_running{0};
std::atomic<uint8_t> game_clock_in_play{1};
std::atomic<uint8_t> game_clock_rated{0};

namespace {
std::atomic<platform::TimerHandler> previous_handler{nullptr};
bool clock_hooked = false;
}  // namespace

void game_clock_tick_handler() {
  constexpr auto relaxed = std::memory_order_relaxed;
  tick_flag.store(1, relaxed);
  if (game_clock_running.load(relaxed) && game_clock_in_play.load(relaxed)) {
    unsigned side = game_clock_side.load(relaxed) & 1u;
    uint8_t left = clock_down_counter[side].load(relaxed);
    // The counter runs from 91 down to 0 over 92 ticks. The tick that finds it at 0 reloads it
    // without counting, so 91 of every 92 ticks are charged.
    if (left == 0) {
      clock_down_counter[side].store(kClockDownCounterStart, relaxed);  // this tick is left out
    } else {
      clock_down_counter[side].store(static_cast<uint8_t>(left - 1), relaxed);
      used_ticks[side].fetch_add(1, relaxed);
    }
  }
  // The chained call happens on every tick, whether or not the clocks run.
  if (platform::TimerHandler previous = previous_handler.load(relaxed)) previous();
}

void hook_clock_interrupt() {
  if (clock_hooked) return;
  platform::TimerHandler current = platform::timer_handler();
  // If the handler is already installed, it is not kept as its own predecessor, so it never chains
  // to itself.
  previous_handler = current == game_clock_tick_handler ? nullptr : current;
  platform::set_timer_handler(game_clock_tick_handler);
  clock_hooked = true;
}

void unhook_clock_interrupt() {
  if (!clock_hooked) return;
  platform::set_timer_handler(previous_handler.load());
  previous_handler = nullptr;
  clock_hooked = false;
}

void ignore_break_keys() {
  std::signal(SIGINT, SIG_IGN);
#ifdef SIGQUIT
  std::signal(SIGQUIT, SIG_IGN);
#endif
}

void resume_game_clock() { game_clock_running = 1; }

// In a rated game game_clock_rated is 1, so a pause leaves the clocks running.
void pause_game_clock() { game_clock_running = game_clock_rated.load(); }
