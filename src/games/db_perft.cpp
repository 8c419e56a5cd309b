/*
 * Counts leaf paths of the rules board's legal move tree by making each legal move, recursing a
 * ply shallower and unmaking it, so the board ends where it began.
 */
#include "games/db_perft.h"

#include <algorithm>

#include "games/db_board.h"

namespace {

// The legal moves of the position, copied out of the static list.
int legal_moves(Move* out) {
  Move* list;
  db_rules_legal_moves(&list);
  int n = 0;
  // The static list ends at a zero move, and moves flagged kMoveMarked are left out.
  for (; *list; ++list)
    if (!(*list & kMoveMarked)) out[n++] = *list;
  return n;
}

uint64_t perft(int depth) {
  Move moves[kDbMaxMoves];
  const int n = legal_moves(moves);
  // Depth 1 counts the moves without making them, and depth 0 is the one empty path.
  if (depth <= 1) return depth == 1 ? static_cast<uint64_t>(n) : 1;
  uint64_t total = 0;
  for (int i = 0; i < n; ++i) {
    db_move(moves[i]);
    total += perft(depth - 1);
    db_unmove();
  }
  return total;
}

}  // namespace

uint64_t db_perft(int depth) { return depth <= 0 ? 1 : perft(depth); }

std::vector<std::pair<Move, uint64_t>> db_perft_divide(int depth) {
  std::vector<std::pair<Move, uint64_t>> out;
  Move moves[kDbMaxMoves];
  const int n = legal_moves(moves);
  for (int i = 0; i < n; ++i) {
    db_move(moves[i]);
    // At depth 1 or below each root move counts as one path.
    out.emplace_back(moves[i], depth <= 1 ? 1 : perft(depth - 1));
    db_unmove();
  }
  return out;
}
