#include "engine/perft.h"

#include "engine/engine_data.h"
#include "system/program_exit.h"
#include "engine/make_move.h"
#include "engine/move_generation.h"
#include "engine/ply_record.h"
#include "engine/ray_reach.h"

namespace {

// The record before the root holds the start of the root's list.
PlyRecord g_plies[kMaxPerftDepth + 2];

PlyRecord* prepare_root(Move previous_move) {
  g_plies[0] = PlyRecord{};
  g_plies[0].next_list = move_list_stack;
  PlyRecord* root = &g_plies[1];
  *root = PlyRecord{};
  root->move = previous_move;
  return root;
}

// The side to move's king at a node (the node's upkeep is complete, so its attack words tell
// whether the king is attacked).
inline KingWatch node_king() {
  const int side = side_to_move();
  const auto cell = static_cast<uint16_t>(board_state().piece_squares[kWhiteKingNumber + 16 * side]);
  return watch_king(board_base(), board_state(), side, cell_attackers(cell, 1 - side) != 0);
}

// Makes the move with only what the king test needs; true when it does not leave the mover's
// king attacked (tested without the attack words).
inline bool make_legal(Move* move, PlyRecord* ply, const KingWatch& king) {
  if (make_move_deferred(move, ply) == MakeResult::Refused)
    internal_error("perft: a generated move was refused");
  return !move_exposes_king(board_base(), board_state(), *move, king);
}

uint64_t perft_node(PlyRecord* ply, int depth) {
  complete_move_upkeep();
  generate_moves_unordered(ply);
  const KingWatch king = node_king();
  PlyRecord* child = ply + 1;
  uint64_t nodes = 0;
  for (Move* p = (ply - 1)->next_list; *p != 0; ++p) {
    if (make_legal(p, ply, king)) {
      if (depth <= 1) {
        ++nodes;
      } else {
        child->move = *p;
        child->threatened_pieces = 0;
        flip_side_to_move();
        nodes += perft_node(child, depth - 1);
        flip_side_to_move();
      }
    }
    unmake_move(p, ply);
  }
  return nodes;
}

}  // namespace

uint64_t perft(int depth, Move previous_move) {
  if (depth <= 0) return 1;
  if (depth > kMaxPerftDepth) depth = kMaxPerftDepth;
  reset_undo_stacks();
  return perft_node(prepare_root(previous_move), depth);
}

std::vector<PerftDivideEntry> perft_divide(int depth, Move previous_move) {
  std::vector<PerftDivideEntry> result;
  if (depth <= 0) return result;
  if (depth > kMaxPerftDepth) depth = kMaxPerftDepth;
  reset_undo_stacks();
  PlyRecord* root = prepare_root(previous_move);
  generate_moves(root);
  const KingWatch king = node_king();
  PlyRecord* child = root + 1;
  for (Move* p = g_plies[0].next_list; *p != 0; ++p) {
    if (make_legal(p, root, king)) {
      uint64_t nodes = 1;
      if (depth > 1) {
        child->move = *p;
        child->threatened_pieces = 0;
        flip_side_to_move();
        nodes = perft_node(child, depth - 1);
        flip_side_to_move();
      }
      result.push_back(PerftDivideEntry{*p, nodes});
    }
    unmake_move(p, root);
  }
  return result;
}
