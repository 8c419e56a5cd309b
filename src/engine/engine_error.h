// Failed internal checks of the engine (a stack that cannot hold what the rules allow, a board
// that is not where it must be). They end the program; the controller installs its own handler
// so that the message reaches its fatal-error path.
#pragma once

using EngineErrorHandler = void (*)(const char* message);

// Installs the routine that reports a failed check; nullptr restores the default, which prints
// "\nError: MESSAGE\n" on standard error and exits with code 100. The handler must not return.
void set_engine_error_handler(EngineErrorHandler handler);

[[noreturn]] void engine_internal_error(const char* message);
