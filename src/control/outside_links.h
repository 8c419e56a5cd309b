// The outside links of the game: the printed link (extlink_mode 1) or the sensory board (2),
// chosen once at the first turn, and their place in the controller, the input poll and
// start-up.
#pragma once

#include "engine/move.h"

// The first turn: the printed link when "c232" asked for it; the sensory board when "saitek"
// asked for it and one answers (it wins over the printed link).
void extlink_start();
// A committed move (and the steps through the game): printed, or kept to be lit on the board.
void extlink_send_move(Move move);
// After every move and every change by hand: the sensory board must match the position.
void extlink_new_position();
// The input poll's look at the sensory board: verb 1 with the move, else 0.
int extlink_poll(Move* out);
// Set-up mode's look at the sensory board: 1 with the set-up move, else 0.
int extlink_setup_poll(Move* out);

// Points the controller's and start-up's seams and the sensory board's screen links at the
// outside links.
void install_outside_links();
