// The search driver: the root position, the root moves' order and bias, and iterative deepening
// with its node budgets, statistics and end of search.
#include "engine/search.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/candidate_moves.h"
#include "engine/decision_handlers.h"
#include "engine/eval_colour.h"
#include "engine/eval_weights.h"
#include "engine/evaluation.h"
#include "engine/hash_tables.h"
#include "engine/make_move.h"
#include "engine/move_generation.h"
#include "engine/search_detail.h"
#include "engine/search_interfaces.h"
#include "engine/search_report.h"
#include "engine/style_words.h"
#include "engine/transposition_table.h"
#include "platform/platform.h"
#include "system/program_exit.h"
#include "system/program_settings.h"

using namespace search_detail;

// u is promoted to int, so the sums cannot wrap. Example: previous 0x8400 and u 0x7FC0 give u +
// 832 = 0x8300, which is below previous, with u at or under the level, so the score fell.
bool score_fell(uint16_t previous, uint16_t u) {
  return previous != 1 && (u + 960 < previous || (u + 832 < previous && u <= 0x8000));
}

// Example with 100 nodes before the edge: 801 beyond sets the flag, and 249 beyond clears it (498
// < 500). From 250 to 800 the old flag is kept.
bool explosion_after(uint64_t before, uint64_t beyond, bool flag) {
  if (beyond > 8 * before) return true;
  if (2 * beyond < 5 * before) return false;
  return flag;
}

// Iteration 1 gives 4, 3 gives 16 and 5 gives 64; from k = 16 on, 4^k would pass 32 bits and
// budget_multiply holds it at 0xFFFFFFFF.
uint32_t iteration_budget_1(int iteration) {
  const int k = (iteration + 1) / 2;
  uint32_t b = 1;
  for (int i = 0; i < k; ++i) b = budget_multiply(b, 4);
  return b;
}

// Iterations 1 to 4 give 0; iteration 5 (k = 3) gives 4 and iteration 7 gives 16.
uint32_t iteration_budget_2(int iteration) {
  const int k = (iteration + 1) / 2;
  if (k < 3) return 0;
  uint32_t b = 1;
  for (int i = 0; i < k - 2; ++i) b = budget_multiply(b, 4);
  return b;
}

// ---------------------------------------------------------------- root preparation
int prepare_search_root(Move previous_move, uint16_t root_estimate) {
  // Every record, including the three before the root, starts from zero.
  std::memset(static_cast<void*>(ply_base), 0, sizeof ply_base);
  PlyRecord* root = root_ply_record();
  PlyRecord* list_record = root - 1;
  (root - 2)->next_list = move_list_stack;
  list_record->move = previous_move;
  root->move = previous_move;
  generate_moves(list_record);
  // Drop the moves that leave the own king attacked.
  Move* list = (root - 2)->next_list;
  Move* out = list;
  const int us = side_to_move();
  // The list is compacted in place. A move that make_move refuses is dropped without an unmake;
  // every other move is unmade before the next one is tried.
  for (Move* m = list; *m; ++m) {
    Move mv = *m;
    if (make_move(&mv, root) == MakeResult::Refused) continue;
    const bool legal = attackers_of(king_cell(us), 1 - us) == 0;
    unmake_move(&mv, root);
    if (legal) *out++ = *m;
  }
  *out = 0;
  const int count = static_cast<int>(out - list);
  list_record->next_list = out + 1;
  list_record->moves_generated = static_cast<uint16_t>(count);
  root->next_list = out + 1;
  root->moves_generated = static_cast<uint16_t>(count);
  // Capped at 255 to fit the byte field; moves_generated keeps the full count.
  root->move_count_shown = static_cast<uint8_t>(std::min(count, 255));
  root->static_score = root_estimate;
  return count;
}

// ---------------------------------------------------------------- root move bias
const LearnedRootMove* learned_root_move(Move move) {
  // The min keeps a count larger than the array from reading past it.
  const int n = std::min(learned_root_move_count, kMaxLearnedRootMoves);
  for (int i = 0; i < n; ++i)
    if ((learned_root_moves[i].move & kMoveSquaresMask) == (move & kMoveSquaresMask))
      return &learned_root_moves[i];
  return nullptr;
}

// Example: a book move (+256) learned with value 5000 (+153), at a root whose flags have 0x80 and
// bit 0 clear outside the 0x08 phase (+153), gives 562. *bad_move is only ever set to true, so the
// caller must clear it first.
int root_move_bias(const Move* move, bool* bad_move) {
  int bias = 0;
  for (int i = 0; i < kMaxRootBookMoves && root_book_moves[i]; ++i)
    if ((root_book_moves[i] & kMoveSquaresMask) == (*move & kMoveSquaresMask)) {
      bias += 256;
      break;
    }
  if (const LearnedRootMove* learned = learned_root_move(*move)) {
    const int32_t v = learned->value;
    if (v > 10000) bias += 576;
    else if (v < -10000) {
      bias -= 115;
      *bad_move = true;
    } else if (v > 0) bias += 153;
    else if (v < 0) bias -= 153;
  }
  // The root evaluation's flags, outside the phase bit 0x08.
  const uint32_t f = search_root_ply ? search_root_ply->flags : 0;
  if (!(board_state().phase_flags & 0x08)) {
    if (f & 0x280) bias += (f & 0x01) ? 76 : 153;
    else if (f & 0x20) bias += (f & 0x01) ? 61 : 92;
    else if (f & 0x40) bias += 61;
  }
  // Bit 0 is cleared, as it is for the window bounds.
  return bias & ~1;
}

// Each entry of the best list, taken in order, is moved to the front, so the last entry ends up
// first. Example: best list [A, B] gives B, A, then the rest. The moves are matched by squares and
// promotion, and a best move that is not in the list is an internal error.
void order_root_moves(Move* list) {
  for (int i = 0; i < root_best_count; ++i) {
    Move* found = nullptr;
    for (Move* m = list; *m; ++m)
      if ((*m & kMoveSquaresPromotionMask) == (root_best_list[i] & kMoveSquaresPromotionMask)) {
        found = m;
        break;
      }
    if (!found) internal_error("cannot find bestmove");
    const Move v = *found;
    // The moves before the found one each move up one place, which keeps their order.
    std::memmove(list + 1, list, static_cast<size_t>(found - list) * sizeof(Move));
    list[0] = v;
  }
}

// ---------------------------------------------------------------- iterative deepening
namespace {

// Makes sure the ratios are taken at most once per search; think clears it.
bool ratios_computed = false;

// After an iteration: the ratio counters (once, after the first iteration that counted more
// than 2,500 full-width and selective nodes: the percent of each kind, kept within 16-32), and
// from the third iteration on the growth test that sets the explosion flag.
void update_search_statistics(PlyRecord* root, uint32_t nodes_at_start) {
  (void)nodes_at_start;
  const uint32_t full = search_counters[kCounterFullWidth];
  const uint32_t selective = search_counters[kCounterSelective];
  if (!ratios_computed && full + selective > 2500) {
    ratios_computed = true;
    const uint32_t total = full + selective;
    ratio_counters[0] = static_cast<uint16_t>(std::clamp<uint32_t>(full * 100 / total, 16, 32));
    ratio_counters[1] =
        static_cast<uint16_t>(std::clamp<uint32_t>(selective * 100 / total, 16, 32));
  }
  if (iteration_depth >= 3) {
    uint64_t before = 0, beyond = 0;
    // Example: max_search_ply 10 gives an edge of 4, so the counters of plies 5 and up count as
    // beyond. The loop covers every record from the root to the end of ply_base.
    const int edge = max_search_ply - 6;
    for (int ply = 0; root + ply < ply_base + kPlyRecordCount; ++ply)
      (ply > edge ? beyond : before) += root[ply].node_counter;
    explosion_flag = explosion_after(before, beyond, explosion_flag);
  }
}

}  // namespace

Move* think(PlyRecord* root) {
  SEARCH_UPCALL(display_notify)(kNotifyNewSearch, 0, "");
  call_optional(search_interfaces.view_new_search);
  start_search_tables(pondering);
  search_abort = kAbortNone;
  search_root_ply = root;
  const bool ponder_search = pondering;
  const uint32_t start_ticks = SEARCH_UPCALL(ticks)();
  // Per-ply state is reset from the root to the last record. mate_score is 2 at the root, 4 at ply
  // 1, and so on.
  for (PlyRecord* r = root; r < ply_base + kPlyRecordCount; ++r) {
    r->killer1 = r->killer2 = 0;
    r->threat_move = 0;
    r->threat_words[0] = r->threat_words[1] = 0;
    r->best_move = 0;
    r->hash_entry = nullptr;
    r->threat_extensions = r->checks = r->null_move_failures = 0;
    r->node_counter = 0;
    r->evasion_killer = 0;
    r->mate_score = static_cast<uint16_t>(2 * (r - root + 1));
  }
  clear_pv_table();
  std::memset(search_counters, 0, sizeof search_counters);
  node_count = 0;
  unreported_nodes = 0;
  root_best_count = 0;
  root_best_move = nullptr;
  predicted_reply = 0;
  explosion_flag = false;
  line_null_count = 0;
  line_null_ply = -1;
  threat_extension_count = 0;
  line_mate_threats = 0;
  line_threat_depth = 6;
  // Input may interrupt only a search that is not a ponder search.
  engine_interruptible = !pondering;
  Move* list = root_list();
  const int root_moves = root->moves_generated;

  // Root static evaluation.
  flip_side_to_move();
  // The fifth root move (the first with fewer) is the evaluation's context move.
  Move ctx = root_moves >= 5 ? list[4] : list[0];
  root_running_sum = board_state().running_sum;
  evaluate_node(root - 1, &ctx, nullptr);
  flip_side_to_move();
  root->flags = eval_flags;

  // Example with param set 1 and no estimate: R = 0x8000 and alpha = opp = 0x8000 - 576 = 0x7DC0,
  // both even.
  const uint16_t R = root->static_score ? root->static_score : 0x8000;
  uint16_t alpha = score_negate(R);
  if (alpha > kFirstWindow) alpha = static_cast<uint16_t>(alpha - kFirstWindow);
  uint16_t opp = R > kFirstWindow ? static_cast<uint16_t>(R - kFirstWindow) : R;
  alpha &= ~1;
  opp &= ~1;
  const EvalWeights saved_weights = eval_weights;
  const uint32_t weights_version = eval_weights_version;
  int32_t learned_sum = 0;
  for (int i = 0; i < learned_root_move_count; ++i) learned_sum += learned_root_moves[i].value;
  // A negative sum of the learned values asks for more time before the first iteration.
  if (learned_sum < 0) SEARCH_UPCALL(request_more_time)();
  ratio_counters[0] = ratio_counters[1] = 32;
  ratios_computed = false;
  iteration_depth = 1;
  completed_iteration = 0;
  previous_iteration_score = 1;
  uint16_t u = 1;
  bool extra_time_granted = false;
  bool new_best_last = false;

  for (;;) {
    // The previous iteration's best move is saved in the root record before the list is reordered
    // and the best list is cleared.
    root->best_move = root_best_move ? *root_best_move : 0;
    order_root_moves(list);
    root_best_count = 0;
    root_best_move = nullptr;
    root->threat_margin = 0;
    // Iterations 1 and 2 give 8 plies, 3 and 4 give 10, and so on; the result is capped at 47.
    max_search_ply = std::min(((iteration_depth + 1) & ~1) + 6, kMaxSearchPly);
    load_prune_handlers(root);
    reset_hash_counters();
    root_bias_words[0] = root_bias_words[1] = 0;
    for (PlyRecord* r = root; r < ply_base + kPlyRecordCount; ++r) r->node_counter = 0;
    if (search_dump && !search_dump_all && search_dump_line[0] && iteration_depth == 4) {
      // Only the followed root move is searched in the dumped iteration.
      for (Move* m = list; *m; ++m)
        if ((*m & kMoveSquaresMask) != (search_dump_line[0] & kMoveSquaresMask)) *m |= kMoveMarked;
    }
    // The first-move-pending bit is set on the root and on the three records before it.
    for (int i = 0; i <= 3; ++i) (root - i)->flag_word |= kFwFirstMovePending;
    const uint32_t sw = search_switches();
    budget_factor = (sw & kSwUnlimitedBudget) ? (kBuild.release ? 64u : 10000u)
                    : (sw & kSwMateThreats)   ? 16u
                    : (sw & kSwNullMove)      ? 8u
                                              : 4u;
    root_best_changed = 0;
    const uint32_t nodes_at_start = node_count;
    // The root is searched at ply 0 with category 0, both budgets at 1, and no mate-threat output.
    u = search_node(alpha, opp, 0, root, 0, false, 0, 1, 1, nullptr);
    new_best_last = root_best_changed != 0;
    update_search_statistics(root, nodes_at_start);
    // Every mark, including the dump iteration's, is cleared, so the next iteration searches all
    // root moves.
    for (Move* m = list; *m; ++m) *m &= ~static_cast<Move>(kMoveMarked);
    if (search_abort) {
      if (!root_best_move) root_best_move = list;
      break;
    }
    completed_iteration = iteration_depth;
    // An iteration that found no best move falls back to the first root move and opens the window
    // fully, to 1 on both sides.
    if (!root_best_move) {
      root_best_move = list;
      alpha = 1;
      opp = 1;
    } else {
      if (is_mate_score(u) || root_moves == 1 || iteration_depth >= kMaxIterations) {
        search_abort = kAbortStop;
        previous_iteration_score = u;
        break;
      }
      // Example with param set 1 and u = 0x8100: alpha = 0x8100 - 288 = 0x7FE0, and with nu =
      // 0x7F00, opp = 0x7F00 - 288 = 0x7DE0. Bounds at or below 288 become 1.
      alpha = u <= kAspiration ? 1 : static_cast<uint16_t>((u - kAspiration) & ~1);
      const uint16_t nu = score_negate(u);
      opp = nu <= kAspiration ? 1 : static_cast<uint16_t>((nu - kAspiration) & ~1);
      // When time is up, the search stops unless the score fell and no extra time has been granted
      // yet. Extra time is tried only once, and a true result from grant_extra_time still stops
      // the search.
      if (SEARCH_UPCALL(time_up_after_iteration)()) {
        const bool fell = score_fell(previous_iteration_score, u);
        if (!fell || extra_time_granted) {
          previous_iteration_score = u;
          break;
        }
        extra_time_granted = true;
        if (SEARCH_UPCALL(grant_extra_time)()) {
          previous_iteration_score = u;
          break;
        }
      }
    }
    previous_iteration_score = u;
    ++iteration_depth;
  }
  if (unreported_nodes) {
    platform::count_nodes(unreported_nodes);
    unreported_nodes = 0;
  }
  // The search's own changes are undone; a style set while it ran stays.
  if (eval_weights_version == weights_version) eval_weights = saved_weights;
  const uint32_t ticks =
      SEARCH_UPCALL(ticks)() - start_ticks;
  char text[96];
  // Ticks run at 18 per second. Example: 45 ticks give 2 and 45 % 18 * 100 / 18 = 50, shown as
  // 2.50 secs; the rate is nodes * 18 / ticks, or -1 when no tick passed.
  std::snprintf(text, sizeof text, "%ld nodes in %d.%02d secs (%d) ", static_cast<long>(node_count),
                static_cast<int>(ticks / 18), static_cast<int>(ticks % 18 * 100 / 18),
                ticks ? static_cast<int>(node_count * 18ull / ticks) : -1);
  SEARCH_UPCALL(display_notify)(kNotifyEndOfSearch, 0, text);
  // The 64-bit product keeps best_move_nodes * 100 from wrapping.
  best_move_node_percent =
      node_count ? static_cast<uint16_t>(uint64_t{best_move_nodes} * 100 / node_count) : 0;
  if (!root_best_move) root_best_move = list;
  // A ponder search that never became the real one (the opponent played another move)
  // searched a position that did not arise: nothing of it is recorded.
  if (ponder_search && !engine_interruptible) return root_best_move;
  uint16_t final_score = u;
  // The previous iteration's score is used when u is one of the sentinels 1 or 0xFFFF, when input
  // ended the search, or when a stop came with no new best move and that score's bit 0 is set.
  // Otherwise u is used with bit 0 cleared.
  if (u == 1 || u == 0xFFFF || search_abort > kAbortStop ||
      (search_abort == kAbortStop && !new_best_last && (previous_iteration_score & 1)))
    final_score = previous_iteration_score;
  else
    final_score = static_cast<uint16_t>(u & ~1);
  last_search_score = final_score;
  const int n = key_history_ply();
  if (n >= 0 && n < kScoreHistorySize) {
    // The score is stored relative to the level, so 0x8040 is stored as 64.
    score_history[n] = ScoreHistoryEntry{static_cast<int16_t>(final_score - 0x8000), *root_best_move};
    // Only a ply at or beyond the last recorded one updates these, each parity keeping its own
    // score and count.
    if (n >= last_search_scores.ply) {
      last_search_scores.ply = n;
      last_search_scores.score = final_score;
      last_search_scores.parity_score[n & 1] = final_score;
      ++last_search_scores.parity_count[n & 1];
    }
  }
  // Board input can no longer interrupt once the search has ended.
  engine_interruptible = false;
  return root_best_move;
}
