// chess-cd: Ctrl-C and Ctrl-Break repaint the screen instead of ending the program. The signal
// handler only notes the break; the input poll repaints.
#pragma once

// Installs the handler for the interrupt (Ctrl-C) and quit (Ctrl-\, the terminal's break) signals.
void install_break_signal_handler();
// The handler itself: notes the break and installs itself again.
extern "C" void break_signal_handler(int signal_number);
// True once for each run of breaks since the last call.
bool take_break_request();
