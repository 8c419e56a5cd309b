// The mate finder's fast search: proves, for one root move, the shortest forced mate within the
// depth, giving the very score the plain full-width alpha-beta gives for that move. Takes the
// rules board's position after the root move and searches on its own bitboards (mate_board.h).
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
#include "games/mate_board.h"

class MateProver {
 public:
  // `poll` is called at every node (and counts it); it returns true to stop the search (Escape).
  using Poll = bool (*)(void* context);
  MateProver(Poll poll, void* context) : poll_(poll), poll_context_(context) {}

  // Allocates the killer moves for `max_depth` plies and the table: false when out of memory.
  bool prepare(int max_depth);
  // Whether the prover holds the rules board's position (mate_board::from_db_board); where it
  // does not, the plain search is the one to run.
  static bool holds_position();
  // With a root move just made and found legal on the rules board: the score of the plain
  // search for it, D + 1 - d for a mate where the mated side has no move at ply d, else 0.
  // Meaningless once stopped() is true.
  int root_move_score();
  bool stopped() const { return stopped_; }

 private:
  using MateBoard = mate_board::MateBoard;
  using MateMove = mate_board::MateMove;
  struct Entry {
    uint64_t key = 0;
    MateMove move = 0;                   // the last refutation or mating move found here
    int8_t mates_within = kUnknownMate;  // fewest plies proven enough to mate
    int8_t no_mate_within = -1;          // most plies proven not enough
  };
  static constexpr int8_t kUnknownMate = 127;
  // The table grows with the depth, up to 2^kMaxTableBits entries (16 MB): a shallow search
  // stores few positions, and would spend its time zeroing pages it hardly uses.
  static constexpr int kMaxTableBits = 20;
  static constexpr int table_bits_for(int max_depth) {
    return max_depth * 2 + 4 < kMaxTableBits ? max_depth * 2 + 4 : kMaxTableBits;
  }
  // Nodes with at least this many plies left use the table (below it, the work of a look-up
  // is about that of the search).
  static constexpr int kTableMinPlies = 2;

  bool defender_mated(const MateBoard& b, int ply, int plies_left);
  bool attacker_mates(const MateBoard& b, int ply, int plies_left);
  bool mates_in_one(const MateBoard& b);
  bool poll();
  Entry* probe(uint64_t key);
  void store(Entry* e, uint64_t key, int plies_left, bool mates, MateMove move);

  Poll poll_;
  void* poll_context_;
  bool stopped_ = false;
  int max_depth_ = 1;
  int table_bits_ = 0;  // of the table allocated
  std::vector<MateMove> killers_;  // the last refutation or mating move per ply
  struct FreeTable {
    void operator()(Entry* table) const;
  };
  // Allocated zeroed, so that the system hands out only the pages the search touches; a slot
  // whose key differs is empty (keys are never 0).
  std::unique_ptr<Entry[], FreeTable> table_;
};
