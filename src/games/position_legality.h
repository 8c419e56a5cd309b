// Whether a position read from a file can be played from: the test an imported position
// passes before it becomes a game's start.
#pragma once

#include <string>

#include "games/position_record.h"

// True for a position that can arise in a game: one king of each colour, not next to each
// other; the side not to move not in check; no pawn on the first or last rank; at most 8 pawns
// and 16 men a side, and no more promoted pieces than missing pawns. Otherwise false with the
// reason in `reason`.
bool position_is_legal(const PositionRecord& position, std::string* reason);
