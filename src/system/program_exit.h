// Fatal errors and the exit routine. Every fatal condition of the program ends here: the text
// goes to the start-up log with the heap line, the program exits with code 100, and the exit
// routine, which runs once on every exit after it has been registered, prints it last.
#pragma once

// The steps of the exit routine, in the order they run. A module with something to undo at
// exit puts its routine in its slot with set_exit_step during start-up; empty slots are
// skipped. After the last step the machine is restored (platform::shutdown) and the pending
// fatal message is printed.
enum class ExitStep : int {
  SaveLastGame,      // the game in progress as DATAFILE\LASTGAME.GAM
  SaveProfile,       // the current player profile back to the preferences file
  DatabaseShutdown,  // the open game collection
  UnhookClock,       // the game-clock interrupt
  FreeHashTables,
  CloseFiles,        // every open stream
  ResetMouse,
  StopGraphics,      // the shared-directory link, fade-out, the start-up video mode
  ClosingAnimation,  // chess-cd: the closing film (its routine checks the fatal message)
  Count
};
using ExitStepRoutine = void (*)();
void set_exit_step(ExitStep step, ExitStepRoutine routine);

// Registers the exit routine with the run-time's exit registration, so that any exit from now
// on runs it (once).
void register_exit_routine();
bool exit_routine_registered();
// The exit routine itself: the steps, platform::shutdown, then "\nError: %s\n" with the
// pending fatal message. Runs at most once; later calls return at once.
void exit_cleanup();

// Ends the program with `code`, running the exit routine first when it is registered.
[[noreturn]] void exit_program(int code);
// Ends the program with `code` at once, without the exit routine; the window, the terminal
// and the timer thread are restored all the same.
[[noreturn]] void exit_without_exit_routine(int code);

constexpr int kExitNormal = 0;
constexpr int kExitStartupIncomplete = 3;
constexpr int kExitBadCommandLine = 10;
constexpr int kExitFatal = 100;

// The text of the fatal error that ends the program, null when none.
extern const char* fatal_message;

// Never return. The text (which may be null) is kept, appended to the start-up log with
// "Heap enabled=%d\n", and the program exits with code 100. A fatal error raised while the
// exit routine runs does not run it again: both messages are printed, the machine is restored
// and the process ends with code 100 at once.
[[noreturn]] void fatal_error(const char* text);
// A failed internal consistency check; ends the program like fatal_error.
[[noreturn]] void internal_error(const char* text);
