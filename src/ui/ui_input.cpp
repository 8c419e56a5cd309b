#include "ui/ui_input.h"

#include "platform/platform.h"

bool InputExhausted() {
  if (platform::quit_requested()) return true;
  return platform::backend() == platform::Backend::Headless && platform::headless::script_done() &&
         !platform::key_available();
}

void WaitMouseRelease() {
  while (platform::mouse_state().buttons && !InputExhausted()) platform::wait_for_interrupt();
}
