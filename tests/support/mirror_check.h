// Test helper: the colour-flip checks of the root tables and of the evaluation, position by
// position, with the rules that let a position differ from its mirror (see mirror_exclusions.h):
//  - tables: the support-passed-pawns term reaches a Black passed pawn on the fifth rank but
//    not a White one on the fourth; the late-minor-pieces step halves the positional part of
//    knight and bishop entries by an arithmetic shift (towards minus infinity), so a Black and
//    a White entry of one odd amount differ by one.
//  - evaluation: the White-only blocked-pawn rule, promoted pieces (numbered in set-up order),
//    skewers of two equal pieces (counted by their numbers), knights with two checking cells
//    (taken in the delta table's order, the last one setting the king's attack bonus), pieces
//    with two knight-route cells to the enemy king, one reached by an own knight (only the
//    first in the table's order sets the threat margin), and lost
//    pieces whose lowest-numbered attacker has a twin of its kind (the threat defence's
//    recapture test takes that one), and passed pawns against two knights without sliders (the
//    late endgame's knight rule takes the first knight by number), and rooks facing the enemy
//    queen with two enemy rooks on their file (the placement term takes the first by number).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "control/playing_style.h"
#include "control/turns.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/candidate_moves.h"
#include "engine/eval_weights.h"
#include "engine/evaluation.h"
#include "engine/evaluation_state.h"
#include "engine/hash_tables.h"
#include "engine/make_move.h"
#include "engine/perft.h"
#include "engine/position_keys.h"
#include "engine/root_preprocessor.h"
#include "games/game_record.h"
#include "support/fen_mirror.h"
#include "support/mirror_exclusions.h"

namespace mirror_check {

// Keeps the piece-square tables, the style and the root facts of the tests around it while the
// checks prepare roots of their own.
class StateGuard {
 public:
  StateGuard()
      : area_(board_base() + kPstAreaStart, board_base() + kPstAreaStart + kPstAreaSize),
        style_(style_weights), weights_(eval_weights),
        setup_(setup_flag), plies_(ply_count), mobility_(root_mobility) {
    std::memcpy(switches_, engine_switches, sizeof switches_);
  }
  ~StateGuard() {
    std::memcpy(board_base() + kPstAreaStart, area_.data(), area_.size());
    style_weights = style_;
    eval_weights = weights_;
    setup_flag = setup_;
    ply_count = plies_;
    root_mobility = mobility_;
    std::memcpy(engine_switches, switches_, sizeof switches_);
  }

 private:
  std::vector<uint8_t> area_;
  StyleRecord style_;
  EvalWeights weights_;
  uint8_t setup_;
  uint16_t plies_;
  int16_t mobility_;
  uint32_t switches_[kSwitchWordCount];
};

// The 12 tables of the root analysis, [colour][kind][square a1..h8].
using Tables = std::array<std::array<std::array<int16_t, 64>, 6>, 2>;

// The root analysis of a search begun from the position (a set-up game, default style), as
// `chesstool eval` runs it.
inline bool prepare_root(const std::string& fen) {
  const SetupResult setup = setup_from_fen(fen);
  EXPECT_TRUE(setup.ok) << fen << ": " << setup.error;
  if (!setup.ok) return false;
  reset_style_to_defaults();
  apply_style_scaling();
  setup_flag = 1;
  ply_count = 0;
  root_mobility = static_cast<int16_t>(perft(1, setup.previous_move));
  prepare_root_position(root_game_facts());
  // As a search starts: no pawn entry left from positions evaluated under other root tables.
  start_search_tables(false);
  return true;
}

inline Tables read_tables() {
  Tables t{};
  for (int c = kWhite; c <= kBlack; ++c)
    for (int k = 0; k < 6; ++k)
      for (int sq = 0; sq < 64; ++sq)
        t[c][k][sq] = pst_entry(cell_offset(sq & 7, sq >> 3), piece_index(k, c));
  return t;
}

// The tables of the mirrored position: colours exchanged, ranks flipped, signs turned.
inline Tables mirror_tables(const Tables& t) {
  Tables m{};
  for (int c = kWhite; c <= kBlack; ++c)
    for (int k = 0; k < 6; ++k)
      for (int sq = 0; sq < 64; ++sq)
        m[1 - c][k][sq ^ 56] = static_cast<int16_t>(-t[c][k][sq]);
  return m;
}

inline void write_tables(const Tables& t) {
  for (int c = kWhite; c <= kBlack; ++c)
    for (int k = 0; k < 6; ++k)
      for (int sq = 0; sq < 64; ++sq)
        set_pst_entry(cell_offset(sq & 7, sq >> 3), piece_index(k, c), t[c][k][sq]);
}

struct Evaluation {
  uint16_t score;
  uint32_t flags;
  int tactics, threats, margin, pending, hanging, lost[2], candidates;
  bool operator==(const Evaluation&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Evaluation& e) {
  return out << "score " << e.score << " flags " << std::hex << e.flags << std::dec
             << " tactics " << e.tactics << " threats " << e.threats << " margin " << e.margin
             << " pending " << e.pending << " hanging " << e.hanging << " lost " << e.lost[0]
             << "/" << e.lost[1] << " candidates " << e.candidates;
}

// The position on the board evaluated as right after the move that led to it, at ply 1.
inline Evaluation evaluate_board(Move previous) {
  root_running_sum = board_state().running_sum;
  current_ply = 1;
  PlyRecord plies[4];
  std::memset(static_cast<void*>(plies), 0, sizeof plies);
  PlyRecord* node = &plies[1];
  node->alpha = 1;
  node->opponent_bound = 1;
  node->static_score = 0x8000;
  node->depth_word = 13;
  node->mate_score = 2;
  Move move = previous;
  bool check = false;
  const uint16_t score = evaluate_node(node, &move, &check);
  const EvalState& E = eval_state;
  return Evaluation{score, eval_flags, E.tactics_term, E.threat_term, E.threat_margin,
                    E.pending_count, E.hanging_material,
                    {count_bits(E.lost_set[0]), count_bits(E.lost_set[1])}, candidate_count};
}

struct Tally {
  int compared = 0;
  int excluded = 0;
};

// The root tables of a position and of its mirror agree but for the named rules.
inline void check_tables(const std::string& fen, Tally* tally) {
  if (!prepare_root(fen)) return;
  if (has_black_passed_pawn_on_fifth_rank()) {
    ++tally->excluded;
    return;
  }
  const bool late_minor_rounding = (board_state().phase_flags & kPhaseEndgame) != 0;
  const Tables original = mirror_tables(read_tables());
  const std::string mirrored = mirror_fen(fen);
  ASSERT_TRUE(prepare_root(mirrored));
  if (has_black_passed_pawn_on_fifth_rank()) {
    ++tally->excluded;
    return;
  }
  const Tables other = read_tables();
  int differences = 0;
  for (int c = kWhite; c <= kBlack; ++c)
    for (int k = 0; k < 6; ++k)
      for (int sq = 0; sq < 64; ++sq) {
        const int d = original[c][k][sq] - other[c][k][sq];
        const bool rounding = late_minor_rounding && (k == kKnight || k == kBishop) && d >= -1 && d <= 1;
        if (d != 0 && !rounding && differences++ < 3)
          ADD_FAILURE() << fen << "\n" << mirrored << "\ncolour " << c << " kind " << k
                        << " square " << sq << ": " << original[c][k][sq] << " against "
                        << other[c][k][sq];
      }
  ++tally->compared;
}

// The evaluation of the mirrored position, with the mirror of the position's own tables, is the
// same but for the named rules.
inline void check_evaluation(const std::string& fen, Tally* tally) {
  if (!prepare_root(fen)) return;
  if (has_blocked_pawn() || has_promoted_piece() || has_equal_skewer() ||
      has_knight_with_two_check_cells() || has_passed_pawn_against_two_knights() ||
      has_rook_facing_queen_and_two_rooks()) {
    ++tally->excluded;
    return;
  }
  // The lost sets by colour, for the twin-attackers rule.
  auto lost_by_colour = [] {
    const int mover = eval_state.mover;
    PieceSet lost[2];
    lost[mover] = eval_state.lost_set[0];
    lost[1 - mover] = eval_state.lost_set[1];
    return has_lost_piece_with_twin_attackers(lost);
  };
  const Move previous = setup_from_fen(fen).previous_move;
  ASSERT_TRUE(prepare_root(fen));
  const Tables tables = mirror_tables(read_tables());
  const Evaluation a = evaluate_board(previous);
  // The knight-route rule acts on the largest threat only: with a threat margin.
  const bool twins = lost_by_colour() || (a.margin != 0 && has_piece_with_knight_cell_to_king());
  const std::string mirrored = mirror_fen(fen);
  const Move mirrored_previous = setup_from_fen(mirrored).previous_move;
  ASSERT_TRUE(prepare_root(mirrored));
  const bool en_passant_open = !(board_state().position_key[1] & kNoEnPassantBit);
  write_tables(tables);
  rebuild_board_state();
  if (en_passant_open) board_state().position_key[1] &= ~kNoEnPassantBit;
  const Evaluation b = evaluate_board(mirrored_previous);
  if (twins || lost_by_colour() || (b.margin != 0 && has_piece_with_knight_cell_to_king())) {
    ++tally->excluded;
    return;
  }
  EXPECT_EQ(a, b) << fen << "\n" << mirrored << "\n" << a << "\n" << b;
  ++tally->compared;
}

}  // namespace mirror_check
