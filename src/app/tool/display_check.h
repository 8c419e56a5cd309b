// Whether a window can be shown: without a display the SDL backend may start on a driver that
// shows nothing, and a command that exists to show a window would run invisibly.
#pragma once

#include <string>

namespace tool {

// "" when a display is there; else a message that begins "no display".
std::string no_display_reason();

}  // namespace tool
