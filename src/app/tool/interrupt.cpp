/*
 * Keeps one process-wide atomic flag that the SIGINT handler sets. catch_interrupt clears the flag
 * and installs the handler, and interrupted reads the flag.
 */
#include "app/tool/interrupt.h"

#include <atomic>
#include <csignal>

namespace tool {
namespace {

std::atomic<bool> g_interrupted{false};

extern "C" void on_interrupt(int) {
  g_interrupted.store(true);
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace

void catch_interrupt() {
  g_interrupted.store(false);
  std::signal(SIGINT, on_interrupt);
}

bool interrupted() { return g_interrupted.load(); }

}  // namespace tool
