/*
 * Counts timer ticks by putting tick_counter_handler in front of whatever timer handler was
 * installed and chaining to it. hook_tick_counter and unhook_tick_counter are each idempotent;
 * since unhook puts back the handler seen at hook time, hooks by other code installed later must
 * be undone first.
 */
#include "system/tick_counter.h"

#include "platform/platform.h"

std::atomic<uint32_t> tick_counter{0};

namespace {
// Atomic because the timer handler reads it on each tick.
std::atomic<platform::TimerHandler> kept_handler{nullptr};
bool counter_hooked = false;
}  // namespace

void tick_counter_handler() {
  tick_counter.fetch_add(1, std::memory_order_relaxed);
  if (platform::TimerHandler kept = kept_handler.load(std::memory_order_relaxed)) kept();
}

void hook_tick_counter() {
  if (counter_hooked) return;
  platform::TimerHandler current = platform::timer_handler();
  // Keeping our own handler would make it call itself on every tick.
  kept_handler = current == tick_counter_handler ? nullptr : current;
  platform::set_timer_handler(tick_counter_handler);
  counter_hooked = true;
}

void unhook_tick_counter() {
  if (!counter_hooked) return;
  platform::set_timer_handler(kept_handler.load());
  kept_handler = nullptr;
  counter_hooked = false;
}
