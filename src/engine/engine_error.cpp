/*
 * Reports a failed internal check, then prints it and ends the program with code 100.
 */
#include "engine/engine_error.h"

#include <cstdio>
#include <cstdlib>

namespace {
EngineErrorHandler g_handler = nullptr;
}

void set_engine_error_handler(EngineErrorHandler handler) { g_handler = handler; }

void engine_internal_error(const char* message) {
  // A handler that returns still falls through to the default print and exit.
  if (g_handler != nullptr) g_handler(message);
  std::fprintf(stderr, "\nError: %s\n", message);
  std::exit(100);
}
