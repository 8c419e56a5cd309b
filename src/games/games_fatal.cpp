/*
 * Stops the program on an internal error: a registered handler runs first, then the message goes
 * to stderr and the process aborts.
 */
#include "games/games_fatal.h"

#include <cstdio>
#include <cstdlib>

namespace {
GamesFatalHandler g_handler = nullptr;
}

void set_games_fatal_handler(GamesFatalHandler handler) { g_handler = handler; }

void games_fatal(const char* message) {
  if (g_handler) g_handler(message);
  std::fprintf(stderr, "Fatal error: %s\n", message);
  std::fflush(stderr);
  std::abort();
}
