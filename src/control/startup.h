// Start-up of the program in its fixed order, the exit routine's steps, and the start-up
// flags.
#pragma once

#include <cstdint>

// 1 from program load until the first turn completes start-up.
extern uint8_t startup_incomplete;
void clear_startup_flag();

// Set by the memory check when the free heap is short: no 3D piece sets.
extern uint8_t low_memory;

// Set by the critical-error handler (a drive not ready); the file selector tests and clears it.
extern uint8_t critical_error;
// The critical-error handler: sets critical_error and answers "ignore" (0).
int on_critical_error(int drive);

// The input poll was reached before start-up completed: the program ends at once with code 3.
// The exit routine does not run, but the window, the terminal and the timer are restored.
[[noreturn]] void exit_before_startup_completed();

// The program: starts up, runs the controller, returns 0 when the user quits.
int chess_main(int argc, char** argv);
