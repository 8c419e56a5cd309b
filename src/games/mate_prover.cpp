/*
 * Proves the shortest forced mate after one root move by a series of yes/no searches on MateBoard
 * copies. root_move_score asks defender_mated for 0, 2, 4, ... plies left; it alternates with
 * attacker_mates, and mates_in_one ends the attacker's last ply. All nodes share the per-ply
 * killers and one table of proven bounds, which prepare must size and clear first; poll makes an
 * interrupt sticky so every level unwinds with false.
 */
#include "games/mate_prover.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "system/program_exit.h"

using mate_board::from_db_board;
using mate_board::kMaxMateMoves;

namespace {

// Moves the entry equal to `first` to the front of the list.
void move_to_front(mate_board::MateMove* list, int n, mate_board::MateMove first) {
  // Zero means no move; the found entry is swapped, so the old front takes its place.
  if (!first) return;
  for (int i = 0; i < n; ++i) {
    if (list[i] == first) {
      std::swap(list[i], list[0]);
      return;
    }
  }
}

}  // namespace

bool MateProver::prepare(int max_depth) {
  max_depth_ = max_depth;
  try {
    killers_.assign(static_cast<std::size_t>(max_depth + 2), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // 6 bits for D = 1, 10 for D = 3, capped at 20 from D = 8 on.
  const int bits = table_bits_for(max_depth);
  // A table of the right size is only cleared, so bounds from an earlier search never carry over;
  // a failed calloc leaves no table and zero bits.
  if (!table_ || bits != table_bits_) {
    table_.reset(static_cast<Entry*>(std::calloc(std::size_t{1} << bits, sizeof(Entry))));
    table_bits_ = table_.get() ? bits : 0;
    if (!table_) return false;
  } else {
    std::memset(static_cast<void*>(table_.get()), 0, (std::size_t{1} << bits) * sizeof(Entry));
  }
  stopped_ = false;
  return true;
}

void MateProver::FreeTable::operator()(Entry* table) const { std::free(table); }

bool MateProver::holds_position() {
  MateBoard b;
  return from_db_board(db_board, &b);
}

bool MateProver::poll() {
  if (!stopped_ && poll_ && poll_(poll_context_)) stopped_ = true;
  return stopped_;
}

MateProver::Entry* MateProver::probe(uint64_t key) {
  Entry* e = &table_[key & ((std::size_t{1} << table_bits_) - 1)];
  // A slot answers only for the full key, so positions sharing the low bits never read each
  // other's bounds.
  return e->key == key ? e : nullptr;
}

void MateProver::store(Entry* e, uint64_t key, int plies_left, bool mates, MateMove move) {
  // A miss overwrites the slot, dropping the position it held.
  if (!e) {
    e = &table_[key & ((std::size_t{1} << table_bits_) - 1)];
    *e = Entry{};
    e->key = key;
  }
  if (move) e->move = move;
  // Bounds only tighten; the defaults 127 and -1 give way to the first store.
  if (mates) {
    if (plies_left < e->mates_within) e->mates_within = static_cast<int8_t>(plies_left);
  } else if (plies_left > e->no_mate_within) {
    e->no_mate_within = static_cast<int8_t>(plies_left);
  }
}

int MateProver::root_move_score() {
  MateBoard b;
  // A legal move from a position the prover holds leads to one it holds.
  if (!from_db_board(db_board, &b)) internal_error("mate prover position");
  // Shortest first: with D = 5, plies_left 0 scores 5 (mate at ply 1), 2 scores 3, 4 scores 1.
  for (int plies_left = 0; plies_left <= max_depth_ - 1; plies_left += 2) {
    const bool mated = defender_mated(b, 1, plies_left);
    if (stopped_) return 0;
    if (mated) return max_depth_ - plies_left;  // mated at ply plies_left + 1
  }
  return 0;
}

bool MateProver::defender_mated(const MateBoard& b, int ply, int plies_left) {
  if (poll()) return false;
  if (plies_left == 0) return b.in_check() && !b.has_legal_move();
  uint64_t key = 0;
  Entry* e = nullptr;
  if (plies_left >= kTableMinPlies) {
    key = b.key | 1;  // never 0, the empty slot's key
    e = probe(key);
    // Mate within fewer plies is mate within these; no mate within more is none within these.
    if (e && e->mates_within <= plies_left) return true;
    if (e && e->no_mate_within >= plies_left) return false;
  }
  MateMove moves[kMaxMateMoves];
  const int n = b.legal_moves(moves);
  // With plies to spend, a mate already on the board counts; stalemate refutes at every depth.
  if (n == 0) {
    // Mated when in check, else stalemate.
    const bool mated = b.in_check();
    if (plies_left >= kTableMinPlies) store(e, key, plies_left, mated, 0);
    return mated;
  }
  move_to_front(moves, n, killers_[ply]);
  if (e) move_to_front(moves, n, e->move);
  for (int i = 0; i < n; ++i) {
    MateBoard next = b;
    next.make(moves[i]);
    const bool mated = attacker_mates(next, ply + 1, plies_left - 1);
    if (stopped_) return false;
    // One escape refutes, and it becomes this ply's killer and the table's first move here.
    if (!mated) {
      killers_[ply] = moves[i];
      if (plies_left >= kTableMinPlies) store(e, key, plies_left, false, moves[i]);
      return false;
    }
  }
  if (plies_left >= kTableMinPlies) store(e, key, plies_left, true, 0);
  return true;
}

bool MateProver::mates_in_one(const MateBoard& b) {
  MateMove moves[kMaxMateMoves];
  // A mate must give check, so only moves that may check are tried.
  const int n = b.checking_candidates(moves);
  for (int i = 0; i < n; ++i) {
    MateBoard next = b;
    next.make(moves[i]);
    if (next.in_check() && !next.has_legal_move()) return true;
  }
  return false;
}

bool MateProver::attacker_mates(const MateBoard& b, int ply, int plies_left) {
  if (poll()) return false;
  // plies_left is always odd here, so 1 is the attacker's last move.
  if (plies_left == 1) return mates_in_one(b);
  uint64_t key = 0;
  Entry* e = nullptr;
  if (plies_left >= kTableMinPlies) {
    key = b.key | 1;
    e = probe(key);
    if (e && e->mates_within <= plies_left) return true;
    if (e && e->no_mate_within >= plies_left) return false;
  }
  MateMove moves[kMaxMateMoves];
  const int n = b.legal_moves(moves);
  // Trying order: moves that may give check, captures, the rest.
  MateMove ordered[kMaxMateMoves], captures[kMaxMateMoves], quiet[kMaxMateMoves];
  int checks = 0, capture_count = 0, quiet_count = 0;
  mate_board::Bits check_squares[mate_board::kKinds];
  b.check_squares(check_squares);
  const mate_board::Bits discoverers = b.discoverers();
  for (int i = 0; i < n; ++i) {
    if (b.may_check(moves[i], discoverers, check_squares))
      ordered[checks++] = moves[i];
    else if (b.is_capture(moves[i]))
      captures[capture_count++] = moves[i];
    else
      quiet[quiet_count++] = moves[i];
  }
  int count = checks;
  for (int i = 0; i < capture_count; ++i) ordered[count++] = captures[i];
  for (int i = 0; i < quiet_count; ++i) ordered[count++] = quiet[i];
  move_to_front(ordered, count, killers_[ply]);
  // The table move goes last so it ends at the front, before the killer.
  if (e) move_to_front(ordered, count, e->move);
  for (int i = 0; i < count; ++i) {
    MateBoard next = b;
    next.make(ordered[i]);
    const bool mates = defender_mated(next, ply + 1, plies_left - 1);
    if (stopped_) return false;
    if (mates) {
      killers_[ply] = ordered[i];
      if (plies_left >= kTableMinPlies) store(e, key, plies_left, true, ordered[i]);
      return true;
    }
  }
  if (plies_left >= kTableMinPlies) store(e, key, plies_left, false, 0);
  return false;
}
