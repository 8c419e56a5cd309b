// The test a position from a file must pass before it becomes a game's start: the engine board
// must be able to hold it (piece numbers for every man) and play from it.
#pragma once

#include "games/position_record.h"

enum PlayablePositionError : int {
  kPositionPlayable = 0,
  kPositionTooManyMen = 1,    // more than 16 men, or pawns and promoted pieces above 8
  kPositionTooManyPawns = 2,  // more than 8 pawns
  kPositionBadKings = 3,      // not exactly one king a side
  kPositionInCheck = 4,       // the king of the side not to move is attacked
  kPositionPawnOnEdge = 5,    // a pawn on the first or last rank
  kPositionBadBytes = 6,      // a square byte other than 0-11 or 255, a side byte other than 0/1
};

// 0 when the position is playable, else the first error found. Leaves the rules board set to
// the position when the rules board accepts it.
int check_playable_position(const PositionRecord& record);
