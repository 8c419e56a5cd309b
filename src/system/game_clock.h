// The game clocks on the 18.2 Hz timer interrupt: the handler sets the tick flag every time
// and, while the clocks run and the game is being played, counts ticks for the side to move,
// leaving out every 92nd so that 18 counted ticks make a second. Also the break keys and the
// engine data area's start-up hooks.
#pragma once

#include <atomic>
#include <cstdint>

// The handler's state. Everything it touches is atomic: with the SDL backend it runs on the
// platform's timer thread. The rest of the program reads used_ticks as plain counts and tests
// and clears tick_flag.
extern std::atomic<uint32_t> used_ticks[2];         // white, black
extern std::atomic<uint8_t> clock_down_counter[2];  // per side, counts down from 91
extern std::atomic<uint8_t> game_clock_side;        // 0 white, 1 black: the clock that runs
extern std::atomic<uint8_t> tick_flag;              // set to 1 on every tick
extern std::atomic<uint8_t> game_clock_running;
// Set by the controller: ticks count only while a game is in play, and in a rated game a pause
// leaves the clocks running.
extern std::atomic<uint8_t> game_clock_in_play;
extern std::atomic<uint8_t> game_clock_rated;

constexpr uint8_t kClockDownCounterStart = 91;

// The timer interrupt handler (then chains to the handler that was installed before it).
void game_clock_tick_handler();
// Installs the handler on the timer (keeping the previous one) / puts the previous one back.
void hook_clock_interrupt();
void unhook_clock_interrupt();
// Ctrl-C (and, where the terminal has it, Ctrl-\) no longer end the program. The handler needs
// no locking: nothing is paged out under it here.
void ignore_break_keys();
// The clocks run / stop (in a rated game they never stop). The menu layer pauses them for
// every main-menu command.
void resume_game_clock();
void pause_game_clock();
