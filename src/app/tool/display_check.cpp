/*
 * Decides from environment variables alone whether a window would be visible, and answers with a
 * reason text or with an empty string.
 */
#include "app/tool/display_check.h"

#include <cstdlib>
#include <string>

namespace tool {

std::string no_display_reason() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const std::string d = driver ? driver : "";
  if (d == "dummy" || d == "offscreen")
    return "no display (SDL_VIDEODRIVER=" + d + " shows nothing)";
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // DISPLAY or WAYLAND_DISPLAY counts as a display only when it is set and non-empty.
  if ((!x || !*x) && (!wayland || !*wayland))
    return "no display (DISPLAY is not set; xvfb-run -a gives a virtual one, or use render "
           "--out / --platform headless)";
  return "";
}

}  // namespace tool
