// The move list's opening pop-up: the openings that continue the game's line, under the name
// of the opening the game follows. With the left button a chosen opening's next move is
// played; with the right button the chosen opening becomes the active one, whose name the move
// list then shows beside the moves that stay in it (message 229 clears it).
#pragma once

#include <string>
#include <vector>

#include "engine/move.h"

// The active opening's moves (squares) and name; empty when none is active.
extern std::vector<Move> active_opening;
extern std::string active_opening_name;

// 1 with the legal move in *move when the left button chose an opening whose next move is
// legal here; else 0 (*move becomes 0 when the move is not legal).
int OpeningPopup(Move* move, int x, int y);
// The move list's remark for a move: the active opening's name while the line with the move
// stays in it, else the opening whose moves are exactly the line with the move; null for none.
const char* opening_remark(Move move);
void clear_active_opening();
// Connects the pop-up and the remark to the move list.
void install_opening_popup();
