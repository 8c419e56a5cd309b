// Random legal games on the rules board from a fixed seed, leaning towards pawn moves,
// promotions and castling so that those turn up often.
#pragma once

#include <vector>

#include "engine/move.h"
#include "games/position_record.h"
#include "system/random.h"

struct RandomGame {
  bool from_position = false;
  PositionRecord start{};   // the start when from_position
  std::vector<Move> moves;  // full move words as listed by the rules board
};

// The legal moves of the rules board's position (castling rights respected), in list order.
std::vector<Move> rules_legal_moves();
// Plays a random game from the rules board's position (which it leaves at the game's end) of
// at most `max_plies` moves; it ends early at mate or stalemate.
std::vector<Move> play_random_moves(RandomGenerator& random, int max_plies);
// A game from the standard start, or (from_position) from a position reached by a random
// game of 10 to 40 plies.
RandomGame random_game(RandomGenerator& random, int max_plies, bool from_position);
