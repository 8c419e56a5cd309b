// EPD files: the last line of the file that reads as a legal FEN position becomes a game's
// set-up position.
#pragma once

#include <string>

#include "games/game_record.h"
#include "games/text_lines.h"

// Lines starting with "%" are skipped; every other non-empty line is tried as FEN, and the
// last one that is a legal position goes into `position`, which becomes the record's set-up
// position. 1 when one was found; 0 with the reason of the last refusal in `error`.
int epd_read(GameRecord* record, PositionRecord* position, TextLines& lines,
             std::string* error = nullptr);

// Clears the current game and starts it from the position of an EPD file: 28 (rebuild the
// position) or 2 (new game; message 79 when the file cannot be read or holds no position).
int load_epd_game(const char* path);
