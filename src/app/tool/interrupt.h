// Ctrl-C for the long commands that stop cleanly: the first press sets a flag the command reads
// and gives the signal back its default effect, so a second press ends the process at once.
#pragma once

namespace tool {

void catch_interrupt();
bool interrupted();

}  // namespace tool
