// The mate finder: for every root move of the position at the current entry of the game, the
// plies to mate that a full-width alpha-beta search on the rules board counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/move.h"

struct GameRecord;

struct MateResult {
  Move move;
  int16_t score;  // 0 no mate found; D + 1 - d for a mate where the mated side has no move at ply d
};

// Search depth in plies for the user's number of half-moves (1-50): rounded down to odd.
constexpr int mate_depth_for(int half_moves) { return ((half_moves + 1) / 2) * 2 - 1; }

// Results of the last search, one per legal root move in generation order, then a zero move.
extern std::vector<MateResult> mate_results;
extern int mate_max_depth;      // D
extern uint64_t mate_nodes;
extern bool mate_stop;          // set by Escape
extern int mate_root_moves;

// Half-moves to mate of a result (0 for none) and its length in moves.
inline int mate_half_moves(const MateResult& r) { return r.score > 0 ? mate_max_depth - r.score + 1 : 0; }
inline int mate_moves(const MateResult& r) { return (mate_half_moves(r) + 1) / 2; }

// The menu command: returns 28 when a move was played, else 0.
int mate_finder();
// Sets the rules board to the game at `entry` and searches: 1 done, 0 out of memory.
int find_mates(GameRecord& game, int entry, int half_moves);
// Searches the rules board's position as it stands: 1 done, 0 out of memory. Proves each root
// move's shortest mate (games/mate_prover.h); the scores are those of the plain search below.
int find_mates_here(int half_moves);
// The same with the plain full-width alpha-beta search (mate_search): slow, kept as the
// reference the fast search is checked against.
int find_mates_plain_here(int half_moves);
int mate_search(int ply, Move* list, int alpha, int beta, bool in_check);
// Orders results by falling score (ties keep generation order).
bool compare_mate_results(const MateResult& a, const MateResult& b);
// Results sorted, without the terminating entry.
std::vector<MateResult> mate_results_sorted();
// The move's coordinates with a lower-case promotion letter, a blank and the result text.
std::string mate_result_text(const MateResult& r);
