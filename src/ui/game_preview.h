// Other positions of the game shown on the board for a moment: a position of the game-record
// board drawn from its own display table, the position before a move with the move flashing,
// and a line played on the board while a button is held. Afterwards the board shows the
// engine position again.
#pragma once

#include "engine/move.h"
#include "games/db_board.h"

// The rules board's table becomes the shown table (without animation): sprites placed, the
// squares that differ from what was shown repainted.
void ShowRecordTable(const DbDisplayPiece table[32]);
// True while a table of the game-record board is shown instead of the engine position.
bool RecordPositionShown();
// Back to the engine position's table: sprites placed again, the squares that differ
// repainted, the shown table copied to the screen copy.
void RestoreShownPosition();

// The list up to entry n (variation markers followed) replayed from the game's start position
// and shown; move n flashes while a button is held; then the engine position comes back.
void ShowGameAtMove(int n, const Move* moves);
// The current line followed by `moves` (zero-terminated): while a button is held one more ply
// is shown every 250 milliseconds, up to the last; then the board comes back as it was.
void ReplayLineOnBoard(const Move* moves);
