// Start-up of the program in its fixed order, the exit routine's steps, and the start-up
// flags.
#pragma once

#include <cstdint>

// 1 from program load until the first turn completes start-up.
extern uint8_t startup_incomplete;
void clear_startup_flag();

// Set by the critical-error handler (a drive not ready); the file selector tests and clears it.
extern uint8_t critical_error;
// The critical-error handler: sets critical_error and answers "ignore" (0).
int on_critical_error(int drive);

// The input poll was reached before start-up completed: the program ends at once with code 3.
// The exit routine does not run, but the window, the terminal and the timer are restored.
[[noreturn]] void exit_before_startup_completed();

// The steps of start-up and exit that belong to the interface and to the controller. The
// defaults: the resource file must load (else a fatal error with its path), StartGraphics and
// StopGraphics, no mouse driver, the main controller. Tests install stand-ins.
struct StartupSteps {
  bool (*load_resources)(const char* path);
  void (*start_graphics)();
  void (*start_mouse)();
  int (*run_controller)();
  void (*reset_mouse)();
  void (*stop_graphics)();
  // The first turn: the printed link and the notice shown once.
  void (*extlink_start)();
  void (*show_notice)();
};
StartupSteps& startup_steps();
void reset_startup_steps();

// The first turn completes start-up: view, speed, strength, the start-up flag, the outside
// link, the notice and the log line. Returns the verb to go on with: 35 on the database screen,
// 28 when DATAFILE\LASTGAME.GAM was loaded, else 3.
int complete_startup();


// The exit routine's steps of game control: the game in progress to LASTGAME.GAM (outside the
// database screen, with a current entry and a move in the game) and the current profile.
void save_last_game_at_exit();
void save_profile_at_exit();

// The program: starts up, runs the controller, returns 0 when the user quits.
int chess_main(int argc, char** argv);
