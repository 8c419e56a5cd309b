// Test helper: one search of a FEN to a fixed number of iterations, with no clock and no input.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "control/playing_style.h"
#include "control/turns.h"
#include "engine/board_setup.h"
#include "engine/evaluation.h"
#include "engine/hash_tables.h"
#include "engine/make_move.h"
#include "engine/root_preprocessor.h"
#include "engine/search.h"
#include "engine/search_interfaces.h"

namespace search_fixture {

inline int depth_limit = 0;
inline bool stop_after_depth() { return iteration_depth >= depth_limit; }

// Sets up the FEN and the root tables; returns the number of legal root moves (-1 bad FEN).
inline int prepare(std::string_view fen) {
  const SetupResult setup = setup_from_fen(fen);
  EXPECT_TRUE(setup.ok) << fen << ": " << setup.error;
  if (!setup.ok) return -1;
  reset_style_to_defaults();
  apply_style_scaling();
  const int legal = prepare_search_root(setup.previous_move);
  if (legal == 0) return 0;
  root_mobility = static_cast<int16_t>(legal);
  prepare_root_position(root_game_facts());
  root_running_sum = board_state().running_sum;
  if (hash_table.table == nullptr) allocate_hash_tables();
  search_interfaces = headless_search_interfaces();
  return legal;
}

// Searches the prepared position for at most `depth` iterations; returns the best move.
inline Move search_prepared(int depth) {
  depth_limit = depth;
  search_interfaces.time_up_after_iteration = stop_after_depth;
  Move* best = think(root_ply_record());
  search_interfaces = headless_search_interfaces();
  return best ? *best : 0;
}

}  // namespace search_fixture
