// The search's state: the globals of search.h and the line state the driver, node search and
// move step share.
#include "engine/search.h"

#include "engine/engine_data.h"
#include "engine/eval_colour.h"
#include "engine/make_move.h"
#include "engine/search_detail.h"
#include "engine/search_interfaces.h"
#include "engine/search_report.h"

SearchInterfaces search_interfaces;

PlyRecord ply_base[kPlyRecordCount];
PlyRecord* search_root_ply = nullptr;
int search_abort = kAbortNone;
int iteration_depth = 1;
int max_search_ply = 8;
int completed_iteration = 0;
uint32_t node_count = 0;
uint32_t search_counters[16];
int root_best_changed = 0;
Move predicted_reply = 0;
Move* root_best_move = nullptr;
// 1 means no earlier iteration has a score; score_fell returns false for it, and think sets it
// back to 1 at the start of each search.
uint16_t previous_iteration_score = 1;
uint32_t node_budget_1 = 1;
uint32_t node_budget_2 = 0;
uint32_t budget_factor = 4;
bool budget_flag = true;
int threat_extension_count = 0;
bool explosion_flag = false;
bool pondering = false;
bool edit_clocks_pending = false;
bool engine_interruptible = false;
// Starts at the level score, 0x8000.
uint16_t last_search_score = 0x8000;
uint16_t best_move_node_percent = 0;
PlyProgress ply_progress[kPlyRecordCount];
// Start at 32, the top of the 16-32 band that update_search_statistics clamps to; think sets them
// back to 32 for each search.
uint16_t ratio_counters[2] = {32, 32};
Move root_book_moves[kMaxRootBookMoves + 1];
LearnedRootMove learned_root_moves[kMaxLearnedRootMoves];
int learned_root_move_count = 0;
bool search_dump_all = false;
Move search_dump_line[16];
ScoreHistoryEntry score_history[kScoreHistorySize];
LastSearchScores last_search_scores;
void (*search_trace_hook)(int ply, Move move, int category) = nullptr;

namespace search_detail {

Move root_best_list[kMaxBestList];
int root_best_count = 0;
uint32_t unreported_nodes = 0;
int line_null_count = 0;
// -1 means no null move on the line; think resets it, with line_null_count, before each search.
int line_null_ply = -1;
int line_mate_threats = 0;
// think resets it to 6 at the start of each search.
int line_threat_depth = 6;
bool improvement_mark[kPlyRecordCount];
Move null_lists[kPlyRecordCount][2];
bool root_research = false;
int root_move_number = 0;
int root_best_row = -1;
uint32_t root_move_start_nodes = 0;
uint32_t best_move_nodes = 0;

// With a followed line, each of its moves is compared by squares with the move of record 1 + i,
// and i must not pass current_ply. Example with a two-move line: at ply 0 the test i > current_ply
// fails for i = 1, so only nodes at ply 1 or deeper whose line begins with both moves are dumped.
// An empty line dumps every node of iteration 4.
bool dump_wanted() {
  if (search_dump_all) return true;
  if (iteration_depth != 4) return false;
  for (int i = 0; i < 16 && search_dump_line[i]; ++i) {
    if (i > current_ply) return false;
    if ((search_root_ply[1 + i].move & kMoveSquaresMask) !=
        (search_dump_line[i] & kMoveSquaresMask))
      return false;
  }
  return true;
}

bool has_knight_or_slider() {
  const int us = side_to_move();
  return (knights_of(us) | board_state().kind_sets[kSetSliders + us]) != 0;
}

// The exact negation of has_knight_or_slider: the side to move has no knight and nothing in its
// slider set.
bool only_king_and_pawns() {
  const int us = side_to_move();
  return (knights_of(us) | board_state().kind_sets[kSetSliders + us]) == 0;
}

// Order matters: an abort already set is never overwritten, the time limit is checked on every
// call, and input is read only when a clock tick is pending.
void poll_input() {
  if (search_abort) return;
  if (SEARCH_UPCALL(time_up_in_node)()) {
    search_abort = kAbortStop;
    return;
  }
  if (!SEARCH_UPCALL(tick_pending)()) return;
  const int verb = SEARCH_UPCALL(input_poll)();
  if (verb == 0) return;
  // The clock form does not stop the search; it only marks the clock edit as pending.
  if (verb == kVerbClockForm) {
    edit_clocks_pending = true;
    return;
  }
  if (verb == kVerbMoveEntered) {
    // While pondering the entered move goes to the ponder-hit test, which lets the search go
    // on when it is the predicted reply; otherwise the move ends the search with its own code,
    // apart from a plain stop.
    if (pondering &&
        ponder_hit(SEARCH_UPCALL(entered_move)()) == 0)
      return;
    search_abort = kAbortMoveEntered;
    return;
  }
  // Any other verb becomes the abort code itself, so it is above kAbortStop and think can tell it
  // apart from a plain stop.
  search_abort = verb;
}

}  // namespace search_detail
