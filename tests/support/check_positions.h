// Test helper: positions right after a checking move, taken from random games (the games of
// random_games.h replayed on the engine board, and at every position of them each legal move
// that gives check), evaluated as the search would evaluate them.
#pragma once

#include <cstring>
#include <functional>
#include <string>

#include "engine/candidate_moves.h"
#include "engine/eval_weights.h"
#include "engine/evaluation.h"
#include "engine/evaluation_state.h"
#include "engine/make_move.h"
#include "engine/move_text.h"
#include "engine/ply_record.h"
#include "support/engine_line.h"
#include "support/eval_fixture.h"
#include "support/random_games.h"
#include "system/random.h"

// The node records an evaluation of the position on the board reads.
struct CheckNode {
  PlyRecord plies[12];
  PlyRecord* node = &plies[9];

  CheckNode() { reset(); }
  void reset() {
    std::memset(static_cast<void*>(plies), 0, sizeof plies);
    reset_eval_node(node);
  }
  // evaluate_node after `move` (already made), at ply 1 of a line, phase bits as given.
  uint16_t evaluate(Move move, uint8_t phase) {
    reset();
    board_state().phase_flags = phase;
    root_running_sum = board_state().running_sum;
    eval_weights = EvalWeights{};
    draw_settings = DrawSettings{};
    current_ply = 1;
    Move m = move;
    bool check = false;
    return evaluate_node(node, &m, &check);
  }
  // The candidates of the last evaluation.
  const MoveListEntry* begin() const { return candidate_area; }
  const MoveListEntry* end() const { return plies[10].candidate_end ? plies[10].candidate_end : candidate_area; }
};

// Whether the side to move is in check.
inline bool side_to_move_in_check() {
  const int side = side_to_move();
  const auto king = static_cast<uint16_t>(board_state().piece_squares[kWhiteKingNumber + 16 * side]);
  return cell_attackers(king, 1 - side) != 0;
}

// Calls visit(line, move) for every checking move of every position of `games` random games
// (seeded), with the move made on the line; the line is restored after each call. Returns the
// number of positions visited.
inline int for_each_check_position(uint32_t seed, int games, int plies,
                                   const std::function<void(EngineLine&, Move)>& visit) {
  RandomGenerator random(seed);
  int visited = 0;
  for (int g = 0; g < games; ++g) {
    const RandomGame game = random_game(random, plies, false);
    EngineLine line;
    for (Move played : game.moves) {
      for (Move m : line.legal()) {
        if (line.play_move(m) == MakeResult::Refused) continue;
        if (side_to_move_in_check()) {
          visit(line, m);
          ++visited;
        }
        line.take_back();
      }
      const Move engine_move = line.find(coordinate_move_text(played));
      if (engine_move == 0) break;
      line.commit(engine_move);
    }
  }
  return visited;
}
