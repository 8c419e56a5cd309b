// Runners and pawn races, for the late endgame: which passed pawns the enemy king cannot catch
// (the rule of the square, with the king's help), how many moves each needs, the race between
// the two sides' runners, and king and one pawn against king. Written for the side `C` that owns
// the pawns; `flag` 0 when C has just moved, 1 when C is to move.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/eval_colour.h"

// A runner: the pawn's cell (0: empty slot), the moves it needs to promote, and whether the
// enemy king cannot stop it.
struct RunnerEntry {
  uint16_t cell = 0;
  int16_t moves = 0;
  uint8_t unstoppable = 0;
};
constexpr int kRunnerSlots = 3;
// One list per colour, in order of moves (a stoppable runner counted 8 moves later).
extern RunnerEntry runner_lists[2][kRunnerSlots];

// Cleared for every evaluation: inline, a few stores.
inline void clear_runner_lists() { std::memset(static_cast<void*>(runner_lists), 0, sizeof runner_lists); }
inline bool runner_lists_empty() { return runner_lists[0][0].cell == 0 && runner_lists[1][0].cell == 0; }
// Inserts a runner into the list of `colour` in key order; the last one falls off a full list.
void record_runner(int colour, uint16_t cell, int moves, bool unstoppable);

// Race values: RaceTable by moves, half of it for a stoppable runner (moves + 8).
int race_value(int moves);
// Knight moves between two cells.
int knight_distance(uint16_t a, uint16_t b);
// Whether the file of b lies strictly between the files of a and c.
bool files_between(uint16_t a, uint16_t b, uint16_t c);
// With C's pawn on `cell` taken off, the enemy king and the promotion cell of the cell's file
// lie on one line with only empty cells between (a queen made there would give check).
template <class C>
bool king_reaches_file_end(uint16_t cell);

// Rule of the square, king support and runner recording for C's passed pawns in `set`.
template <class C>
int late_passed_pawns(PieceSet set, int flag);
// The moves with which C's first runner counts in the race (-1: it does not), and a score.
template <class C>
int pawn_race(int flag, int* moves);
// The race between the runners, from the view of C, the mover.
template <class C>
int pawn_race_term();
// King and one pawn of C against the bare king.
template <class C>
int lone_pawn_ending(int flag);
