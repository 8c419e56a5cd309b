#include "system/program_exit.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "system/heap.h"
#include "system/report_log.h"

const char* fatal_message = nullptr;

namespace {

enum class ExitState : int { NotRun, Running, Done };

std::array<ExitStepRoutine, static_cast<size_t>(ExitStep::Count)> exit_steps{};
std::atomic<ExitState> exit_state{ExitState::NotRun};
std::atomic<bool> exit_registered{false};
std::atomic<bool> skip_exit_routine{false};

char fatal_text[1024];

void print_error(const char* text) {
  std::printf("\nError: %s\n", text);
  std::fflush(stdout);
}

// What the run-time calls on exit; the explicit paths have normally run the routine already.
void exit_routine_at_exit() {
  if (!skip_exit_routine.load()) exit_cleanup();
}

void log_fatal(const char* text) {
  report_log(text);
  char line[64];
  std::snprintf(line, sizeof line, "Heap enabled=%d\n", heap_enabled);
  report_log(line);
}

}  // namespace

void set_exit_step(ExitStep step, ExitStepRoutine routine) {
  auto i = static_cast<size_t>(step);
  if (i < exit_steps.size()) exit_steps[i] = routine;
}

void register_exit_routine() {
  if (exit_registered.exchange(true)) return;
  std::atexit(exit_routine_at_exit);
}

bool exit_routine_registered() { return exit_registered.load(); }

void exit_cleanup() {
  ExitState expected = ExitState::NotRun;
  if (!exit_state.compare_exchange_strong(expected, ExitState::Running)) return;
  for (ExitStepRoutine step : exit_steps)
    if (step) step();
  platform::shutdown();
  if (fatal_message) print_error(fatal_message);
  std::fflush(nullptr);
  exit_state = ExitState::Done;
}

void exit_program(int code) {
  if (exit_registered.load()) exit_cleanup();
  std::fflush(nullptr);
  std::exit(code);
}

void exit_without_exit_routine(int code) {
  skip_exit_routine = true;
  platform::shutdown();
  std::fflush(nullptr);
  std::exit(code);
}

void fatal_error(const char* text) {
  if (exit_state.load() == ExitState::Running) {
    // Raised by a step of the exit routine: running it again or calling exit() from inside
    // it is not possible. Log, restore the machine, print what is pending and stop.
    if (text) log_fatal(text);
    platform::shutdown();
    if (fatal_message) print_error(fatal_message);
    if (text) print_error(text);
    std::fflush(nullptr);
    _exit(kExitFatal);
  }
  if (text && !fatal_message) {
    std::snprintf(fatal_text, sizeof fatal_text, "%s", text);
    fatal_message = fatal_text;
  }
  log_fatal(text);
  if (exit_state.load() == ExitState::Done) {
    // After the exit routine, perhaps while the run-time is already ending the program.
    platform::shutdown();
    if (text) print_error(text);
    std::fflush(nullptr);
    _exit(kExitFatal);
  }
  if (!exit_registered.load()) {
    // Before the routine is registered nothing else would print it.
    platform::shutdown();
    if (text) print_error(text);
  }
  exit_program(kExitFatal);
}

void internal_error(const char* text) { fatal_error(text); }
