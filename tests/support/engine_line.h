// Test helper: a position on the engine board and a line of moves played on it with the
// engine's own generator, make and unmake.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/engine_data.h"
#include "engine/make_move.h"
#include "engine/move_generation.h"
#include "engine/perft.h"
#include "engine/ply_record.h"

// A copy of the whole engine data area (cells, tables, keys, board state).
inline std::vector<uint8_t> engine_area_bytes() {
  const auto* p = reinterpret_cast<const uint8_t*>(&engine_area());
  return std::vector<uint8_t>(p, p + sizeof(EngineDataArea));
}
inline void restore_engine_area(const std::vector<uint8_t>& bytes) {
  std::memcpy(static_cast<void*>(&engine_area()), bytes.data(), bytes.size());
}

class EngineLine {
 public:
  // Puts the FEN on the board; fails the test on a bad FEN.
  explicit EngineLine(std::string_view fen = kStartFen) { set(fen); }

  void set(std::string_view fen) {
    SetupResult r = setup_from_fen(fen);
    ASSERT_TRUE(r.ok) << fen << ": " << r.error;
    std::memset(static_cast<void*>(plies_), 0, sizeof plies_);
    plies_[0].next_list = move_list_stack;
    ply_ = 1;
    plies_[1].move = r.previous_move;
  }

  PlyRecord* ply() { return &plies_[ply_]; }
  Move previous_move() const { return plies_[ply_].move; }

  // The generated list of the current ply, in order (or from another generator entry).
  std::vector<Move> generated(int (*generate)(PlyRecord*) = generate_moves) {
    plies_[ply_ - 1].next_list = move_list_stack;
    generate(ply());
    std::vector<Move> list;
    for (Move* p = plies_[ply_ - 1].next_list; *p; ++p) list.push_back(*p);
    return list;
  }

  // Whether the move is legal here (made, king tested, taken back).
  bool is_legal(Move m) {
    const int side = side_to_move();
    if (make_move(&m, ply()) == MakeResult::Refused) return false;
    const auto king =
        static_cast<uint16_t>(board_state().piece_squares[kWhiteKingNumber + 16 * side]);
    const bool legal = cell_attackers(king, 1 - side) == 0;
    EXPECT_TRUE(unmake_move(&m, ply()));
    return legal;
  }

  std::vector<Move> legal() {
    std::vector<Move> result;
    for (Move m : generated())
      if (is_legal(m)) result.push_back(m);
    return result;
  }

  // The generated move with this coordinate text, or 0.
  Move find(std::string_view text) {
    for (Move m : generated())
      if (coordinate_move_text(m) == text) return m;
    return 0;
  }

  // Makes a move (coordinate text) and passes the turn; returns make_move's result.
  MakeResult play(std::string_view text) {
    Move m = find(text);
    EXPECT_NE(m, 0u) << "no move " << text << " in " << board_to_fen(previous_move());
    if (m == 0) return MakeResult::Refused;
    return play_move(m);
  }
  // A game move: made, and the undo stacks emptied as at the root of a game (it cannot be taken
  // back). Lines longer than the frame stack are played this way.
  MakeResult commit(Move m) {
    MakeResult r = play_move(m);
    reset_undo_stacks();
    return r;
  }
  MakeResult play_move(Move m) {
    moves_[ply_] = m;
    MakeResult r = make_move(&moves_[ply_], ply());
    if (r == MakeResult::Refused) return r;
    flip_side_to_move();
    ++ply_;
    plies_[ply_].move = m;
    plies_[ply_].threatened_pieces = 0;
    return r;
  }
  void take_back() {
    ASSERT_GT(ply_, 1);
    --ply_;
    flip_side_to_move();
    ASSERT_TRUE(unmake_move(&moves_[ply_], ply()));
  }

 private:
  PlyRecord plies_[kKeyHistorySize + 8];
  Move moves_[kKeyHistorySize + 8];
  int ply_ = 1;
};

inline std::vector<std::string> move_texts(const std::vector<Move>& moves) {
  std::vector<std::string> out;
  for (Move m : moves) out.push_back(coordinate_move_text(m));
  return out;
}
