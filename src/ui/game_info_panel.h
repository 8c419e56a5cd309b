// Panel 4: the time and search status lines and the game information line (search symbol,
// score, move mark, predicted reply, principal variation with its timings, previous score);
// clicking the variation plays it on the board while the button is held.
#pragma once

#include <cstddef>
#include <string>

#include "engine/move.h"

// The game information line as DrawGameInfo draws it.
std::string GameInfoLine();
// The same, with the index where the variation part (from its leading blank) starts.
std::string BuildGameInfoLine(size_t* variation_start);
void DrawGameInfo(int titles);
int GameInfoClick(int x, int y);
// Forgets the texts drawn last, so the next redraw draws them whole.
void ResetGameInfoCopies();

// Plays the current line followed by `moves` on the board while a button is held (the board
// redraw provides it; null does nothing).
extern void (*replay_line_on_board)(const Move* moves);
// The number of variation moves up to character `index` of a line: blanks before it - 1
// (padded 0) or (blanks + 1) / 2 (padded 1), one more when pondering.
int VariationMovesBefore(const char* line, int index, bool padded, bool ponder);
