// The mate finder's fast search: proves, for one root move, the shortest forced mate within the
// depth, giving the very score the plain full-width alpha-beta gives for that move. Works on the
// rules board as it stands.
//
// Mate lengths are proved one at a time (mated now, within 2 plies, within 4, ...), each by a
// yes/no search: the attacker tries checks first, then captures, then the rest, and only checks
// on its last move; the defender tries first the move that refuted last time at its ply. Proven
// facts ("the side to move mates within r plies", "it does not") depend on the position alone,
// so a table keeps them between searches and root moves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/move.h"
#include "games/db_board.h"

class MateProver {
 public:
  // `poll` is called at every node (and counts it); it returns true to stop the search (Escape).
  using Poll = bool (*)(void* context);
  MateProver(Poll poll, void* context) : poll_(poll), poll_context_(context) {}

  // Allocates the move lists for `max_depth` plies and the table: false when out of memory.
  bool prepare(int max_depth);
  // With `root_move` just made and tested on the rules board (its check mark set): the score of
  // the plain search for it, D + 1 - d for a mate where the mated side has no move at ply d,
  // else 0. Meaningless once stopped() is true.
  int root_move_score(Move root_move);
  bool stopped() const { return stopped_; }

 private:
  struct Entry {
    uint64_t key = 0;
    Move move = 0;                       // the last refutation or mating move found here
    int8_t mates_within = kUnknownMate;  // fewest plies proven enough to mate
    int8_t no_mate_within = -1;          // most plies proven not enough
  };
  static constexpr int8_t kUnknownMate = 127;
  static constexpr int kTableBits = 20;
  // Nodes with at least this many plies left use the table (below it, the work of a look-up
  // is about that of the search).
  static constexpr int kTableMinPlies = 2;

  bool defender_mated(int ply, int plies_left, bool in_check);
  bool attacker_mates(int ply, int plies_left);
  bool has_legal_move_in_check(Move* list);
  bool poll();
  Entry* probe(uint64_t key);
  void store(Entry* e, uint64_t key, int plies_left, bool mates, Move move);

  Poll poll_;
  void* poll_context_;
  bool stopped_ = false;
  int max_depth_ = 1;
  std::vector<Move> lists_;    // kDbMaxMoves per ply
  std::vector<Move> killers_;  // the last refutation or mating move per ply
  struct FreeTable {
    void operator()(Entry* table) const;
  };
  // Allocated zeroed, so that the system hands out only the pages the search touches; a slot
  // whose key differs is empty (keys are never 0).
  std::unique_ptr<Entry[], FreeTable> table_;
};

// The rules board's position key: men on their cells, side to move, en-passant word and
// castling rights (everything move generation and the legality test read).
uint64_t db_position_key();
