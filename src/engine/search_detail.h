// What the search's driver, node search and move step share: the state of the line being
// searched and the small node helpers. Only the search's own files include this header.
#pragma once

#include <cstdint>

#include "engine/search.h"
#include "engine/style_words.h"
#include "platform/platform.h"
#include "system/build_config.h"

namespace search_detail {

constexpr int kMaxTriedSaved = 60;
// search_counters: 0-7 moves by depth parity and score band, then nodes by kind.
constexpr int kCounterFullWidth = kSearchCounterFullWidth;
constexpr int kCounterSelective = kSearchCounterSelective;
constexpr int kMaxBestList = 127;
// A child that keeps reporting a mate threat is searched again at most this often.
constexpr int kMaxMateThreatResearches = 2;
constexpr uint16_t kAspiration = kBuild.param_set == 2 ? 336 : 288;
constexpr uint16_t kFirstWindow = kBuild.param_set == 2 ? 672 : 576;
constexpr uint16_t kNullMargin = kBuild.param_set == 2 ? 89 : 76;
constexpr int kFarBelow = kBuild.param_set == 2 ? 673 : 577;

extern Move root_best_list[kMaxBestList];
extern int root_best_count;
extern uint32_t unreported_nodes;
extern int line_null_count;
extern int line_null_ply;
extern int line_mate_threats;
extern int line_threat_depth;  // the threat depth counter of the line (6 at the root)
extern bool improvement_mark[kPlyRecordCount];
extern Move null_lists[kPlyRecordCount][2];
extern bool root_research;
extern int root_move_number;
extern int root_best_row;  // pv_table row of the best root move
extern uint32_t root_move_start_nodes;
extern uint32_t best_move_nodes;

inline uint32_t search_switches() { return engine_switches[2] & 0xFF; }

inline void count_node() {
  ++node_count;
  if (++unreported_nodes >= 64) {
    platform::count_nodes(unreported_nodes);
    unreported_nodes = 0;
  }
}

inline Move* root_list() { return (search_root_ply - 2)->next_list; }

// What the move step works out from the line's state alone (null moves, extensions, the
// node's depth): the same for every move of a node until a threat extension changes the line.
struct LineLimits {
  bool at_ply_limit;  // every move is a leaf
  bool null_above;    // a null move an odd number of plies up
  int handler_offset;
  PruneHandler handler;  // null: search the move normally
  bool stacks_have_room;  // no pending move, and room on the undo stacks for one more move
};
LineLimits line_limits(int ply, const PlyRecord* node);

// search_move of a move below the root (ply above 0), within the node's own alpha and
// opponent bound.
int search_inner_move(uint16_t* best, Move* move, int ply, PlyRecord* node, int category,
                      uint32_t budget_a, uint32_t budget_b, int* moves_tried);
// search_move of an unmarked move of the node's own generated list (generate_moves or
// generate_captures, not the root's): made without the checks it meets by construction.
// `limits` are the node's line_limits, taken once for the list.
int search_generated_move(uint16_t* best, Move* move, int ply, PlyRecord* node, uint32_t budget_a,
                          uint32_t budget_b, int* moves_tried, const LineLimits& limits);

// The search dump writes everything with the dump-all flag, else iteration 4 below the
// followed line.
bool dump_wanted();
bool has_knight_or_slider();
bool only_king_and_pawns();
// Between nodes: the time limit, then the input poll on a clock tick.
void poll_input();

}  // namespace search_detail
