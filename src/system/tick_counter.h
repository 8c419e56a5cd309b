// A plain tick counter on the timer interrupt, used while films play.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> tick_counter;

// Adds one to tick_counter, then chains to the handler installed before it.
void tick_counter_handler();
void hook_tick_counter();
void unhook_tick_counter();
