#include "engine/search.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "control/playing_style.h"
#include "engine/candidate_moves.h"
#include "engine/decision_handlers.h"
#include "engine/eval_colour.h"
#include "engine/eval_weights.h"
#include "engine/evaluation.h"
#include "engine/hash_tables.h"
#include "engine/make_move.h"
#include "engine/move_generation.h"
#include "engine/search_interfaces.h"
#include "engine/search_report.h"
#include "control/command_line.h"
#include "engine/transposition_table.h"
#include "platform/platform.h"
#include "system/program_exit.h"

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
uint16_t last_search_score = 0x8000;
uint16_t best_move_node_percent = 0;
PlyProgress ply_progress[kPlyRecordCount];
uint16_t ratio_counters[2] = {32, 32};
Move root_book_moves[kMaxRootBookMoves + 1];
LearnedRootMove learned_root_moves[kMaxLearnedRootMoves];
int learned_root_move_count = 0;
bool search_dump_all = false;
Move search_dump_line[16];
ScoreHistoryEntry score_history[kScoreHistorySize];
LastSearchScores last_search_scores;
void (*search_trace_hook)(int ply, Move move, int category) = nullptr;

namespace {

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

Move root_best_list[kMaxBestList];
int root_best_count = 0;
uint32_t unreported_nodes = 0;
int line_null_count = 0;
int line_null_ply = -1;
int line_mate_threats = 0;
int line_threat_depth = 6;  // the threat depth counter of the line (6 at the root)
bool improvement_mark[kPlyRecordCount];
Move null_lists[kPlyRecordCount][2];
bool root_research = false;
int root_move_number = 0;
int root_best_row = -1;  // pv_table row of the best root move
uint32_t root_move_start_nodes = 0;
uint32_t best_move_nodes = 0;

uint32_t search_switches() { return engine_switches[2] & 0xFF; }

// The search dump writes everything with the dump-all flag, else iteration 4 below the
// followed line.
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

void count_node() {
  ++node_count;
  if (++unreported_nodes >= 64) {
    platform::count_nodes(unreported_nodes);
    unreported_nodes = 0;
  }
}

bool has_knight_or_slider() {
  const int us = side_to_move();
  return (knights_of(us) | board_state().kind_sets[kSetSliders + us]) != 0;
}

bool only_king_and_pawns() {
  const int us = side_to_move();
  return (knights_of(us) | board_state().kind_sets[kSetSliders + us]) == 0;
}

void poll_input() {
  if (search_abort) return;
  if (search_interfaces.time_up_in_node && search_interfaces.time_up_in_node()) {
    search_abort = kAbortStop;
    return;
  }
  if (!search_interfaces.tick_pending || !search_interfaces.tick_pending()) return;
  if (!search_interfaces.input_poll) return;
  const int verb = search_interfaces.input_poll();
  if (verb == 0) return;
  if (verb == kVerbClockForm) {
    edit_clocks_pending = true;
    return;
  }
  if (verb == kVerbMoveEntered) {
    // While pondering the entered move goes to the ponder-hit test, which lets the search go
    // on when it is the predicted reply; otherwise the move ends the search with its own code,
    // apart from a plain stop.
    if (pondering &&
        ponder_hit(search_interfaces.entered_move ? search_interfaces.entered_move() : nullptr) == 0)
      return;
    search_abort = kAbortMoveEntered;
    return;
  }
  search_abort = verb;
}

}  // namespace

// A leaf reached from check rises no higher than alpha when the move (flags 0x04, no check,
// no capture) goes to a cell the opponent does not contest (or only with the king against two
// of ours) and leaves a cell the opponent's king cannot take or that we still cover.
bool evasion_leaf_capped(const PlyRecord* node, const Move* move) {
  if (!(node->flags & 0x80)) return false;
  const uint32_t f = (node + 1)->flags;
  if (!(f & 0x04) || (f & 0xC0)) return false;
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
  if (node->flags & 0x80) {
    if (!(*move & kMovePromotion)) node->evasion_killer = sq;
  } else if (sq != (node->killer1 & kMoveSquaresPromotionMask)) {
    node->killer2 = node->killer1 & ~kKillerSafe;
    node->killer1 = sq | (is_capture_safe(move) ? kKillerSafe : 0);
  }
}

bool score_fell(uint16_t previous, uint16_t u) {
  return previous != 1 && (u + 960 < previous || (u + 832 < previous && u <= 0x8000));
}

bool explosion_after(uint64_t before, uint64_t beyond, bool flag) {
  if (beyond > 8 * before) return true;
  if (2 * beyond < 5 * before) return false;
  return flag;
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

uint32_t iteration_budget_1(int iteration) {
  const int k = (iteration + 1) / 2;
  uint32_t b = 1;
  for (int i = 0; i < k; ++i) b = budget_multiply(b, 4);
  return b;
}

uint32_t iteration_budget_2(int iteration) {
  const int k = (iteration + 1) / 2;
  if (k < 3) return 0;
  uint32_t b = 1;
  for (int i = 0; i < k - 2; ++i) b = budget_multiply(b, 4);
  return b;
}

// ---------------------------------------------------------------- root preparation
int prepare_search_root(Move previous_move, uint16_t root_estimate) {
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
  root->move_count_shown = static_cast<uint8_t>(std::min(count, 255));
  root->static_score = root_estimate;
  return count;
}

// ---------------------------------------------------------------- root move bias
const LearnedRootMove* learned_root_move(Move move) {
  const int n = std::min(learned_root_move_count, kMaxLearnedRootMoves);
  for (int i = 0; i < n; ++i)
    if ((learned_root_moves[i].move & kMoveSquaresMask) == (move & kMoveSquaresMask))
      return &learned_root_moves[i];
  return nullptr;
}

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
  return bias & ~1;
}

// ---------------------------------------------------------------- candidates
void score_candidates(PlyRecord* node) {
  MoveListEntry* begin = (node - 1)->candidate_end;
  MoveListEntry* end = node->candidate_end;
  if (begin == nullptr || end == nullptr || end - begin < 2) return;
  for (MoveListEntry* c = end - 1; c >= begin; --c) {
    if (c->score == 0) continue;
    const Move squares = make_move_word(static_cast<uint16_t>(c->from & 0x0F70),
                                        static_cast<uint16_t>(c->to & 0x0F70));
    if constexpr (!kBuild.release) {
      if (c->kind == 2 && c->sub_kind == 1) {
        const uint16_t target = static_cast<uint16_t>(c->to & 0x0F70);
        const uint16_t piece = is_board_cell(target) ? cell_piece(target) : 0;
        if (piece & kPcPawn) {
          const int rank = cell_rank(target);
          const int advanced = (piece & kPcBlack) ? 6 - rank : rank - 1;
          const int bonus = std::max(0, advanced) / 2;
          c->score = static_cast<int16_t>(c->score + bonus);
          c->order = static_cast<int16_t>(c->order + bonus);
        }
      }
    }
    if ((squares & kMoveSquaresMask) == (node->killer1 & kMoveSquaresMask)) {
      c->score = static_cast<int16_t>(c->score + 2);
      c->order = static_cast<int16_t>(c->order + 2);
    } else if ((squares & kMoveSquaresMask) == (node->killer2 & kMoveSquaresMask)) {
      c->score = static_cast<int16_t>(c->score + 1);
      c->order = static_cast<int16_t>(c->order + 1);
    }
    for (MoveListEntry* o = c - 1; o >= begin; --o) {
      if (o->score == 0 || (o->from & 0x0F70) != (c->from & 0x0F70) ||
          (o->to & 0x0F70) != (c->to & 0x0F70))
        continue;
      const int16_t cs = c->score, co = c->order;
      c->score = static_cast<int16_t>(c->score + (o->score >> 5) + 1);
      c->order = static_cast<int16_t>(c->order + (o->order >> 5) + 1);
      o->score = static_cast<int16_t>(o->score + (cs >> 5) + 1);
      o->order = static_cast<int16_t>(o->order + (co >> 5) + 1);
    }
  }
}

void mark_searched_moves(Move* list, const Move* saved, int saved_count) {
  for (Move* m = list; *m; ++m)
    for (int i = 0; i < saved_count; ++i)
      if ((*m & kMoveSquaresPromotionMask) == (saved[i] & kMoveSquaresPromotionMask)) {
        *m |= kMoveMarked;
        break;
      }
}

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
    std::memmove(list + 1, list, static_cast<size_t>(found - list) * sizeof(Move));
    list[0] = v;
  }
}

bool is_capture_safe(const Move* move) {
  const Move m = *move;
  if ((m & kMovePromotion) || (m & kMoveEnPassant) == kMoveEnPassant) return true;
  const uint16_t from = move_from_cell(m), to = move_to(m) & 0x0F70;
  if (!is_board_cell(from) || !is_board_cell(to)) return false;
  const uint16_t mover = cell_piece(from);
  if (mover == 0 || (mover & kBorderCode)) return false;
  const int us = colour_of(mover), them = 1 - us;
  if (mover & kPcPawn) {
    const int rank = cell_rank(to);
    if (us == kWhite ? rank >= 4 : rank <= 3) return true;
  }
  const int mover_value = cell_coarse_value(from);
  const PieceSet enemy = attackers_of(to, them);
  const PieceSet own = attackers_of(to, us) & ~cell_piece_bit(from);
  if (enemy == 0) return true;
  int cheapest = 999;
  for (int n = 0; n < 16; ++n)
    if (enemy & (1u << n)) {
      const int16_t sq = board_state().piece_squares[n + 16 * them];
      (void)sq;
      cheapest = std::min<int>(cheapest, board_state().piece_coarse_values[n + 16 * them]);
    }
  const uint16_t victim = cell_piece(to);
  if (victim == 0) return !(cheapest < mover_value || own == 0);
  const int gain = cell_coarse_value(to);
  if (gain >= mover_value) return true;
  return !(cheapest < mover_value - gain || own == 0);
}

// ---------------------------------------------------------------- threat margin
void prepare_child_record(PlyRecord* child) {
  PlyRecord* parent = child - 1;
  if (child->flag_word & 0x0001) {
    child->threat_margin = parent->threat_margin;
    return;
  }
  const uint32_t f = child->flags;
  int base = 98;
  if (f & 0x80) {
    base = (f & 0x40) ? -294 : (f & 0x20) ? -196 : -98;
  } else if (f & 0x40) {
    base = 294;
  } else if (f & 0x20) {
    base = 196;
  } else if (f & 0x10) {
    base = 98;
  } else if (f & 0x04) {
    base = 0;
  } else if (f & 0x0200) {
    base = -98;
  } else if (f & 0x0800) {
    base = 0;
  } else if (f & 0x2000) {
    base = 196;
  }
  int pm = parent->threat_margin;
  if (base < 0) base -= base / 8;
  if (pm < 0) pm -= pm / 4;
  int m = base + pm;
  if (m > 0 && (parent->flags & 0x80)) m = -98;
  child->threat_margin = static_cast<int16_t>(std::clamp(m, -32000, 32000));
}

// ---------------------------------------------------------------- node search
namespace {

Move* root_list() { return (search_root_ply - 2)->next_list; }

// Tries one stored move (hash, killer, threat) in an ordering phase.
int try_stored_move(PlyRecord* node, Move stored, int category, bool* found_legal, uint16_t* best,
                    int ply, uint32_t ba, uint32_t bb, int* tried, Move** list_end) {
  if (stored == 0 || *tried >= kMaxTriedSaved) return 0;
  Move* m = validate_move(list_end, stored & kMoveSquaresPromotionMask, node);
  if (!m) return 0;
  const int r = search_move(&node->alpha, &node->opponent_bound, best, m, ply, node, category, ba,
                            bb, tried);
  if (r == 0 || r == 3) *found_legal = true;
  if (r == 2) return 2;
  return r == 3 ? 1 : 0;
}

}  // namespace

namespace {

// The candidate not yet taken that `accept` admits with the highest key (a later one wins a
// tie), or null.
template <class Accept, class Key>
MoveListEntry* best_candidate(MoveListEntry* begin, MoveListEntry* end, Accept accept, Key key) {
  MoveListEntry* pick = nullptr;
  int pick_key = 0;
  for (MoveListEntry* c = begin; c && c < end; ++c) {
    if (c->from & kCandidateTaken) continue;
    if (!accept(*c)) continue;
    const int k = key(*c);
    if (!pick || k >= pick_key) {
      pick = c;
      pick_key = k;
    }
  }
  return pick;
}

Move candidate_move(const MoveListEntry& c) {
  return make_move_word(static_cast<uint16_t>(c.from & 0x0F70), static_cast<uint16_t>(c.to & 0x0F70));
}

bool is_capture_candidate(const MoveListEntry& c) {
  return c.kind == 1 || (c.kind == 2 && (c.sub_kind == 1 || c.sub_kind == 2));
}

// The checking candidates of a selective node with a class: kind 1 with flag bits 0x08 and
// 0x01, or kind 1 or 3 with 0x08 and 0x02.
bool is_class_candidate(const MoveListEntry& c) {
  const bool b08 = (c.sub_kind & 0x08) != 0;
  if (c.kind == 1 && b08 && (c.sub_kind & 0x01)) return true;
  return (c.kind == 1 || c.kind == 3) && b08 && (c.sub_kind & 0x02);
}

// Their order: the second score, and for kind 1 with flag bit 0x08 12 for an occupied target
// (bit 0x10 clear), 2112 - 264 x value for a value below 8 (bit 0x01 set), and 7 - the
// distance of the enemy king to the target.
int class_candidate_key(const MoveListEntry& c) {
  int k = c.order;
  if (c.kind == 1 && (c.sub_kind & 0x08)) {
    const uint16_t to = static_cast<uint16_t>(c.to & 0x0F70);
    if (!(c.sub_kind & 0x10) && is_board_cell(to) && cell_piece(to) != 0) k += 12;
    if ((c.sub_kind & 0x01) && c.value < 8) k += 2112 - 264 * c.value;
    k += 7 - king_distance(king_cell(1 - side_to_move()), to);
  }
  return k;
}

}  // namespace

int search_ordered_moves(PlyRecord* node, bool* found_legal, uint16_t* best, int ply,
                         uint32_t ba, uint32_t bb, int* tried, Move** list_end) {
  const bool in_check = (node->flags & 0x80) != 0;
  const bool selective = (node->flag_word & 0x0004) != 0;
  const bool class_0100 = (node->flag_word & 0x0100) != 0;
  const bool class_1_4 = (node->flag_word & 0x0070) != 0;
  auto phase = [&](Move stored, int category) {
    return try_stored_move(node, stored, category, found_legal, best, ply, ba, bb, tried, list_end);
  };
  MoveListEntry* begin = (node - 1)->candidate_end;
  MoveListEntry* end = node->candidate_end;
  if (begin == nullptr || end == nullptr || end < begin) begin = end = nullptr;
  int r;
  if (class_0100) {
    node->leaf_flag = 1;
    const uint16_t floor = static_cast<uint16_t>(node->static_copy - node->stand_pat_deduction);
    if (floor > node->alpha) node->alpha = floor;
  }
  if (ply == 1 && !selective) {
    // The replies book learning recorded for this root move replace the search of the others.
    if (const LearnedRootMove* learned = learned_root_move(node->move)) {
      const int tried_before = *tried;
      for (const Move reply : learned->replies) {
        if (reply == 0 || (reply & kMovePromotion)) continue;
        if ((r = phase(reply, 0))) return r;
      }
      if (*tried != tried_before) return 1;
    }
  }
  if ((r = phase(node->hash_move, node->best_category ? node->best_category : 0))) return r;
  if constexpr (!kBuild.release)
    if ((r = phase(node->second_hash_move, 0))) return r;
  if (class_0100 || class_1_4 || !in_check)
    if ((r = phase(node->threat_move, 6))) return r;

  if (class_0100) {
    // Every candidate by falling second score down to -2000.
    score_candidates(node);
    for (;;) {
      if (search_abort) return 2;
      MoveListEntry* pick = best_candidate(
          begin, end, [](const MoveListEntry&) { return true; },
          [](const MoveListEntry& c) { return int{c.order}; });
      if (!pick || pick->order <= -2000) return 0;
      pick->from = static_cast<int16_t>(pick->from | kCandidateTaken);
      if ((r = phase(candidate_move(*pick), pick->score > 0 ? 3 : 0))) return r;
    }
  }
  if (class_1_4) {
    // The checking candidates, best first; the others than kind 3 are threat moves, searched
    // with the line's threat depth lowered by their value near the horizon.
    for (;;) {
      if (search_abort) return 2;
      MoveListEntry* pick = best_candidate(begin, end, is_class_candidate, class_candidate_key);
      if (!pick || class_candidate_key(*pick) <= -2000) return 0;
      pick->from = static_cast<int16_t>(pick->from | kCandidateTaken);
      const bool threat = pick->kind != 3;
      const int saved_depth = line_threat_depth;
      if (threat && static_cast<int16_t>(node->depth_word) < 7) line_threat_depth -= pick->value;
      r = phase(candidate_move(*pick), threat ? 6 : 3);
      line_threat_depth = saved_depth;
      if (r) return r;
    }
  }
  if (in_check) {
    // The evasions by first score, the evasion killer one more, down to -999.
    const Move evasion_killer = node->evasion_killer & kMoveSquaresMask;
    auto evasion_key = [evasion_killer](const MoveListEntry& c) {
      return c.score + (evasion_killer && candidate_move(c) == evasion_killer ? 1 : 0);
    };
    for (;;) {
      if (search_abort) return 2;
      MoveListEntry* pick = best_candidate(
          begin, end, [](const MoveListEntry& c) { return c.kind == 5; }, evasion_key);
      if (!pick || evasion_key(*pick) <= -999) return 0;
      pick->from = static_cast<int16_t>(pick->from | kCandidateTaken);
      if ((r = phase(candidate_move(*pick), 8))) return r;
    }
  }

  score_candidates(node);
  auto by_order = [](const MoveListEntry& c) { return int{c.order}; };
  // The best candidate of any kind but 4.
  if (MoveListEntry* pick = best_candidate(
          begin, end, [](const MoveListEntry& c) { return c.kind != 4 && c.kind != 5; }, by_order);
      pick && pick->order > 0) {
    pick->from = static_cast<int16_t>(pick->from | kCandidateTaken);
    const bool capture = pick->kind == 2 && (pick->sub_kind == 1 || pick->sub_kind == 2);
    if ((r = phase(candidate_move(*pick), capture ? 7 : 3))) return r;
  }
  // The captures.
  for (;;) {
    if (search_abort) return 2;
    MoveListEntry* pick = best_candidate(begin, end, is_capture_candidate, by_order);
    if (!pick || pick->order <= 0) break;
    pick->from = static_cast<int16_t>(pick->from | kCandidateTaken);
    if ((r = phase(candidate_move(*pick), 7))) return r;
  }
  // Killer 1: a quiet move, safe by its mark or by the test.
  if (const Move k1 = node->killer1) {
    const Move squares = k1 & ~static_cast<Move>(kKillerSafe);
    const uint16_t to = move_to(squares) & 0x0F70;
    Move probe = squares;
    if (is_board_cell(to) && cell_piece(to) == 0 && ((k1 & kKillerSafe) || is_capture_safe(&probe)))
      if ((r = phase(squares, 5))) return r;
  }
  // The rest by score; kind 4 while the node's best allows it, kind 2 with flags 3 or 4 while
  // static - 64 x value - 768 still reaches alpha (counted without wrapping). A candidate held
  // back waits for the full list.
  const int floor = selective ? -2000 : -1;
  for (;;) {
    if (search_abort) return 2;
    MoveListEntry* pick = best_candidate(
        begin, end, [](const MoveListEntry& c) { return c.kind != 5; }, by_order);
    if (!pick || pick->order <= floor) break;
    pick->from = static_cast<int16_t>(pick->from | kCandidateTaken);
    if (pick->kind == 4 && *best >= node->alpha && *best != 1) continue;
    if (pick->kind == 2 && (pick->sub_kind == 3 || pick->sub_kind == 4) &&
        int{node->static_copy} - 64 * pick->value - 768 < int{node->alpha})
      continue;
    if ((r = phase(candidate_move(*pick), pick->score > 0 ? 3 : 0))) return r;
  }
  return 0;
}

uint16_t search_node(uint16_t alpha, uint16_t opponent_bound, int ply, PlyRecord* node,
                     int category, bool null_allowed, int pending, uint32_t budget_a,
                     uint32_t budget_b, bool* mate_threat_out) {
  if (search_abort) return 0xFFFF;
  if (search_trace_hook) search_trace_hook(ply, 0, -1);
  ply_progress[ply] = PlyProgress{0, 1};
  ++node->node_counter;
  if (node->flag_word & 0x0004) ++search_counters[kCounterSelective];
  else if (node->flag_word & 0x0400) ++search_counters[kCounterFullWidth];
  node->flag_word |= 0x0002;
  current_ply = ply;
  count_node();
  node->alpha = alpha;
  node->opponent_bound = opponent_bound;
  node->leaf_flag = 0;
  improvement_mark[ply] = false;
  uint16_t best = 1;
  bool found_legal = false;
  int tried = 0;
  Move* list = nullptr;

  if (ply == 0) {
    node_budget_1 = iteration_budget_1(iteration_depth);
    node_budget_2 = iteration_budget_2(iteration_depth);
    list = root_list();
  } else {
    flip_side_to_move();
    node->null_done = 0;
    prepare_child_record(node);
    node->best_move = 0;
    node->best_child_move = 0;
    node->best_child_score = 1;
    node->second_best_child_score = 1;
    const bool in_check = (node->flags & 0x80) != 0;

    // The node's list starts where the parent's ends. Set before the null move: its child
    // builds its list after this one, and a pointer left from an earlier visit of this ply
    // could lie inside a list still being searched further up.
    Move* start = (node - 1)->next_list;
    *start = 0;
    node->next_list = start + 1;

    // Null move.
    if (node->null_not_allowed) {
      node->null_done = 1;
    } else if (!(node->flag_word & 0x0170) && static_cast<int16_t>(node->depth_word) > line_null_count + 10 &&
               (search_switches() & kSwNullMove) && null_allowed && has_knight_or_slider() &&
               !in_check && !(node->flag_word & 0x0005) && node->static_copy > 0x3000 &&
               static_cast<uint16_t>(node->static_copy - 64 * pending) >=
                   score_negate(opponent_bound)) {
      Move* nl = null_lists[ply];
      const uint16_t king = king_cell(side_to_move());
      nl[0] = make_move_word(king, king);
      nl[1] = 0;
      const int r = search_move(&node->alpha, &node->opponent_bound, &best, nl, ply, node, 1,
                                budget_a, budget_b, &tried);
      tried = 0;
      if (r == 3 || search_abort) {
        flip_side_to_move();
        return search_abort ? node->alpha : node->alpha;
      }
    }

    // A re-search after a mate threat: the reply to the threat's cell, from the cell the
    // threat came from, is tried with the threat move.
    if (node->research_word) {
      if (!node->threat_move)
        node->threat_move = make_move_word(static_cast<uint16_t>(node->threat_words[1]),
                                           static_cast<uint16_t>(node->research_word));
      node->research_word = 0;
    }

    // Ordering phases.
    *start = 0;
    node->next_list = start + 1;
    Move* list_end = start;
    const int r = search_ordered_moves(node, &found_legal, &best, ply, budget_a, budget_b, &tried,
                                       &list_end);
    if (r != 0 || search_abort) {
      flip_side_to_move();
      return node->alpha;
    }
    Move saved[kMaxTriedSaved];
    const int saved_count = std::min<int>(static_cast<int>(list_end - start), kMaxTriedSaved);
    std::memcpy(saved, start, sizeof(Move) * static_cast<size_t>(saved_count));

    if (node->flag_word & 0x0004) {
      // Selective node: captures and promotions beyond the candidates, then the stand-pat.
      if (!(node->flag_word & 0x0170)) {
        generate_moves(node);
        Move* l = (node - 1)->next_list;
        mark_searched_moves(l, saved, saved_count);
        for (Move* m = l; *m; ++m) {
          if (!(*m & (kMoveCapture | kMovePromotion))) continue;
          const int rr = search_move(&node->alpha, &node->opponent_bound, &best, m, ply, node, 0,
                                     budget_a, budget_b, &tried);
          if (rr == 0 || rr == 3) found_legal = true;
          if (rr == 3 || rr == 2) break;
        }
      }
      poll_input();
      flip_side_to_move();
      if (search_abort) return node->alpha;
      node->leaf_flag = 1;
      const uint16_t s = node->static_copy;
      uint16_t result;
      if (s <= node->alpha) {
        result = (found_legal && best > s && best != 1) ? best : s;
      } else if (node->flag_word & 0x0070) {
        const uint16_t v = static_cast<uint16_t>((s - node->stand_pat_deduction) & ~1);
        result = std::max<uint16_t>(best == 1 ? 0 : best, v);
      } else if (node->flag_word & 0x0100) {
        const uint16_t d = node->stand_pat_deduction < 641 ? 0 : node->stand_pat_deduction;
        const uint16_t v = static_cast<uint16_t>((s - d) & ~1);
        result = std::max<uint16_t>(best == 1 ? 0 : best, v);
        if (d && static_cast<uint16_t>(s - d - 385) > best && mate_threat_out &&
            !*mate_threat_out && (search_switches() & kSwMateThreats))
          *mate_threat_out = true;
      } else if (!in_check && only_king_and_pawns() && !(node->flag_word & 0x0001)) {
        flip_side_to_move();
        Move* nl = null_lists[ply];
        const uint16_t king = king_cell(side_to_move());
        nl[0] = make_move_word(king, king);
        nl[1] = 0;
        int pass_tried = 0;
        search_move(&node->alpha, &node->opponent_bound, &best, nl, ply, node, 2, budget_a,
                    budget_b, &pass_tried);
        flip_side_to_move();
        // The best score when a move (the pass included) was searched, else the static score.
        result = best != 1 ? best : s;
      } else {
        result = (found_legal && best > s && best != 1) ? best : s;
      }
      return result;
    }
    // Full-width node.
    generate_moves(node);
    list = (node - 1)->next_list;
    ply_progress[ply].count = node->moves_generated;
    mark_searched_moves(list, saved, saved_count);
  }

  // Every move of the list.
  int number = 0;
  for (Move* m = list; *m; ++m) {
    if (ply == 0) {
      ++number;
      root_move_number = number;
      pv_current_row = number - 1 < kPvRows ? number - 1 : -1;
      show_current_root_move(number, node->moves_generated, *m);
    }
    const int r = search_move(&node->alpha, &node->opponent_bound, &best, m, ply, node, 0,
                              budget_a, budget_b, &tried);
    if (search_interfaces.view_move) search_interfaces.view_move(ply);
    if (ply == 0 && search_interfaces.view_root_move_done)
      search_interfaces.view_root_move_done(number - 1);
    if (r == 0 || r == 3) found_legal = true;
    ++ply_progress[ply].tried;
    if (r == 3 || r == 2 || search_abort) break;
  }

  poll_input();
  if (ply != 0) flip_side_to_move();
  if (search_abort) return node->alpha;

  if (!found_legal) {
    if (ply == 0) internal_error("no moves at ply 0");
    uint16_t score;
    if (node->flags & 0x80) {
      score = node->mate_score;
      if (ply >= 2 && !((node - 2)->flags & 0x1280)) {
        (node - 2)->threat_margin = static_cast<int16_t>((node - 2)->threat_margin - 294);
        (node - 2)->flags |= 0x1000;
        if (ply >= 3) (node - 3)->flag_word |= 0x0080;
      }
    } else {
      score = draw_score_for_ply(ply);
    }
    if (search_dump && dump_wanted()) dump_search_line('.', node, alpha, score, opponent_bound, ply - 1, 0);
    (node - 1)->leaf_flag = 1;
    return score;
  }
  if (node->leaf_flag) return best;
  return node->alpha;
}

// ---------------------------------------------------------------- move search step
int search_move(uint16_t* alpha, uint16_t* opponent_bound, uint16_t* best, Move* move, int ply,
                PlyRecord* node, int category, uint32_t budget_a, uint32_t budget_b,
                int* moves_tried) {
  if (*move & kMoveMarked) return 1;
  if (search_trace_hook) search_trace_hook(ply, *move, category);
  node->leaf_flag = 0;
  // The node claims an entry only by probing for this move: a move that becomes a leaf before
  // the probe stores nothing, and never into the entry of the node's previous move.
  node->hash_entry = nullptr;
  PlyRecord* child = node + 1;
  const bool is_null = category == 1 || category == 2;
  if (ply == 0) {
    root_move_start_nodes = node_count;
    if (iteration_depth >= 4 && !is_null) replay_pv(move, node, -1);
  }
  node->alpha = *alpha;
  node->opponent_bound = *opponent_bound;
  const int16_t saved_margin = node->threat_margin;
  const int saved_null_count = line_null_count;
  const int saved_null_ply = line_null_ply;
  const int saved_extensions = threat_extension_count;
  const int saved_mate_threats = line_mate_threats;
  const int saved_threat_depth = line_threat_depth;
  const int saved_current_ply = current_ply;
  const uint16_t beta = score_negate(*opponent_bound);

  MakeResult made = is_null ? make_null_move() : make_move(move, node);
  if (made == MakeResult::Refused) return 1;
  child->move = is_null ? kNullMoveWord : *move;
  child->flag_word = 0;
  child->hash_move = 0;
  child->second_hash_move = 0;
  child->threat_move = 0;
  child->null_not_allowed = 0;
  child->stand_pat_deduction = 0;

  int16_t applied_bias = 0;  // root move bias in running_sum (Black's side)
  auto take_back = [&]() {
    board_state().running_sum = static_cast<uint16_t>(board_state().running_sum - applied_bias);
    applied_bias = 0;
    if (is_null) unmake_null_move();
    else unmake_move(move, node);
  };

  uint16_t result = 0;
  bool mate_flag = false;
  int researches = 0;
  bool child_searched = false;
  uint16_t child_best = 1;
  for (;;) {  // step 3; again when the child reports a mate threat
    bool check = false;
    const uint16_t score = evaluate_node(node, move, &check, made);
    if (score == 0 && (*move & kMoveMarked)) {
      *move &= ~static_cast<Move>(kMoveMarked);
      take_back();
      return 1;
    }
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
    ++search_counters[(ply & 1) * 4 + std::min(3, static_cast<int>(score >> 14))];

    // Threat-margin adjustments of the node.
    if constexpr (!kBuild.release) {
      int adj = 0;
      if (node->flag_word & 0x1000) adj += 80;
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
          if ((node->flag_word & 0x01) && node->hash_flag != 2 &&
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
    if (category != 1 && (node->flag_word & 0x01) && !((node - 1)->flag_word & 0x01) &&
        mover_static > *alpha) {
      take_back();
      node->threat_margin = saved_margin;
      *alpha = beta;
      *best = beta;
      node->alpha = beta;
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
      if (marked && !(marked->flags & 0x1000)) {
        marked->threat_margin = static_cast<int16_t>(std::max(marked->threat_margin - 294, -32000));
        marked->flags |= 0x1000;
        (marked - 1)->flag_word |= 0x0080;
      }
    }
    // Ply limit.
    const int n = ply_limit_plies(line_null_count, threat_extension_count,
                                  static_cast<int16_t>(node->depth_word));
    if (!leaf && (ply + n >= 42 || ply >= 42)) leaf = true;
    if (!leaf && line_null_count > 0 && ((ply ^ line_null_ply) & 1) && score <= *opponent_bound)
      leaf = true;

    // Budgets.
    uint32_t ca = budget_a, cb = budget_b;
    uint32_t O = 0;
    budget_flag = true;
    const int dw = static_cast<int16_t>(node->depth_word);
    if (!leaf) {
      const uint32_t u = static_cast<uint32_t>(*moves_tried);
      if (dw < 4) {
        O = budget_multiply((ply & 1) ? budget_b : budget_a, u);
        ca = cb = O;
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
        if (mover_static <= *alpha && !(*move & kMovePromotion) && !(eval_flags & 0x8B) &&
            !(node->flags & 0x8B)) {
          const uint32_t L = line_null_count > 0 ? node_budget_2 : node_budget_1;
          if (O > L) {
            budget_flag = false;
            if (deep_budget_leaf(dw, O, L)) leaf = true;
          }
        }
        if (dw == 4) O = ca = cb = 1;
        if (dw != 4) {
          if (ply & 1) ca = O;
          else cb = O;
        }
      }
    }

    // The decision handler.
    int verdict = 3;
    if (!leaf) {
      handler_offset = line_handler_offset(line_null_count, line_null_ply, threat_extension_count,
                                           static_cast<int16_t>(node->depth_word));
      const int index = std::min(ply + handler_offset, kPlyRecordCount - kPlyRecordsBefore - 1);
      PlyRecord* h = search_root_ply + index;
      const uint16_t a = static_cast<uint16_t>(
          (score + static_cast<uint16_t>(eval_state.king_safety_margin)) & ~1);
      verdict = h->handler ? h->handler(node, a, move) : 1;
      switch (verdict) {
        case 1: child->flag_word |= 0x0400; break;
        case 2: child->flag_word |= 0x0004; break;
        case 3: leaf = true; break;
        case 4: child->flag_word |= 0x0014; break;
        case 5: child->flag_word |= 0x0024; break;
        case 6: child->flag_word |= 0x0034; break;
        case 7: child->flag_word |= 0x0044; break;
        case 8: child->flag_word |= 0x0214; break;
        case 9: child->flag_word |= 0x0224; break;
        case 10:
          if (researches > 0) leaf = true;
          else child->flag_word |= 0x0104;
          break;
        default: internal_error("strange prune result");
      }
    }
    // The transposition table.
    if (!leaf) {
      int hv = kHashVerdictNone;
      uint16_t hs = 0;
      Move hm = 0;
      node->threat_extensions = static_cast<uint32_t>(threat_extension_count);
      probe_hash(node, &hv, &hs, &hm);
      if (hv == kHashVerdictCutoff) {
        if (search_dump && dump_wanted()) dump_search_line('H', child, *alpha, hs, *opponent_bound, ply, 0);
        leaf = true;
        leaf_score = hs;
        child->flag_word &= static_cast<uint16_t>(~0x0400);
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
    if (is_null) {
      line_null_ply = ply;
      line_null_count += 2;
      child->flag_word |= static_cast<uint16_t>(category);
    }
    const bool far_below =
        (node->flag_word & 0x0002) &&
        static_cast<int>(*alpha) < static_cast<int>(mover_static) - kFarBelow;
    bool child_mate = false;
    clear_pv_ply(ply + 1);  // the child's line is written afresh
    const uint16_t v = search_node(*opponent_bound, *alpha, ply + 1, child, category,
                                   !is_null, eval_state.pending_count, ca, cb, &child_mate);
    result = score_negate(v);
    if (search_dump && dump_wanted()) dump_search_line('.', child, *alpha, result, *opponent_bound, ply, O);
    if (far_below && !search_abort && result <= *alpha) node->flag_word |= 0x1000;
    child_searched = true;
    child_best = v;
    line_null_count = saved_null_count;
    line_null_ply = saved_null_ply;
    threat_extension_count = saved_extensions;
    line_mate_threats = saved_mate_threats;
    line_threat_depth = saved_threat_depth;
    current_ply = saved_current_ply;
    release_hash_entry(node);
    if (!search_abort && child_mate && (child->flags & 0x01) && child->threat_words[0] &&
        researches < kMaxMateThreatResearches) {
      // A threat extension: the move is searched again with the threat's cell handed down,
      // the extension and mate-threat counts of the line raised until the move is done.
      ++researches;
      child->research_word = child->threat_words[0];
      threat_extension_count = saved_extensions + 1;
      line_mate_threats = saved_mate_threats + 1;
      ++search_counters[kSearchCounterThreatExtensions];
      continue;
    }
    break;
  }

  take_back();
  node->threat_margin = saved_margin;
  if (search_abort) return 2;

  if (is_null) {
    if (result < beta) {
      store_hash(node, kHashUpperBound, score_negate(result));
      return 1;
    }
    *alpha = result;
    *best = result;
    node->alpha = result;
    store_hash(node, kHashLowerBound, score_negate(result));
    return 3;
  }

  // Record keeping.
  const uint16_t child_score = child_searched ? child_best : child->static_score;
  if (node->best_child_score == 1 || child_score > node->best_child_score) {
    node->second_best_child_score = node->best_child_score;
    node->best_child_score = child_score;
  }
  if (result < 0x2800) node->flag_word |= 0x1000;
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
  if (ply == 0 && search_interfaces.root_score) {
    int flag = 0;
    if (previous_iteration_score != 1) {
      if (result + 256 < previous_iteration_score) flag = 1;
      else if (result > previous_iteration_score + 76) flag = 3;
    }
    search_interfaces.root_score(result, flag);
  }

  if (result > *alpha) {
    const uint16_t old_alpha = *alpha;
    *alpha = result;
    node->alpha = result;
    node->flag_word &= static_cast<uint16_t>(~0x1000);
    if (line_null_count == 0 && !(node->flag_word & 0x01) && !(*move & kMoveCapture)) {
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
    if (beta <= *alpha || (beta < 0x2800 && ply > 1)) {
      store_hash(node, kHashLowerBound, score_negate(result));
      if (ply == 0) {
        set_pv_from_row(pv_current_row);
        trace_principal_line(node);
        report_iteration(result, 1);
        if (!root_research && beta != 0xFFFF) {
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
      node->flag_word &= static_cast<uint16_t>(~0x0002);
      return 3;
    }
    store_hash(node, kHashExact, score_negate(result));
    if (ply == 0) {
      set_pv_from_row(pv_current_row);
      trace_principal_line(node);
      report_iteration(result, 0);
      if (*opponent_bound == 1 && score_negate(*alpha) > kAspiration)
        *opponent_bound = static_cast<uint16_t>((score_negate(*alpha) - kAspiration) & ~1);
      node->opponent_bound = *opponent_bound;
    }
    node->flag_word &= static_cast<uint16_t>(~0x0002);
  } else {
    node->flag_word |= 0x2000;
    store_hash(node, kHashUpperBound, score_negate(result));
    if (ply == 0 && (node->flag_word & 0x0002) && !root_research && root_best_move == nullptr) {
      // The first root move failed low with no best move yet: again with the window open.
      node->flag_word &= static_cast<uint16_t>(~0x0002);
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
    node->flag_word &= static_cast<uint16_t>(~0x0002);
  }
  if (mate_flag || (result > 0xE000 && static_cast<int16_t>(node->depth_word) < 9)) return 3;
  return 0;
}

// ---------------------------------------------------------------- iterative deepening
namespace {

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
    const int edge = max_search_ply - 6;
    for (int ply = 0; root + ply < ply_base + kPlyRecordCount; ++ply)
      (ply > edge ? beyond : before) += root[ply].node_counter;
    explosion_flag = explosion_after(before, beyond, explosion_flag);
  }
}

}  // namespace

Move* think(PlyRecord* root) {
  if (search_interfaces.display_notify) search_interfaces.display_notify(kNotifyNewSearch, 0, "");
  if (search_interfaces.view_new_search) search_interfaces.view_new_search();
  start_search_tables(pondering);
  search_abort = kAbortNone;
  search_root_ply = root;
  const bool ponder_search = pondering;
  const uint32_t start_ticks = search_interfaces.ticks ? search_interfaces.ticks() : 0;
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
  if (learned_sum < 0 && search_interfaces.request_more_time) search_interfaces.request_more_time();
  ratio_counters[0] = ratio_counters[1] = 32;
  ratios_computed = false;
  iteration_depth = 1;
  completed_iteration = 0;
  previous_iteration_score = 1;
  uint16_t u = 1;
  bool extra_time_granted = false;
  bool new_best_last = false;

  for (;;) {
    root->best_move = root_best_move ? *root_best_move : 0;
    order_root_moves(list);
    root_best_count = 0;
    root_best_move = nullptr;
    root->threat_margin = 0;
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
    for (int i = 0; i <= 3; ++i) (root - i)->flag_word |= 0x0002;
    const uint32_t sw = search_switches();
    budget_factor = (sw & kSwUnlimitedBudget) ? (kBuild.release ? 64u : 10000u)
                    : (sw & kSwMateThreats)   ? 16u
                    : (sw & kSwNullMove)      ? 8u
                                              : 4u;
    root_best_changed = 0;
    const uint32_t nodes_at_start = node_count;
    u = search_node(alpha, opp, 0, root, 0, false, 0, 1, 1, nullptr);
    new_best_last = root_best_changed != 0;
    update_search_statistics(root, nodes_at_start);
    for (Move* m = list; *m; ++m) *m &= ~static_cast<Move>(kMoveMarked);
    if (search_abort) {
      if (!root_best_move) root_best_move = list;
      break;
    }
    completed_iteration = iteration_depth;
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
      alpha = u <= kAspiration ? 1 : static_cast<uint16_t>((u - kAspiration) & ~1);
      const uint16_t nu = score_negate(u);
      opp = nu <= kAspiration ? 1 : static_cast<uint16_t>((nu - kAspiration) & ~1);
      if (search_interfaces.time_up_after_iteration &&
          search_interfaces.time_up_after_iteration()) {
        const bool fell = score_fell(previous_iteration_score, u);
        if (!fell || extra_time_granted || !search_interfaces.grant_extra_time) {
          previous_iteration_score = u;
          break;
        }
        extra_time_granted = true;
        if (search_interfaces.grant_extra_time()) {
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
      (search_interfaces.ticks ? search_interfaces.ticks() : 0) - start_ticks;
  char text[96];
  std::snprintf(text, sizeof text, "%ld nodes in %d.%02d secs (%d) ", static_cast<long>(node_count),
                static_cast<int>(ticks / 18), static_cast<int>(ticks % 18 * 100 / 18),
                ticks ? static_cast<int>(node_count * 18ull / ticks) : -1);
  if (search_interfaces.display_notify)
    search_interfaces.display_notify(kNotifyEndOfSearch, 0, text);
  best_move_node_percent =
      node_count ? static_cast<uint16_t>(uint64_t{best_move_nodes} * 100 / node_count) : 0;
  if (!root_best_move) root_best_move = list;
  // A ponder search that never became the real one (the opponent played another move)
  // searched a position that did not arise: nothing of it is recorded.
  if (ponder_search && !engine_interruptible) return root_best_move;
  uint16_t final_score = u;
  if (u == 1 || u == 0xFFFF || search_abort > kAbortStop ||
      (search_abort == kAbortStop && !new_best_last && (previous_iteration_score & 1)))
    final_score = previous_iteration_score;
  else
    final_score = static_cast<uint16_t>(u & ~1);
  last_search_score = final_score;
  const int n = key_history_ply();
  if (n >= 0 && n < kScoreHistorySize) {
    score_history[n] = ScoreHistoryEntry{static_cast<int16_t>(final_score - 0x8000), *root_best_move};
    if (n >= last_search_scores.ply) {
      last_search_scores.ply = n;
      last_search_scores.score = final_score;
      last_search_scores.parity_score[n & 1] = final_score;
      ++last_search_scores.parity_count[n & 1];
    }
  }
  engine_interruptible = false;
  return root_best_move;
}
