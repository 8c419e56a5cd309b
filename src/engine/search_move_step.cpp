// The move search step: make the move, evaluate it, the leaf rules and node budgets, the
// decision handler's verdict, the recursion, and the bookkeeping of a better move.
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
#include "engine/pawn_structure.h"
#include "engine/search_detail.h"
#include "engine/search_interfaces.h"
#include "engine/search_report.h"
#include "engine/style_words.h"
#include "engine/transposition_table.h"
#include "platform/platform.h"
#include "system/compiler_hints.h"
#include "system/program_exit.h"
#include "system/program_settings.h"

using namespace search_detail;

namespace {

// A check, a large threat, a valuable moved piece or a hanging threat: such a move is never a
// budget leaf of the deep rule.
constexpr uint32_t kFlagsTactical =
    kFlagGivesCheck | kFlagHangingThreat | kFlagMovedPieceValuable | kFlagLargeThreat;

// chess-cd: above this alpha (a won score) and below this ply a move is not searched further.
constexpr uint16_t kWonAlpha = 0xE000;
constexpr int kWonLeafPly = 4;

// The child's flag bits of a decision handler's verdict (3, a leaf, has none).
constexpr uint16_t kVerdictFlags[11] = {
    0,
    kFwFullWidth,
    kFwSelective,
    0,
    kFwSelectiveClass1 | kFwSelective,
    kFwSelectiveClass2 | kFwSelective,
    kFwSelectiveClass3 | kFwSelective,
    kFwSelectiveClass4 | kFwSelective,
    kFwHandlerClassB | kFwSelectiveClass1 | kFwSelective,
    kFwHandlerClassB | kFwSelectiveClass2 | kFwSelective,
    kFwHandlerClassA | kFwSelective,
};

}  // namespace

// A leaf reached from check rises no higher than alpha when the move (flags 0x04, no check,
// no capture) goes to a cell the opponent does not contest (or only with the king against two
// of ours) and leaves a cell the opponent's king cannot take or that we still cover.
bool evasion_leaf_capped(const PlyRecord* node, const Move* move) {
  if (!(node->flags & kFlagGivesCheck)) return false;
  const uint32_t f = (node + 1)->flags;
  if (!(f & kFlagMovedPieceLost) || (f & (kFlagGivesCheck | kFlagCapture))) return false;
  const int mover = eval_state.mover;
  const int opponent = 1 - mover;
  const uint16_t to = static_cast<uint16_t>(move_to(*move) & 0x0F70);
  const uint16_t from = move_from_cell(*move);
  const PieceSet theirs = attackers_of(to, opponent);
  const PieceSet ours = attackers_of(to, mover);
  constexpr PieceSet kKingBit = 0x8000;
  if (theirs != 0 && !(theirs == kKingBit && std::popcount(ours) >= 2)) return false;
  const bool king_near_from = king_distance(king_cell(opponent), from) <= 1;
  return !king_near_from || attackers_of(from, mover) != 0;
}

bool shallow_budget_leaf(uint32_t product, uint32_t factor, bool endgame, uint32_t flags) {
  const uint32_t limit = endgame ? budget_multiply(4, factor) : factor;
  return product > limit && !(flags & 0x30000000);
}

bool deep_budget_leaf(int depth_word, uint32_t product, uint32_t limit) {
  const uint64_t two = 2ull * limit, four = 4ull * limit;
  if (depth_word < 3) return product > two;
  if (depth_word <= 6) return product > ((depth_word & 1) ? four : two);
  return false;
}

void record_killer(PlyRecord* node, const Move* move) {
  const Move sq = *move & kMoveSquaresPromotionMask;
  if (node->flags & kFlagGivesCheck) {
    if (!(*move & kMovePromotion)) node->evasion_killer = sq;
  } else if (sq != (node->killer1 & kMoveSquaresPromotionMask)) {
    node->killer2 = node->killer1 & ~kKillerSafe;
    node->killer1 = sq | (is_capture_safe(move) ? kKillerSafe : 0);
  }
}

int line_handler_offset(int null_count, int null_ply, int extensions, int depth_word) {
  int offset = null_count + extensions;
  if (null_count > 0 && (null_ply & 1)) offset += 2;
  if ((extensions & 1) && depth_word + offset <= 8) ++offset;
  return offset;
}

int ply_limit_plies(int null_count, int extensions, int depth_word) {
  return null_count + (extensions != 0 && depth_word > 6 ? 2 : 0);
}

namespace {

inline LineLimits limits_of_line(int ply, const PlyRecord* node) {
  const int depth_word = static_cast<int16_t>(node->depth_word);
  const int n = ply_limit_plies(line_null_count, threat_extension_count, depth_word);
  const int offset =
      line_handler_offset(line_null_count, line_null_ply, threat_extension_count, depth_word);
  const int index = std::min(ply + offset, kPlyRecordCount - kPlyRecordsBefore - 1);
  return LineLimits{ply + n >= 42 || ply >= 42,
                    line_null_count > 0 && ((ply ^ line_null_ply) & 1) != 0, offset,
                    search_root_ply[index].handler,
                    !move_upkeep_pending && undo_stacks_have_room()};
}

}  // namespace

LineLimits search_detail::line_limits(int ply, const PlyRecord* node) {
  return limits_of_line(ply, node);
}

// ---------------------------------------------------------------- move search step
namespace {

// store_hash, called only when the node holds an entry: most moves are leaves before the probe
// and store nothing.
inline void store_if_claimed(PlyRecord* node, int bound_kind, uint16_t score) {
  if (node->hash_entry) store_hash(node, bound_kind, score);
}

// search_move; `Inner` for a move below the root, `Generated` (inner too) for an unmarked move
// of the node's generated list.
template <bool Inner, bool Generated>
int search_move_step(uint16_t* alpha, uint16_t* opponent_bound, uint16_t* best, Move* move,
                     int ply, PlyRecord* node, int category, uint32_t budget_a, uint32_t budget_b,
                     int* moves_tried, const LineLimits* node_limits) {
  if constexpr (!Generated)
    if (*move & kMoveMarked) return 1;
  // Below the root the bounds are the node's own: named so, they need no register of their own.
  if constexpr (Inner) {
    alpha = &node->alpha;
    opponent_bound = &node->opponent_bound;
  }
  if (search_trace_hook) search_trace_hook(ply, *move, category);
  node->leaf_flag = 0;
  // The node claims an entry only by probing for this move: a move that becomes a leaf before
  // the probe stores nothing, and never into the entry of the node's previous move.
  node->hash_entry = nullptr;
  PlyRecord* child = node + 1;
  static_assert(Inner || !Generated);
  if constexpr (Inner) CHESS_ASSUME(ply != 0);
  // A generated list's move is never a null move.
  if constexpr (Generated) CHESS_ASSUME(category == 0);
  const bool is_null = category == 1 || category == 2;
  if (ply == 0) {
    root_move_start_nodes = node_count;
    if (iteration_depth >= 4 && !is_null) replay_pv(move, node, -1);
  }
  node->alpha = *alpha;
  node->opponent_bound = *opponent_bound;
  const int16_t saved_margin = node->threat_margin;
  // The line's state before the first descent, put back after each one; taken only when the
  // move descends (nothing before it changes the state).
  int saved_null_count, saved_null_ply, saved_extensions, saved_mate_threats, saved_threat_depth,
      saved_current_ply;
  // The negated opponent bound. Below the root nothing changes the node's bound while its move
  // is searched: there it is worked out where it is used, and needs no stack slot.
  const uint16_t root_beta = Inner ? uint16_t{0} : score_negate(*opponent_bound);
  const auto beta = [&] { return Inner ? score_negate(*opponent_bound) : root_beta; };

  MakeResult made;
  if constexpr (Generated)
    made = node_limits->stacks_have_room ? make_generated_move_with_room(*move)
                                         : make_generated_move(move, node);
  else
    made = is_null ? make_null_move() : make_move(move, node);
  if (made == MakeResult::Refused) return 1;
  child->move = is_null ? kNullMoveWord : *move;
  child->flag_word = 0;
  // The child's hash moves are cleared by the probe that every descent passes (chess-cd's
  // probe leaves the second move and the null flag); its threat move at the first descent.
  if constexpr (kBuild.release) {
    child->second_hash_move = 0;
    child->null_not_allowed = 0;
  }
  child->stand_pat_deduction = 0;

  int16_t applied_bias = 0;  // root move bias in running_sum (Black's side)
  auto take_back = [&]() {
    board_state().running_sum = static_cast<uint16_t>(board_state().running_sum - applied_bias);
    applied_bias = 0;
    if (is_null) unmake_null_move();
    else take_back_top_move();
  };

  uint16_t result = 0;
  bool mate_flag = false;
  int researches = 0;
  bool child_searched = false;
  uint16_t child_best = 1;
  const LineLimits* line = node_limits;
  LineLimits extended_line;
  for (;;) {  // step 3; again when the child reports a mate threat
    // The budgets' sums are worked out where they are used: hoisted out of the loop they would
    // be paid by every move, leaves included.
    asm("" : "+r"(budget_a), "+r"(budget_b));
    // Nor are the ply's derived values hoisted: kept across the calls they would take stack
    // slots of their own.
    asm("" : "+r"(ply));
    if constexpr (Inner) CHESS_ASSUME(ply != 0);
    const uint16_t score = evaluate_search_node(node, move, made);
    if (score == 0 && (*move & kMoveMarked)) {
      *move &= ~static_cast<Move>(kMoveMarked);
      take_back();
      return 1;
    }
    const bool check = (eval_state.check_word & kFlagGivesCheck) != 0;
    if (researches == 0) {
      ++*moves_tried;
      count_node();
    }
    child->static_score = score;
    child->static_copy = score;
    child->flags = eval_flags;
    const uint16_t mover_static = score_negate(score);
    if (is_null && mover_static < static_cast<uint16_t>(*alpha + kNullMargin)) {
      take_back();
      ++node->null_move_failures;
      return 1;
    }

    // Threat-margin adjustments of the node.
    if constexpr (!kBuild.release) {
      int adj = 0;
      if (node->flag_word & kFwFailsHighOnThreat) adj += 80;
      const Move sq = *move & kMoveSquaresMask;
      if (node->second_hash_move) {
        if (sq == (node->second_hash_move & kMoveSquaresMask)) {
          eval_flags |= 0x238;
          if (sq == (node->hash_move & kMoveSquaresMask)) adj -= 50;
        } else if (sq == (node->hash_move & kMoveSquaresMask)) {
          adj -= 50;
        } else {
          adj += 100;
        }
      } else if (node->hash_move) {
        if (sq == (node->hash_move & kMoveSquaresMask)) {
          adj -= 50;
          if ((node->flag_word & kFwStaticCutoff) && node->hash_flag != 2 &&
              node->threat_words[0] != node->threat_words[1]) {
            adj -= 100;
            eval_flags |= 0x3800;
          }
        } else {
          adj += 50 + 8 * *moves_tried;
        }
      }
      node->threat_margin = static_cast<int16_t>(std::clamp(node->threat_margin + adj, -32000, 32000));
    }
    if (check) ++node->checks;
    child->flags = eval_flags;
    if (ply == 0 && !is_null && researches == 0) {
      // The root move's bias stays in running_sum while the move is searched.
      bool bad_move = false;
      const int bias = root_move_bias(move, &bad_move);
      const int mover = side_to_move();
      applied_bias = static_cast<int16_t>(mover == kWhite ? -bias : bias);
      board_state().running_sum = static_cast<uint16_t>(board_state().running_sum + applied_bias);
      // Stored scores are seen by the side not to move at the storing node.
      root_bias_words[mover] = static_cast<uint16_t>(-bias);
      root_bias_words[1 - mover] = static_cast<uint16_t>(bias);
    }
    if (search_dump && dump_wanted()) dump_search_line(' ', child, *alpha, score, *opponent_bound, ply, 0);

    bool leaf = false;
    bool final_leaf = false;  // a score that is not capped below
    uint16_t leaf_score = score;
    if (ply == 0 && !is_null) {
      // A learned score stands in for the search of the root move.
      const LearnedRootMove* learned = learned_root_move(*move);
      if (learned && learned->score) {
        leaf = true;
        final_leaf = true;
        leaf_score = score_negate(learned->score);
      }
    }
    // Static cutoff.
    if (category != 1 && (node->flag_word & kFwStaticCutoff) &&
        !((node - 1)->flag_word & kFwStaticCutoff) && mover_static > *alpha) {
      take_back();
      node->threat_margin = saved_margin;
      const uint16_t b = beta();
      *alpha = b;
      *best = b;
      node->alpha = b;
      node->leaf_flag = 1;
      return 3;
    }
    // Mates, draws and positions the evaluation decided are leaves with their own score.
    if (is_mate_score(score) || (score & 1) || eval_state.final_score) {
      leaf = true;
      final_leaf = true;
      // A mate marks the line above the mated side: the ply two up from the mated position
      // loses 294 of its threat margin and gets 0x1000, the ply above that 0x0080.
      PlyRecord* marked = score < 0x1800 ? node - 1 : score > 0xE800 ? node : nullptr;
      if (score < 0x1800) mate_flag = true;
      if (marked && !(marked->flags & kFlagMatedLine)) {
        marked->threat_margin = static_cast<int16_t>(std::max(marked->threat_margin - 294, -32000));
        marked->flags |= kFlagMatedLine;
        (marked - 1)->flag_word |= kFwMateThreatBelow;
      }
    }
    // Ply limit. A generated list's move takes the limits of the line (the node's, or those
    // worked out again after a threat extension).
    if constexpr (Generated) {
      if (!leaf && line->at_ply_limit) leaf = true;
      if (!leaf && line->null_above && score <= *opponent_bound) leaf = true;
    } else {
      const int n = ply_limit_plies(line_null_count, threat_extension_count,
                                    static_cast<int16_t>(node->depth_word));
      if (!leaf && (ply + n >= 42 || ply >= 42)) leaf = true;
      if (!leaf && line_null_count > 0 && ((ply ^ line_null_ply) & 1) && score <= *opponent_bound)
        leaf = true;
    }

    // Budgets.
    // The child's budgets are chosen at the descent, from O: most moves are leaves.
    uint32_t O = 0;
    budget_flag = true;
    const int dw = static_cast<int16_t>(node->depth_word);
    if (!leaf) {
      const uint32_t u = static_cast<uint32_t>(*moves_tried);
      if (dw < 4) {
        O = budget_multiply((ply & 1) ? budget_b : budget_a, u);
        if (shallow_budget_leaf(O, budget_factor, (board_state().phase_flags & 0x04) != 0,
                                eval_flags))
          leaf = true;
      } else {
        O = (ply & 1) ? budget_a : budget_b;
        if (mover_static > *alpha && !improvement_mark[ply]) {
          improvement_mark[ply] = true;
          if (dw > 4) O = budget_multiply(O, 2);
        } else {
          if (mover_static > *alpha) O = O / 2 + 1;
          if (dw > 4) {
            uint32_t N = 0;
            const uint32_t f = eval_flags;
            if (f & 0x880) {
              if (f & 0x04) { O = O / 2 + 1; N = u / 4 + 1; }
              else { O = O / 4 + 1; N = u / 8 + 1; }
            } else if (f & 0x620) {
              O = O / 2 + 1;
              N = u / 4 + 1;
            } else if (f & 0x10) {
              N = u / 2 + 1;
            }
            O = budget_multiply(O, N ? N + 1 : u + 1);
          } else {
            uint32_t uu = u;
            if (check && (*move & kMoveSquaresMask) != (node->threat_move & kMoveSquaresMask))
              uu = std::min<uint32_t>(uu, 3);
            if (uu > 1) O = budget_multiply(O, uu);
          }
        }
        if (mover_static <= *alpha && !(*move & kMovePromotion) &&
            !(eval_flags & kFlagsTactical) && !(node->flags & kFlagsTactical)) {
          const uint32_t L = line_null_count > 0 ? node_budget_2 : node_budget_1;
          if (O > L) {
            budget_flag = false;
            if (deep_budget_leaf(dw, O, L)) leaf = true;
          }
        }
        if (dw == 4) O = 1;
      }
    }

    // The decision handler.
    int verdict = 3;
    if (!leaf) {
      PruneHandler handler;
      if constexpr (Generated) {
        handler_offset = line->handler_offset;
        handler = line->handler;
      } else {
        handler_offset = line_handler_offset(line_null_count, line_null_ply,
                                             threat_extension_count,
                                             static_cast<int16_t>(node->depth_word));
        const int index = std::min(ply + handler_offset, kPlyRecordCount - kPlyRecordsBefore - 1);
        handler = search_root_ply[index].handler;
      }
      const uint16_t a = static_cast<uint16_t>(
          (score + static_cast<uint16_t>(eval_state.king_safety_margin)) & ~1);
      verdict = handler ? handler(node, a, move) : 1;
      if (verdict < 1 || verdict > 10) internal_error("strange prune result");
      // The child's flags by a table and the leaf by a test: the verdict varies too much for
      // a jump to foretell.
      leaf = verdict == 3 || (verdict == 10 && researches > 0);
      child->flag_word |= leaf ? uint16_t{0} : kVerdictFlags[verdict];
    }
    // chess-cd: deep in the tree, with alpha already a won score, the move is a leaf without a
    // table probe.
    if constexpr (kBuild.release) {
      if (!leaf && *alpha > kWonAlpha && ply > kWonLeafPly) leaf = true;
    }
    // The transposition table.
    if (!leaf) {
      // Only a move that probes fetches its table places (most are leaves by the verdict),
      // all at once so that their misses overlap.
      prefetch_hash_places();
      int hv = kHashVerdictNone;
      uint16_t hs = 0;
      Move hm = 0;
      node->threat_extensions = static_cast<uint32_t>(threat_extension_count);
      probe_hash(node, &hv, &hs, &hm);
      if (hv == kHashVerdictCutoff) {
        if (search_dump && dump_wanted()) dump_search_line('H', child, *alpha, hs, *opponent_bound, ply, 0);
        leaf = true;
        leaf_score = hs;
        child->flag_word &= static_cast<uint16_t>(~kFwFullWidth);
      } else if (hv != kHashVerdictNone && hv != kHashVerdictMove) {
        internal_error("unknown hash cutoff");
      }
    }
    if (leaf) {
      result = score_negate(leaf_score);
      if (!final_leaf && result > *alpha && evasion_leaf_capped(node, move)) {
        result = *alpha <= 0x3800 ? 0x3800 : *alpha;
      }
      node->leaf_flag = 1;
      break;
    }

    // Recurse. A null or pass move's child carries the category in its flag word (0x0001
    // allows the static cutoff there).
    if (researches == 0) {
      child->threat_move = 0;
      saved_null_count = line_null_count;
      saved_null_ply = line_null_ply;
      saved_extensions = threat_extension_count;
      saved_mate_threats = line_mate_threats;
      saved_threat_depth = line_threat_depth;
      saved_current_ply = current_ply;
    }
    if (is_null) {
      line_null_ply = ply;
      line_null_count += 2;
      child->flag_word |= static_cast<uint16_t>(category);
    }
    const bool far_below =
        (node->flag_word & kFwFirstMovePending) &&
        static_cast<int>(*alpha) < static_cast<int>(mover_static) - kFarBelow;
    bool child_mate = false;
    clear_pv_ply(ply + 1);  // the child's line is written afresh
    // The child's budgets: both O up to depth word 4; deeper, O on the side of the ply's parity.
    const uint32_t ca = dw <= 4 || (ply & 1) ? O : budget_a;
    const uint32_t cb = dw <= 4 || !(ply & 1) ? O : budget_b;
    const uint16_t v = search_node(*opponent_bound, *alpha, ply + 1, child, category,
                                   !is_null, eval_state.pending_count, ca, cb, &child_mate);
    result = score_negate(v);
    if (search_dump && dump_wanted()) dump_search_line('.', child, *alpha, result, *opponent_bound, ply, O);
    if (far_below && !search_abort && result <= *alpha) node->flag_word |= kFwFailsHighOnThreat;
    child_searched = true;
    child_best = v;
    line_null_count = saved_null_count;
    line_null_ply = saved_null_ply;
    threat_extension_count = saved_extensions;
    line_mate_threats = saved_mate_threats;
    line_threat_depth = saved_threat_depth;
    current_ply = saved_current_ply;
    release_hash_entry(node);
    if (!search_abort && child_mate && (child->flags & kFlagLargeThreat) &&
        child->threat_words[0] &&
        researches < kMaxMateThreatResearches) {
      // A threat extension: the move is searched again with the threat's cell handed down,
      // the extension and mate-threat counts of the line raised until the move is done.
      ++researches;
      child->research_word = child->threat_words[0];
      threat_extension_count = saved_extensions + 1;
      line_mate_threats = saved_mate_threats + 1;
      ++search_counters[kSearchCounterThreatExtensions];
      if constexpr (Generated) {
        extended_line = limits_of_line(ply, node);
        line = &extended_line;
      }
      continue;
    }
    break;
  }

  take_back();
  node->threat_margin = saved_margin;
  if (search_abort) return 2;

  if (is_null) {
    if (result < beta()) {
      store_if_claimed(node, kHashUpperBound, score_negate(result));
      return 1;
    }
    *alpha = result;
    *best = result;
    node->alpha = result;
    store_if_claimed(node, kHashLowerBound, score_negate(result));
    return 3;
  }

  // Record keeping.
  const uint16_t child_score = child_searched ? child_best : child->static_score;
  if (node->best_child_score == 1 || child_score > node->best_child_score) {
    if constexpr (!kBuild.release) node->second_best_child_score = node->best_child_score;
    node->best_child_score = child_score;
  }
  if (result < 0x2800) node->flag_word |= kFwFailsHighOnThreat;
  const bool new_best = *best == 1 || result > *best;
  const int16_t previous_threat[2] = {node->threat_words[0], node->threat_words[1]};
  if (new_best) {
    *best = result;
    node->best_move = *move & kMoveSquaresPromotionMask;
    node->best_category = static_cast<uint8_t>(category);
    // The threat words: the cells of the best reply found below the move that led here; the
    // root, whose best is its own move, takes those of its child.
    if (ply > 0) {
      node->threat_words[0] = static_cast<int16_t>(move_to(*move) & 0x0F70);
      node->threat_words[1] = static_cast<int16_t>(move_from_cell(*move));
    } else {
      node->threat_words[0] = child_searched ? child->threat_words[0] : int16_t{0};
      node->threat_words[1] = child_searched ? child->threat_words[1] : int16_t{0};
    }
  }
  // A move that raises alpha keeps its line even below a best score left by a fail high.
  if ((new_best || result > *alpha) && ply < kPvPlies) record_pv(ply, *move, !child_searched);
  if (ply == 0) {
    int flag = 0;
    if (previous_iteration_score != 1) {
      if (result + 256 < previous_iteration_score) flag = 1;
      else if (result > previous_iteration_score + 76) flag = 3;
    }
    SEARCH_UPCALL(root_score)(result, flag);
  }

  if (result > *alpha) {
    const uint16_t old_alpha = *alpha;
    *alpha = result;
    node->alpha = result;
    if constexpr (kBuild.release) {
      // chess-cd marks the node instead: 0x0800 first, then 0x1000.
      if (category != 1)
        node->flag_word |= (node->flag_word & kFwRaisedAlpha) ? kFwFailsHighOnThreat : kFwRaisedAlpha;
    } else {
      node->flag_word &= static_cast<uint16_t>(~kFwFailsHighOnThreat);
    }
    if (line_null_count == 0 && !(node->flag_word & kFwStaticCutoff) && !(*move & kMoveCapture)) {
      record_killer(node, move);
    }
    Move* const previous_best = root_best_move;
    const Move previous_reply = predicted_reply;
    const int previous_row = root_best_row;
    if (ply == 0) {
      root_best_changed = 1;
      root_best_move = move;
      root_best_row = pv_current_row;
      if (root_best_count < kMaxBestList) root_best_list[root_best_count++] = *move;
      predicted_reply = child->best_move;
      best_move_nodes = node_count - root_move_start_nodes;
    }
    if (beta() <= *alpha || (beta() < 0x2800 && ply > 1)) {
      store_if_claimed(node, kHashLowerBound, score_negate(result));
      if (ply == 0) {
        set_pv_from_row(pv_current_row);
        trace_principal_line(node);
        report_iteration(result, 1);
        if (!root_research && beta() != 0xFFFF) {
          // Fail high at the root: search the move again with the window opened upwards.
          // Opening it downwards (alpha 1, beta kept) would fail high on the same beta again
          // and search the move again without end; the open upper bound lets the re-search
          // find the move's real score, and the flag keeps it to one re-search.
          root_research = true;
          *opponent_bound = 1;
          node->opponent_bound = 1;
          *alpha = old_alpha;
          node->alpha = old_alpha;
          int tried = *moves_tried - 1;
          const int r = search_move(alpha, opponent_bound, best, move, ply, node, category,
                                    budget_a, budget_b, &tried);
          root_research = false;
          if (!search_abort && *alpha <= old_alpha && previous_best) {
            // The move failed low on the open window: the previous best stands again.
            root_best_move = previous_best;
            predicted_reply = previous_reply;
            node->threat_words[0] = previous_threat[0];
            node->threat_words[1] = previous_threat[1];
            root_best_row = previous_row;
            set_pv_from_row(root_best_row);
            trace_principal_line(node);
            report_iteration(old_alpha, 2);
          }
          return r;
        }
        return 0;
      }
      node->flag_word &= static_cast<uint16_t>(~kFwFirstMovePending);
      return 3;
    }
    store_if_claimed(node, kHashExact, score_negate(result));
    if (ply == 0) {
      set_pv_from_row(pv_current_row);
      trace_principal_line(node);
      report_iteration(result, 0);
      if (*opponent_bound == 1 && score_negate(*alpha) > kAspiration)
        *opponent_bound = static_cast<uint16_t>((score_negate(*alpha) - kAspiration) & ~1);
      node->opponent_bound = *opponent_bound;
    }
    node->flag_word &= static_cast<uint16_t>(~kFwFirstMovePending);
  } else {
    node->flag_word |= kFwFailedLow;
    store_if_claimed(node, kHashUpperBound, score_negate(result));
    if (ply == 0 && (node->flag_word & kFwFirstMovePending) && !root_research &&
        root_best_move == nullptr) {
      // The first root move failed low with no best move yet: again with the window open.
      node->flag_word &= static_cast<uint16_t>(~kFwFirstMovePending);
      root_research = true;
      *alpha = 1;
      *opponent_bound = 1;
      node->alpha = 1;
      node->opponent_bound = 1;
      int tried = *moves_tried - 1;
      const int r = search_move(alpha, opponent_bound, best, move, ply, node, category, budget_a,
                                budget_b, &tried);
      root_research = false;
      return r;
    }
    node->flag_word &= static_cast<uint16_t>(~kFwFirstMovePending);
  }
  if (mate_flag || (result > 0xE000 && static_cast<int16_t>(node->depth_word) < 9)) return 3;
  return 0;
}

}  // namespace

int search_move(uint16_t* alpha, uint16_t* opponent_bound, uint16_t* best, Move* move, int ply,
                PlyRecord* node, int category, uint32_t budget_a, uint32_t budget_b,
                int* moves_tried) {
  return search_move_step<false, false>(alpha, opponent_bound, best, move, ply, node, category,
                                        budget_a, budget_b, moves_tried, nullptr);
}

int search_detail::search_inner_move(uint16_t* best, Move* move, int ply, PlyRecord* node,
                                     int category, uint32_t budget_a, uint32_t budget_b,
                                     int* moves_tried) {
  return search_move_step<true, false>(&node->alpha, &node->opponent_bound, best, move, ply, node,
                                       category, budget_a, budget_b, moves_tried, nullptr);
}

int search_detail::search_generated_move(uint16_t* best, Move* move, int ply, PlyRecord* node,
                                         uint32_t budget_a, uint32_t budget_b, int* moves_tried,
                                         const LineLimits& limits) {
  return search_move_step<true, true>(&node->alpha, &node->opponent_bound, best, move, ply, node,
                                      0, budget_a, budget_b, moves_tried, &limits);
}
