#include "ui/ui_input.h"

#include "platform/platform.h"
#include "system/build_config.h"
#include "ui/mouse_pointer.h"

bool InputExhausted() {
  if (platform::quit_requested()) return true;
  return platform::backend() == platform::Backend::Headless && platform::headless::script_done() &&
         !platform::key_available();
}

// chess-cd waits on the button word its mouse event routine keeps (events arrive while it waits).
static bool buttons_held() {
  if (kBuild.release && have_mouse_driver) return pointer_buttons != 0;
  return platform::mouse_state().buttons != 0;
}

void WaitMouseRelease() {
  while (buttons_held() && !InputExhausted()) platform::wait_for_interrupt();
}
