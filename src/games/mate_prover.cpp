#include "games/mate_prover.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// splitmix64's finaliser: spreads a cell and its piece word over the key.
inline uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

constexpr uint64_t kKeyBlackToMove = 0x5A17B1ACC0FFEE01ull;
constexpr uint64_t kKeyEnPassantBase = 1ull << 40;
constexpr uint64_t kKeyCastlingBase = 1ull << 41;

inline bool same_move(Move a, Move b) { return (a & kMoveSquaresPromo) == (b & kMoveSquaresPromo); }

// Moves the entry equal to `killer` to the front of the 0-terminated list.
void killer_first(Move* list, Move killer) {
  if (!killer) return;
  for (Move* m = list; *m; ++m) {
    if (same_move(*m, killer)) {
      std::swap(*m, *list);
      return;
    }
  }
}

}  // namespace

uint64_t db_position_key() {
  const DbBoard& b = db_board;
  uint64_t key = b.black_to_move ? kKeyBlackToMove : 0;
  for (int rank = 0; rank < 8; ++rank) {
    for (int file = 0; file < 8; ++file) {
      const int cell = 128 + 16 * rank + file;
      const int16_t p = b.cells[cell];
      if (p) key ^= mix((static_cast<uint64_t>(cell) << 16) | static_cast<uint16_t>(p));
    }
  }
  key ^= mix(kKeyEnPassantBase + static_cast<uint16_t>(b.ep_file));
  key ^= mix(kKeyCastlingBase + b.castling);
  return key;
}

bool MateProver::prepare(int max_depth) {
  max_depth_ = max_depth;
  try {
    lists_.assign(static_cast<std::size_t>(max_depth + 2) * kDbMaxMoves, 0);
    killers_.assign(static_cast<std::size_t>(max_depth + 2), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!table_) {
    table_.reset(static_cast<Entry*>(std::calloc(std::size_t{1} << kTableBits, sizeof(Entry))));
    if (!table_) return false;
  } else {
    std::memset(static_cast<void*>(table_.get()), 0, (std::size_t{1} << kTableBits) * sizeof(Entry));
  }
  stopped_ = false;
  return true;
}

void MateProver::FreeTable::operator()(Entry* table) const { std::free(table); }

bool MateProver::poll() {
  if (!stopped_ && poll_ && poll_(poll_context_)) stopped_ = true;
  return stopped_;
}

MateProver::Entry* MateProver::probe(uint64_t key) {
  Entry* e = &table_[key & ((std::size_t{1} << kTableBits) - 1)];
  return e->key == key ? e : nullptr;
}

void MateProver::store(Entry* e, uint64_t key, int plies_left, bool mates, Move move) {
  if (!e) {
    e = &table_[key & ((std::size_t{1} << kTableBits) - 1)];
    *e = Entry{};
    e->key = key;
  }
  if (move) e->move = move;
  if (mates) {
    if (plies_left < e->mates_within) e->mates_within = static_cast<int8_t>(plies_left);
  } else if (plies_left > e->no_mate_within) {
    e->no_mate_within = static_cast<int8_t>(plies_left);
  }
}

int MateProver::root_move_score(Move root_move) {
  const bool check = (root_move & kMoveCheck) != 0;
  for (int plies_left = 0; plies_left <= max_depth_ - 1; plies_left += 2) {
    const bool mated = defender_mated(1, plies_left, check);
    if (stopped_) return 0;
    if (mated) return max_depth_ - plies_left;  // mated at ply plies_left + 1
  }
  return 0;
}

// Whether the side to move, in check, has a legal move. The king's steps are tried first,
// straight on the board: the king lifted off its cell, a step is legal when its cell is not
// attacked (castling out of check never is).
bool MateProver::has_legal_move_in_check(Move* list) {
  DbBoard& b = db_board;
  const bool black = b.black_to_move;
  const int king = b.king_cell[black ? 1 : 0];
  const int16_t own = black ? kPcBlack : 0;
  const int16_t king_piece = b.cells[king];
  b.cells[king] = 0;
  bool escape = false;
  for (int s : db_detail::kKingSteps) {
    const int16_t target = b.cells[king + s];
    if (target < 0 || (target > 0 && (target & kPcBlack) == own)) continue;
    if (!db_cell_attacked_by(king + s, !black)) {
      escape = true;
      break;
    }
  }
  b.cells[king] = king_piece;
  if (escape) return true;
  db_pseudo_moves(list);
  for (Move* m = list; *m; ++m) {
    if (db_cell(move_from_cell(*m)) == king) continue;
    db_move(*m);
    const bool legal = db_made_move_legal(*m);
    db_unmove();
    if (legal) return true;
  }
  return false;
}

bool MateProver::defender_mated(int ply, int plies_left, bool in_check) {
  if (poll()) return false;
  Move* list = &lists_[static_cast<std::size_t>(ply) * kDbMaxMoves];
  if (plies_left == 0) return in_check && !has_legal_move_in_check(list);
  uint64_t key = 0;
  Entry* e = nullptr;
  if (plies_left >= kTableMinPlies) {
    key = db_position_key() | 1;  // never 0, the empty slot's key
    e = probe(key);
    if (e && e->mates_within <= plies_left) return true;
    if (e && e->no_mate_within >= plies_left) return false;
  }
  db_pseudo_moves(list);
  killer_first(list, killers_[ply]);
  if (e) killer_first(list, e->move);
  bool any_legal = false;
  for (Move* m = list; *m; ++m) {
    const bool sure = db_move_surely_legal(*m, in_check);
    db_move(*m);
    if (!sure && !db_made_move_legal(*m)) {
      db_unmove();
      continue;
    }
    any_legal = true;
    const bool mated = attacker_mates(ply + 1, plies_left - 1);
    db_unmove();
    if (stopped_) return false;
    if (!mated) {
      killers_[ply] = *m;
      if (plies_left >= kTableMinPlies) store(e, key, plies_left, false, *m);
      return false;
    }
  }
  // Without a legal move: mated when in check, else stalemate.
  const bool mated = any_legal || in_check;
  if (plies_left >= kTableMinPlies) store(e, key, plies_left, mated, 0);
  return mated;
}

bool MateProver::attacker_mates(int ply, int plies_left) {
  if (poll()) return false;
  uint64_t key = 0;
  Entry* e = nullptr;
  if (plies_left >= kTableMinPlies) {
    key = db_position_key() | 1;
    e = probe(key);
    if (e && e->mates_within <= plies_left) return true;
    if (e && e->no_mate_within >= plies_left) return false;
  }
  Move* list = &lists_[static_cast<std::size_t>(ply) * kDbMaxMoves];
  db_pseudo_moves(list);
  // The legal moves in trying order: checks, captures, the rest; only checks on the last move.
  Move ordered[kDbMaxMoves];
  int checks = 0, captures = 0, quiet = 0;
  Move capture_moves[kDbMaxMoves], quiet_moves[kDbMaxMoves];
  const bool last_move = plies_left == 1;
  const bool in_check = db_cell_attacked_by(db_board.king_cell[db_board.black_to_move ? 1 : 0],
                                            !db_board.black_to_move);
  for (Move* m = list; *m; ++m) {
    const bool may_check = db_move_may_check(*m);
    if (last_move && !may_check) continue;
    const bool sure = db_move_surely_legal(*m, in_check);
    bool check = false;
    if (may_check || !sure) {
      db_move(*m);
      const bool legal = sure || db_made_move_legal(*m);
      check = legal && may_check && db_made_move_checks();
      db_unmove();
      if (!legal) continue;
    }
    if (check)
      ordered[checks++] = *m | kMoveCheck;
    else if (last_move)
      continue;
    else if (*m & kMoveCapture)
      capture_moves[captures++] = *m;
    else
      quiet_moves[quiet++] = *m;
  }
  int n = checks;
  for (int i = 0; i < captures; ++i) ordered[n++] = capture_moves[i];
  for (int i = 0; i < quiet; ++i) ordered[n++] = quiet_moves[i];
  ordered[n] = 0;
  killer_first(ordered, killers_[ply]);
  if (e) killer_first(ordered, e->move);
  for (int i = 0; i < n; ++i) {
    db_move(ordered[i]);
    const bool mates = defender_mated(ply + 1, plies_left - 1, (ordered[i] & kMoveCheck) != 0);
    db_unmove();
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
