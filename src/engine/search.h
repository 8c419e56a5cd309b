// The search: iterative deepening (think), the node search with its ordering phases, and the
// move search step with the node budgets and the verdict dispatch.
#pragma once

#include <cstdint>

#include "engine/move.h"
#include "engine/ply_record.h"
#include "engine/score.h"

// The records of the search line: plies -3 to 48.
constexpr int kPlyRecordsBefore = 3;
constexpr int kPlyRecordCount = 52;
extern PlyRecord ply_base[kPlyRecordCount];
inline PlyRecord* root_ply_record() { return ply_base + kPlyRecordsBefore; }
extern PlyRecord* search_root_ply;

constexpr int kMaxIterations = 42;
constexpr int kMaxSearchPly = 47;

// search_abort: 0 running, 1 stopped (time, mate, iteration limit), else the ActionVerb that
// interrupted. A move entered while not pondering keeps its own code (kAbortMoveEntered) so it
// is told apart from a plain stop.
constexpr int kAbortNone = 0;
constexpr int kAbortStop = 1;
constexpr int kAbortMoveEntered = 0x101;
extern int search_abort;
extern int iteration_depth;
extern int max_search_ply;
extern int completed_iteration;  // the last iteration that ran to its end (0 none)
extern uint32_t node_count;
extern uint32_t search_counters[16];
// search_counters: 0-7 moves by depth parity and score band, 8 full-width and 9 selective
// nodes, 10 threat extensions (moves searched again after a mate threat from below).
// Slots 0-7 are no longer counted: nothing read them.
constexpr int kSearchCounterFullWidth = 8;
constexpr int kSearchCounterSelective = 9;
constexpr int kSearchCounterThreatExtensions = 10;
extern int root_best_changed;
extern Move predicted_reply;
extern Move* root_best_move;
extern uint16_t previous_iteration_score;
extern uint32_t node_budget_1;
extern uint32_t node_budget_2;
extern uint32_t budget_factor;
extern bool budget_flag;          // read by the decision handlers
extern int threat_extension_count;
extern bool explosion_flag;
// The engine thinks on the opponent's time; set and cleared by the turn handlers, cleared by
// the ponder-hit test.
extern bool pondering;
extern bool edit_clocks_pending;
// Board input may interrupt the search: set by the search for a search that is not a ponder
// search and by a ponder hit; cleared at its end, by the controller and the turn handlers.
extern bool engine_interruptible;
extern uint16_t last_search_score;  // the final score of the last think
// The best root move's share of the last search's nodes (percent), for the display.
extern uint16_t best_move_node_percent;

// The two ratio counters of the statistics (percent, 16-32; 32 until an iteration counted
// enough nodes).
extern uint16_t ratio_counters[2];

// What the controller knows of the root moves when it prepares the root position: the moves
// the opening book left for it (squares, zero-terminated) and the learned data of root moves.
constexpr int kMaxRootBookMoves = 32;
extern Move root_book_moves[kMaxRootBookMoves + 1];
struct LearnedRootMove {
  Move move;         // squares
  int32_t value;     // learned result (beyond +-10,000: a won or lost line)
  uint16_t score;    // learned score standing in for the search, 0 none
  Move replies[3];   // recorded replies, tried first at ply 1
};
constexpr int kMaxLearnedRootMoves = 128;
extern LearnedRootMove learned_root_moves[kMaxLearnedRootMoves];
extern int learned_root_move_count;
const LearnedRootMove* learned_root_move(Move move);
// The bias of a root move for the side to move at the root (bit 0 clear, not yet negated for
// White); sets *bad_move for a move learned as lost.
int root_move_bias(const Move* move, bool* bad_move);

// The search dump: with the dump-all flag every node event is written, otherwise only in
// iteration 4 and only below the followed line (zero-terminated; empty follows every line).
extern bool search_dump_all;
extern Move search_dump_line[16];

struct PlyProgress {
  uint16_t tried;
  uint16_t count;
};
extern PlyProgress ply_progress[kPlyRecordCount];

struct ScoreHistoryEntry {
  int16_t score;
  Move move;
};
constexpr int kScoreHistorySize = 200;
extern ScoreHistoryEntry score_history[kScoreHistorySize];
struct LastSearchScores {
  int ply;
  uint16_t score;
  uint16_t parity_score[2];
  int parity_count[2];
};
extern LastSearchScores last_search_scores;

// A test harness's view of the search, null in the program: called with category -1 (move 0)
// when a node is entered, then with each move the node searches and its category.
extern void (*search_trace_hook)(int ply, Move move, int category);

// Puts the position on the board at the root of a search: generates the root moves into the
// list of the record before the root, drops illegal ones, and sets the root record. Returns
// the number of legal moves. `previous_move` is the move that led to the position (0 none).
int prepare_search_root(Move previous_move, uint16_t root_estimate = 0x8000);

// The search. Returns the best root move (nullptr when the root has no legal move).
Move* think(PlyRecord* root);

uint16_t search_node(uint16_t alpha, uint16_t opponent_bound, int ply, PlyRecord* node,
                     int category, bool null_allowed, int pending, uint32_t budget_a,
                     uint32_t budget_b, bool* mate_threat_out);
int search_ordered_moves(PlyRecord* node, bool* found_legal, uint16_t* best, int ply,
                         uint32_t budget_a, uint32_t budget_b, int* tried, Move** list_end);
int search_move(uint16_t* alpha, uint16_t* opponent_bound, uint16_t* best, Move* move, int ply,
                PlyRecord* node, int category, uint32_t budget_a, uint32_t budget_b,
                int* moves_tried);
void prepare_child_record(PlyRecord* child);
void score_candidates(PlyRecord* node);
void mark_searched_moves(Move* list, const Move* saved, int saved_count);
void order_root_moves(Move* list);
// With the move made at `node`: whether the leaf score of this evasion is held at alpha.
bool evasion_leaf_capped(const PlyRecord* node, const Move* move);
bool is_capture_safe(const Move* move);

// The budget leaf rules. Below depth word 4: the product of the budget and the moves tried
// beyond the budget factor (four times it in an endgame, phase 0x04) ends the line, unless the
// move's flags have 0x30000000. From depth word 4, for a move that did not raise alpha and whose
// product passed the iteration's limit L: a leaf below depth word 3 beyond 2L, at depth words
// 3-6 beyond 2L (even) or 4L (odd).
bool shallow_budget_leaf(uint32_t product, uint32_t factor, bool endgame, uint32_t flags);
bool deep_budget_leaf(int depth_word, uint32_t product, uint32_t limit);

// A quiet move that raised alpha becomes a killer of its node: in check the evasion killer
// (not a promotion); otherwise, when it is not killer 1 already, killer 1 with the safety mark
// of is_capture_safe, the old killer 1 moving to killer 2.
constexpr Move kKillerSafe = 0x8000;  // killer 1's safety mark
void record_killer(PlyRecord* node, const Move* move);

// The extra-time rule's test: the score fell against the previous iteration's (960 below it,
// or 832 below it with the score at the level or under); never after the first iteration.
bool score_fell(uint16_t previous, uint16_t u);

// The growth test after an iteration: the explosion flag is set when the nodes beyond
// max_search_ply - 6 are more than eight times those before, cleared below 2.5 times, else kept.
bool explosion_after(uint64_t before, uint64_t beyond, bool flag);

// The line state's shift of the handler index: the null-move count plus the threat-extension
// count, 2 more for a null move at an odd ply, 1 more when the extension count is odd and the
// depth word plus the offset stays at 8 or less.
int line_handler_offset(int null_count, int null_ply, int extensions, int depth_word);
// The plies the ply limit adds to the ply: the null-move count, 2 more with threat extensions
// active beyond depth word 6.
int ply_limit_plies(int null_count, int extensions, int depth_word);

// Node budgets of an iteration: 4^k and 4^(k-2) (0 for k below 3), k = (iteration + 1) / 2,
// held at 0xFFFFFFFF instead of wrapping.
uint32_t iteration_budget_1(int iteration);
uint32_t iteration_budget_2(int iteration);
// Multiplication of budgets that sticks at 0xFFFFFFFF.
inline uint32_t budget_multiply(uint32_t a, uint32_t b) {
  const uint64_t p = static_cast<uint64_t>(a) * b;
  return p > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(p);
}

