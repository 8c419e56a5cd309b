// Start-up of the program in its fixed order, the exit routine's steps, and the start-up
// flags.
#pragma once

#include <cstdint>

#include "system/upcall.h"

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
// program installs its own (install_startup_steps); tests install stand-ins. A step nobody
// installed is an internal error.
struct StartupSteps {
  bool (*load_resources)(const char* path) = nullptr;
  void (*start_graphics)() = nullptr;
  void (*start_mouse)() = nullptr;
  int (*run_controller)() = nullptr;
  // Exit steps, optional: the exit routine may run before start-up filled the table.
  void (*reset_mouse)() = nullptr;
  void (*stop_graphics)() = nullptr;
  // The first turn: the printed link and the notice shown once.
  void (*extlink_start)() = nullptr;
  void (*show_notice)() = nullptr;
};
StartupSteps& startup_steps();
#define STARTUP_STEP(name) CALL_UPCALL(startup_steps(), "StartupSteps", name)
// The program's steps: the resource file must load (else a fatal error with its path),
// StartGraphics and StopGraphics, the mouse, the main controller.
void install_startup_steps();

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
