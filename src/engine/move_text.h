// Coordinate text of a move word: from and to squares ("e2e4"), a lower-case promotion letter
// ("e7e8q"); castling is the king's move ("e1g1"). Used by perft, the mate finder's list and
// the developer tools.
#pragma once

#include <string>

#include "engine/move.h"

std::string coordinate_move_text(Move move);
// The four characters of the two squares alone ("e7e8" for any promotion), NUL-terminated.
void coordinate_squares(Move move, char out[5]);
