// Free-text game files: keyword lines for the players and the event, a board written as 64
// tokens or as FEN, and moves in any of the six notations (detected from the first move).
#pragma once

#include <string>
#include <vector>

#include "games/game_record.h"

enum class TextGameResult {
  kGame,          // moves were read (from the standard start or the set-up position)
  kPositionOnly,  // a set-up position without moves
  kNothing,       // neither moves nor a position
  kFailed,        // a move that is illegal or ambiguous
};

struct TextGame {
  GameRecord record{};     // names, event, moves; position points at `setup` when used
  PositionRecord setup{};
  std::string error;       // why the read failed
};

// Reads the lines of a free-text game into `game` (its record must be empty) on the rules
// board. The notation found becomes notation_type.
TextGameResult text_game_parse(const std::vector<std::string>& lines, TextGame* game);

// Loads a free-text game file as the current game: 28 (rebuild the position), 2 (new game;
// message 79 when the file held no usable game) or 0 (the file cannot be opened: message 79,
// the current game is left as it is).
int text_game_read(const char* path);
