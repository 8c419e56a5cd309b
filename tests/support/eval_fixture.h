// Test helper: a position on the engine board evaluated as the search would right after the move
// that led to it (the side not to move is the mover), at a chosen ply and depth word.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "engine/board_setup.h"
#include "engine/eval_colour.h"
#include "engine/eval_weights.h"
#include "engine/evaluation.h"
#include "engine/evaluation_state.h"
#include "engine/make_move.h"
#include "engine/material_tables.h"
#include "engine/pawn_structure.h"
#include "engine/ply_record.h"

// The node record an evaluation reads: open bounds, the level score, a deep search.
inline void reset_eval_node(PlyRecord* node) {
  node->alpha = 1;
  node->opponent_bound = 1;
  node->static_score = 0x8000;
  node->depth_word = 13;
  node->mate_score = 2;
}

struct EvalFixture {
  PlyRecord plies[4];
  PlyRecord* node = &plies[1];
  Move move = 0;

  // Puts the FEN on the board with the given phase flags; fails the test on a bad FEN.
  bool set(std::string_view fen, uint8_t phase) {
    // The start-up tables, whatever an earlier root preparation left.
    fill_material_only_tables();
    const SetupResult r = setup_from_fen(fen);
    EXPECT_TRUE(r.ok) << fen << ": " << r.error;
    if (!r.ok) return false;
    use_board(phase, r.previous_move);
    return true;
  }
  // The same for the position already on the board (a line played on it): `previous` is the
  // move that led to it.
  void use_board(uint8_t phase, Move previous) {
    board_state().phase_flags = phase;
    root_running_sum = board_state().running_sum;
    eval_weights = EvalWeights{};
    draw_settings = DrawSettings{};
    current_ply = 1;
    std::memset(static_cast<void*>(plies), 0, sizeof plies);
    reset_eval_node(node);
    move = previous;
  }
  // evaluate_node for the position on the board.
  uint16_t evaluate(MakeResult made = MakeResult::Made) {
    bool check = false;
    return evaluate_node(node, &move, &check, made);
  }
  // The score relative to the level.
  int relative() { return static_cast<int>(evaluate()) - 0x8000; }
};

// Resets the per-node record as an evaluation would, for calling single terms: nothing lost,
// no flags, the mover as given.
inline void fresh_eval_state(int mover) {
  eval_state = EvalState{};
  eval_state.mover = mover;
}
