// The node search: the child record's threat margin, the ordering phases over the stored moves
// and candidates, then the selective or full-width list and the node's result.
#include "engine/search.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>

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
    // The from and to words side by side: one masked comparison of both cells.
    auto cells = [](const MoveListEntry* e) {
      uint32_t w;
      std::memcpy(&w, &e->from, sizeof w);
      return w & 0x0F700F70u;
    };
    static_assert(offsetof(MoveListEntry, to) == offsetof(MoveListEntry, from) + 2);
    const uint32_t c_cells = cells(c);
    for (MoveListEntry* o = c - 1; o >= begin; --o) {
      if (cells(o) != c_cells || o->score == 0) continue;
      const int16_t cs = c->score, co = c->order;
      c->score = static_cast<int16_t>(c->score + (o->score >> 5) + 1);
      c->order = static_cast<int16_t>(c->order + (o->order >> 5) + 1);
      o->score = static_cast<int16_t>(o->score + (cs >> 5) + 1);
      o->order = static_cast<int16_t>(o->order + (co >> 5) + 1);
    }
  }
}

void mark_searched_moves(Move* list, const Move* saved, int saved_count) {
  if (saved_count <= 0) return;
  // A filter of the saved moves by a hash of their squares: only a move whose bit is set is
  // compared with the saved moves themselves (the promotion piece counts).
  auto bucket = [](Move m) {
    return static_cast<unsigned>((uint64_t{m & kMoveSquaresMask} * 0x9E3779B97F4A7C15ull) >> 58);
  };
  uint64_t filter = 0;
  for (int i = 0; i < saved_count; ++i) filter |= uint64_t{1} << bucket(saved[i]);
  for (Move* m = list; *m; ++m) {
    if (!((filter >> bucket(*m)) & 1)) continue;
    for (int i = 0; i < saved_count; ++i)
      if ((*m & kMoveSquaresPromotionMask) == (saved[i] & kMoveSquaresPromotionMask)) {
        *m |= kMoveMarked;
        break;
      }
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
  // The cheapest attacker by coarse value (a promoted pawn keeps its low number).
  int cheapest = 999;
  for (PieceSet s = enemy; s; s &= static_cast<PieceSet>(s - 1))
    cheapest = std::min<int>(cheapest,
                             board_state().piece_coarse_values[std::countr_zero(s) + 16 * them]);
  const uint16_t victim = cell_piece(to);
  if (victim == 0) return !(cheapest < mover_value || own == 0);
  const int gain = cell_coarse_value(to);
  if (gain >= mover_value) return true;
  return !(cheapest < mover_value - gain || own == 0);
}

// ---------------------------------------------------------------- threat margin
void prepare_child_record(PlyRecord* child) {
  PlyRecord* parent = child - 1;
  if (child->flag_word & kFwStaticCutoff) {
    child->threat_margin = parent->threat_margin;
    return;
  }
  const uint32_t f = child->flags;
  int base = 98;
  if (f & kFlagGivesCheck) {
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
  if (m > 0 && (parent->flags & kFlagGivesCheck)) m = -98;
  child->threat_margin = static_cast<int16_t>(std::clamp(m, -32000, 32000));
}

// ---------------------------------------------------------------- node search
namespace {

// Tries one stored move (hash, killer, threat) in an ordering phase.
int try_stored_move(PlyRecord* node, Move stored, int category, bool* found_legal, uint16_t* best,
                    int ply, uint32_t ba, uint32_t bb, int* tried, Move** list_end) {
  if (stored == 0 || *tried >= kMaxTriedSaved) return 0;
  Move* m = validate_move(list_end, stored & kMoveSquaresPromotionMask, node);
  if (!m) return 0;
  const int r = search_inner_move(best, m, ply, node, category, ba, bb, tried);
  if (r == 0 || r == 3) *found_legal = true;
  if (r == 2) return 2;
  return r == 3 ? 1 : 0;
}



// A candidate with its picking key, in one word: the key above the candidate's byte offset in
// the area, so that one comparison orders by key and, on equal keys, by place. The slots of a
// node's order lie at the offsets of its candidates in the area, so the orders of the nodes of a
// line never overlap.
using OrderSlot = int64_t;
OrderSlot g_order_slots[kCandidateAreaSize];

// The node's candidates that a picking phase admits, in picking order: by falling key, on equal
// keys the later one first, which is the order in which picking the highest key by a rescan
// (a later one winning a tie) takes them. Sorted once; each pick walks on from the last one,
// passing the candidates taken meanwhile. The keys must not change while the order is in use.
class CandidateOrder {
 public:
  template <class Accept, class Key>
  CandidateOrder(MoveListEntry* begin, MoveListEntry* end, Accept accept, Key key)
      : slots_(begin ? g_order_slots + (begin - candidate_area) : nullptr) {
    if (!begin) return;
    uint32_t place = static_cast<uint32_t>(reinterpret_cast<const char*>(begin) -
                                           reinterpret_cast<const char*>(candidate_area));
    for (MoveListEntry* c = begin; c < end; ++c, place += sizeof(MoveListEntry))
      if (!(c->from & kCandidateTaken) && accept(*c))
        slots_[count_++] =
            static_cast<OrderSlot>(static_cast<uint64_t>(int64_t{key(*c)}) << 32 | place);
    // By falling word; the lists are mostly short: an insertion sort for those.
    if (count_ > 16) {
      std::sort(slots_, slots_ + count_, std::greater<OrderSlot>());
      return;
    }
    for (int i = 1; i < count_; ++i) {
      const OrderSlot v = slots_[i];
      int j = i;
      for (; j > 0 && slots_[j - 1] < v; --j) slots_[j] = slots_[j - 1];
      slots_[j] = v;
    }
  }
  // The first candidate not yet taken that `accept` admits, at or after the cursor; null at the
  // end. `restart` begins a new phase at the top.
  template <class Accept>
  MoveListEntry* next(Accept accept, bool restart = false) {
    if (restart) cursor_ = 0;
    for (; cursor_ < count_; ++cursor_) {
      MoveListEntry* c = reinterpret_cast<MoveListEntry*>(reinterpret_cast<char*>(candidate_area) +
                                                          static_cast<uint32_t>(slots_[cursor_]));
      if (!(c->from & kCandidateTaken) && accept(*c)) return c;
    }
    return nullptr;
  }
  // The key of the candidate `next` returned last.
  int key() const { return static_cast<int>(slots_[cursor_] >> 32); }

 private:
  OrderSlot* slots_;
  int count_ = 0;
  int cursor_ = 0;
};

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
  const bool in_check = (node->flags & kFlagGivesCheck) != 0;
  const bool selective = (node->flag_word & kFwSelective) != 0;
  const bool class_a = (node->flag_word & kFwHandlerClassA) != 0;
  const bool class_1_4 = (node->flag_word & kFwSelectiveClasses) != 0;
  // By value: the parameters are not changed here, and the phase needs no pointers to them.
  auto phase = [=](Move stored, int category) {
    return try_stored_move(node, stored, category, found_legal, best, ply, ba, bb, tried, list_end);
  };
  MoveListEntry* begin = (node - 1)->candidate_end;
  MoveListEntry* end = node->candidate_end;
  if (begin == nullptr || end == nullptr || end < begin) begin = end = nullptr;
  int r;
  if (class_a) {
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
  if (class_a || class_1_4 || !in_check)
    if ((r = phase(node->threat_move, 6))) return r;

  if (class_a) {
    // Every candidate by falling second score down to -2000.
    score_candidates(node);
    auto any = [](const MoveListEntry&) { return true; };
    CandidateOrder order(begin, end, any, [](const MoveListEntry& c) { return int{c.order}; });
    for (;;) {
      if (search_abort) return 2;
      MoveListEntry* pick = order.next(any);
      if (!pick || pick->order <= -2000) return 0;
      pick->from = static_cast<int16_t>(pick->from | kCandidateTaken);
      if ((r = phase(candidate_move(*pick), pick->score > 0 ? 3 : 0))) return r;
    }
  }
  if (class_1_4) {
    // The checking candidates, best first; the others than kind 3 are threat moves, searched
    // with the line's threat depth lowered by their value near the horizon.
    CandidateOrder order(begin, end, is_class_candidate, class_candidate_key);
    for (;;) {
      if (search_abort) return 2;
      MoveListEntry* pick = order.next(is_class_candidate);
      if (!pick || order.key() <= -2000) return 0;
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
    auto evasion = [](const MoveListEntry& c) { return c.kind == 5; };
    CandidateOrder order(begin, end, evasion, evasion_key);
    for (;;) {
      if (search_abort) return 2;
      MoveListEntry* pick = order.next(evasion);
      if (!pick || order.key() <= -999) return 0;
      pick->from = static_cast<int16_t>(pick->from | kCandidateTaken);
      if ((r = phase(candidate_move(*pick), 8))) return r;
    }
  }

  score_candidates(node);
  auto not_evasion = [](const MoveListEntry& c) { return c.kind != 5; };
  CandidateOrder order(begin, end, not_evasion, [](const MoveListEntry& c) { return int{c.order}; });
  // The best candidate of any kind but 4.
  if (MoveListEntry* pick =
          order.next([](const MoveListEntry& c) { return c.kind != 4 && c.kind != 5; }, true);
      pick && pick->order > 0) {
    pick->from = static_cast<int16_t>(pick->from | kCandidateTaken);
    const bool capture = pick->kind == 2 && (pick->sub_kind == 1 || pick->sub_kind == 2);
    if ((r = phase(candidate_move(*pick), capture ? 7 : 3))) return r;
  }
  // The captures.
  for (bool first = true;; first = false) {
    if (search_abort) return 2;
    MoveListEntry* pick = order.next(is_capture_candidate, first);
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
  for (bool first = true;; first = false) {
    if (search_abort) return 2;
    MoveListEntry* pick = order.next(not_evasion, first);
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
  if (node->flag_word & kFwSelective) ++search_counters[kCounterSelective];
  else if (node->flag_word & kFwFullWidth) ++search_counters[kCounterFullWidth];
  node->flag_word |= kFwFirstMovePending;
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
    const bool in_check = (node->flags & kFlagGivesCheck) != 0;

    // The node's list starts where the parent's ends. Set before the null move: its child
    // builds its list after this one, and a pointer left from an earlier visit of this ply
    // could lie inside a list still being searched further up.
    Move* start = (node - 1)->next_list;
    *start = 0;
    node->next_list = start + 1;

    // Null move.
    if (node->null_not_allowed) {
      node->null_done = 1;
    } else if (!(node->flag_word & (kFwSelectiveClasses | kFwHandlerClassA)) &&
               static_cast<int16_t>(node->depth_word) > line_null_count + 10 &&
               (search_switches() & kSwNullMove) && null_allowed && has_knight_or_slider() &&
               !in_check && !(node->flag_word & (kFwStaticCutoff | kFwSelective)) &&
               node->static_copy > 0x3000 &&
               static_cast<uint16_t>(node->static_copy - 64 * pending) >=
                   score_negate(opponent_bound)) {
      Move* nl = null_lists[ply];
      const uint16_t king = king_cell(side_to_move());
      nl[0] = make_move_word(king, king);
      nl[1] = 0;
      const int r = search_inner_move(&best, nl, ply, node, 1, budget_a, budget_b, &tried);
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

    if (node->flag_word & kFwSelective) {
      // Selective node: captures and promotions beyond the candidates, then the stand-pat.
      if (!(node->flag_word & (kFwSelectiveClasses | kFwHandlerClassA))) {
        generate_captures(node);
        Move* l = (node - 1)->next_list;
        mark_searched_moves(l, saved, saved_count);
        const LineLimits limits = line_limits(ply, node);
        for (Move* m = l; *m; ++m) {
          // A marked move is passed over (as search_move would).
          if (!(*m & (kMoveCapture | kMovePromotion)) || (*m & kMoveMarked)) continue;
          const int rr =
              search_generated_move(&best, m, ply, node, budget_a, budget_b, &tried, limits);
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
      } else if (node->flag_word & kFwSelectiveClasses) {
        const uint16_t v = static_cast<uint16_t>((s - node->stand_pat_deduction) & ~1);
        result = std::max<uint16_t>(best == 1 ? 0 : best, v);
      } else if (node->flag_word & kFwHandlerClassA) {
        const uint16_t d = node->stand_pat_deduction < 641 ? 0 : node->stand_pat_deduction;
        const uint16_t v = static_cast<uint16_t>((s - d) & ~1);
        result = std::max<uint16_t>(best == 1 ? 0 : best, v);
        if (d && static_cast<uint16_t>(s - d - 385) > best && mate_threat_out &&
            !*mate_threat_out && (search_switches() & kSwMateThreats))
          *mate_threat_out = true;
      } else if (!in_check && only_king_and_pawns() && !(node->flag_word & kFwStaticCutoff)) {
        flip_side_to_move();
        Move* nl = null_lists[ply];
        const uint16_t king = king_cell(side_to_move());
        nl[0] = make_move_word(king, king);
        nl[1] = 0;
        int pass_tried = 0;
        search_inner_move(&best, nl, ply, node, 2, budget_a, budget_b, &pass_tried);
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
  // The root's loop and the inner nodes' loop apart: the inner one tests no ply per move.
  if (ply == 0) {
    int number = 0;
    for (Move* m = list; *m; ++m) {
      ++number;
      root_move_number = number;
      pv_current_row = number - 1 < kPvRows ? number - 1 : -1;
      show_current_root_move(number, node->moves_generated, *m);
      const int r = search_move(&node->alpha, &node->opponent_bound, &best, m, ply, node, 0,
                                budget_a, budget_b, &tried);
      call_optional(search_interfaces.view_move, ply);
      call_optional(search_interfaces.view_root_move_done, number - 1);
      if (r == 0 || r == 3) found_legal = true;
      ++ply_progress[ply].tried;
      if (r == 3 || r == 2 || search_abort) break;
    }
  } else {
    const LineLimits limits = line_limits(ply, node);
    for (Move* m = list; *m; ++m) {
      // A marked move is passed over, as search_move passes it (1), without the call.
      const int r = *m & kMoveMarked ? 1
                                     : search_generated_move(&best, m, ply, node, budget_a,
                                                             budget_b, &tried, limits);
      call_optional(search_interfaces.view_move, ply);
      if (r == 0 || r == 3) found_legal = true;
      ++ply_progress[ply].tried;
      if (r == 3 || r == 2 || search_abort) break;
    }
  }

  poll_input();
  if (ply != 0) flip_side_to_move();
  if (search_abort) return node->alpha;

  if (!found_legal) {
    if (ply == 0) internal_error("no moves at ply 0");
    uint16_t score;
    if (node->flags & kFlagGivesCheck) {
      score = node->mate_score;
      if (ply >= 2 && !((node - 2)->flags & 0x1280)) {
        (node - 2)->threat_margin = static_cast<int16_t>((node - 2)->threat_margin - 294);
        (node - 2)->flags |= kFlagMatedLine;
        if (ply >= 3) (node - 3)->flag_word |= kFwMateThreatBelow;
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
