#include "engine/perft.h"

#include "engine/engine_data.h"
#include "system/program_exit.h"
#include "engine/make_move.h"
#include "engine/move_generation.h"
#include "engine/ply_record.h"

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

// Makes the move; true when it does not leave the mover's king attacked.
inline bool make_legal(Move* move, PlyRecord* ply, int side) {
  if (make_move(move, ply) == MakeResult::Refused)
    internal_error("perft: a generated move was refused");
  const BoardState& S = board_state();
  const auto king = static_cast<uint16_t>(S.piece_squares[kWhiteKingNumber + 16 * side]);
  return cell_attackers(king, 1 - side) == 0;
}

uint64_t perft_node(PlyRecord* ply, int depth) {
  generate_moves(ply);
  const int side = side_to_move();
  PlyRecord* child = ply + 1;
  uint64_t nodes = 0;
  for (Move* p = (ply - 1)->next_list; *p != 0; ++p) {
    if (make_legal(p, ply, side)) {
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
  const int side = side_to_move();
  PlyRecord* child = root + 1;
  for (Move* p = g_plies[0].next_list; *p != 0; ++p) {
    if (make_legal(p, root, side)) {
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
