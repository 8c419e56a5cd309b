// The compact game record: the moves, the set-up position, the current entry and the
// per-entry records of the current game, without players, event, result or comments. It
// carries the game to the second program over the shared-directory link. Little-endian.
#pragma once

namespace dos {
class File;
}

// 1 written, 0 a write failed.
int game_write_compact(dos::File& stream);
// 1 read into the current game, 0 refused or short. A refused record leaves the current game
// as it was; an accepted one is checked and replayed on the rules board (the caller rebuilds
// the engine position).
int game_read_compact(dos::File& stream);
