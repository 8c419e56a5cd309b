// Test helpers: moves of the rules board by their coordinate text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/move.h"

// The legal move of the rules board's position with this text (e2e4, e7e8q), or 0.
Move rules_move(std::string_view text);
// Plays a line of moves separated by blanks; false at the first one that is not legal.
bool rules_play(std::string_view line);
// Coordinate texts of the legal moves in generation order.
std::vector<std::string> rules_legal_texts();
