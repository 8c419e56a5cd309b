/*
 * Keeps one flag that the signal handler sets and take_break_request reads and clears, so a break
 * is noticed at the next input poll.
 */
#include "system/break_keys.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t break_pending = 0;

}  // namespace

extern "C" void break_signal_handler(int signal_number) {
  break_pending = 1;
  // Installed again because some platforms reset a signal to its default action before calling the
  // handler.
  std::signal(signal_number, break_signal_handler);
}

void install_break_signal_handler() {
#ifdef SIGQUIT
  std::signal(SIGQUIT, break_signal_handler);
#endif
  std::signal(SIGINT, break_signal_handler);
}

bool take_break_request() {
  if (!break_pending) return false;
  break_pending = 0;
  return true;
}
