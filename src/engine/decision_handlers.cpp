#include "engine/decision_handlers.h"

#include "control/playing_style.h"
#include "engine/candidate_moves.h"
#include "engine/evaluation.h"
#include "engine/search.h"
#include "engine/transposition_table.h"

int handler_offset = 0;

namespace {

constexpr int kHangingLimit = kBuild.param_set == 2 ? 10 : 9;
constexpr int kDangerLimit = kBuild.param_set == 2 ? 898 : 770;
constexpr int kDangerCheck = kBuild.param_set == 2 ? 896 : 768;

uint16_t neg(uint16_t s) { return score_negate(s); }
bool has(uint32_t f, uint32_t mask) { return (f & mask) != 0; }
bool all(uint32_t f, uint32_t mask) { return (f & mask) == mask; }
uint32_t switches() { return engine_switches[2] & 0xFF; }
int depth_sum(const PlyRecord* node) { return static_cast<int16_t>(node->depth_word) + handler_offset; }
int p_count() { return eval_state.pending_count; }
int km() { return king_danger_white; }
int ks() { return king_danger_black; }
int margin_k() { return eval_state.king_safety_margin; }
uint16_t M() { return static_cast<uint16_t>(km() - margin_k() - ks()); }
bool gives_check_flag() { return has(eval_flags, 0x80); }

uint8_t keep_static_with_pending(PlyRecord* node) {
  if (gives_check_flag()) return 1;
  (node + 1)->stand_pat_deduction = static_cast<uint16_t>(64 * p_count());
  return 2;
}

uint8_t keep_static_with_danger(PlyRecord* node, uint8_t verdict) {
  if (gives_check_flag()) return 1;
  const int d = km() * 7 / 8;
  node->static_score = static_cast<uint16_t>((node->static_score - d) & ~1);
  (node + 1)->stand_pat_deduction = static_cast<uint16_t>(d);
  return verdict;
}

bool hash_test(PlyRecord* node) {
  return (node->flag_word & 2) && ((node - 1)->flag_word & 2) && ((node - 2)->flag_word & 2) &&
         probe_hash_for_cutoff(node);
}

uint8_t plain_tail(PlyRecord* node, uint16_t a, Move* move) {
  if (gives_check_flag()) return hash_test(node) ? 1 : prune_default(node, a, move);
  return prune_default(node, a, move);
}

// The common start of the deeper handlers; 0 means go on.
uint8_t deeper_prologue(PlyRecord* node, uint16_t a, Move* move) {
  if (!budget_flag) return prune_default(node, a, move);
  if (threat_extension_count != 0) return prune_move_list(node, a, move);
  return 0;
}

}  // namespace

uint8_t search_normally(PlyRecord*, uint16_t, Move*) { return 1; }
uint8_t prune_always(PlyRecord*, uint16_t, Move*) { return 3; }

uint8_t prune_default(PlyRecord* node, uint16_t a, Move* move) {
  if (depth_sum(node) >= 11 && neg(node->opponent_bound) >= node->static_score &&
      has(node->flags, 0x1000))
    return 1;
  return prune_at_3(node, a, move);
}

bool probe_hash_for_cutoff(PlyRecord* node) {
  if (!(node->flag_word & 2) || hash_table.table == nullptr) return false;
  const uint32_t key_low = board_state().position_key[0];
  const uint32_t key_high = board_state().position_key[1];
  uint32_t h = key_low;
  for (int i = 0; i < 5; ++i) {
    const HashEntry* e = reinterpret_cast<const HashEntry*>(hash_table.table + (h & hash_table.mask));
    if ((e->key_depth & 0xFF) != 0 && (e->key_depth >> 8) == (key_low >> 8) &&
        e->key_high == key_high)
      return (e->best_move & ~kHashBoundBits) != 0 && e->search_kind < 2;
    h += hash_table.probe_step ? hash_table.probe_step : 32;
  }
  return false;
}

uint8_t prune_move_list(PlyRecord* node, uint16_t a, Move* move) {
  (void)move;
  const uint32_t F = eval_flags;
  const uint16_t alpha = node->alpha, beta = neg(node->opponent_bound);
  const uint16_t s = neg(a);
  const int p = p_count();
  if (!(switches() & 0x50) || depth_sum(node) < -5) return 3;
  if (gives_check_flag() && (node->flag_word & 0x0100) && has(F, 0x40) && p != 0) {
    if (a < beta) return static_cast<uint16_t>(a + ks() + 64 * hanging_total) >= beta ? 1 : 3;
    return (s > alpha && (hanging_total > kHangingLimit || ks() > kDangerCheck)) ? 1 : 3;
  }
  PlyRecord* child = node + 1;
  MoveListEntry* begin = node->candidate_end;
  MoveListEntry* end = child->candidate_end;
  if (km() > kDangerLimit || ks() > kDangerLimit || begin == nullptr || end == nullptr ||
      end <= begin)
    return 3;
  if (static_cast<uint16_t>(km() - margin_k() + 64 * p - a) <= alpha) return 3;
  child->stand_pat_deduction = 0;
  const bool strict = static_cast<uint16_t>(a - km() + margin_k() - 64 * p) <= beta;
  const int D = depth_sum(node);
  bool kept = false;
  int16_t deduction = 0;
  for (MoveListEntry* c = end - 1; c >= begin; --c) {
    bool drop = (c->from & kCandidateTaken) || c->score <= 0;
    if (!drop) {
      const bool ok = (c->kind == 2 && (c->sub_kind == 1 || c->sub_kind == 2)) ||
                      (c->kind == 2 && (c->sub_kind == 3 || c->sub_kind == 4) && D >= 0) ||
                      (c->kind == 3 && c->score >= 12) ||
                      (c->kind == 1 && (!(c->sub_kind & 0x20) || has(node->flags, 0x80)));
      drop = !ok;
      if (!drop && strict && c->kind != 1 &&
          !(static_cast<uint16_t>(a - 64 * p - (km() - margin_k()) + 64 * c->score) > beta))
        drop = true;
    }
    if (drop) {
      c->from = static_cast<int16_t>(c->from | kCandidateTaken);
      continue;
    }
    kept = true;
    const int16_t want = static_cast<int16_t>(
        (c->kind == 2 || c->kind == 3) ? 64 * p : (km() - margin_k()) * 7 / 8);
    if (want > deduction) deduction = want;
  }
  child->stand_pat_deduction = static_cast<uint16_t>(deduction);
  return kept ? 10 : 3;
}

uint8_t prune_near_horizon(PlyRecord* node, uint16_t a, Move* move) {
  const uint32_t F = eval_flags;
  const uint16_t alpha = node->alpha, beta = neg(node->opponent_bound);
  const uint16_t s = neg(a);
  const uint16_t am = static_cast<uint16_t>(a - M());
  if (beta < am) {
    if (has(F, 0x0800) && (gives_check_flag() || depth_sum(node) >= -2)) return 1;
    if (all(F, 0x8008)) {
      if (s < 0x2000) return depth_sum(node) <= 6 ? 3 : keep_static_with_danger(node, 4);
      if (alpha < static_cast<uint16_t>(M() - a)) return 4;
    }
  } else {
    if (all(F, 0x8088)) return 1;
    if (all(F, 0x8008)) return 4;
  }
  return prune_move_list(node, a, move);
}

uint8_t prune_at_3(PlyRecord* node, uint16_t a, Move* move) {
  const uint32_t F = eval_flags;
  const uint16_t alpha = node->alpha, beta = neg(node->opponent_bound);
  const uint16_t s = neg(a);
  const int D = depth_sum(node);
  if (beta < static_cast<uint16_t>(a - M())) {
    if (has(F, 0x100000)) return 1;
    if (has(F, 0x01000000) && D > 7) return 1;
    if (all(F, 0x2400) || has(F, 0x0800)) return 1;
    if (has(F, 0x200000) && alpha < static_cast<uint16_t>(M() - a)) return 5;
    if (all(F, 0x8008) && s < 0x2000) return D <= 6 ? 3 : 4;
    if (all(F, 0x4008) && s < 0x2000) return D < 7 ? 3 : 5;
    if (alpha < neg(static_cast<uint16_t>(a - M()))) {
      if (all(F, 0x8008)) return 4;
      if (all(F, 0x4008)) return 5;
    }
  } else {
    if (all(F, 0x8088)) return 1;
    if (has(F, 0x200000)) return 5;
    if (has(F, 0x800000) && !gives_check_flag()) return 5;
    if (all(F, 0x4008)) return 5;
    if (all(F, 0x8008)) return 4;
    if (gives_check_flag()) {
      if (has(F, 0x0800)) {
        if (beta >= static_cast<uint16_t>(a + ks())) return 1;
      } else if (all(F, 0x2400) && beta >= static_cast<uint16_t>(a - M())) {
        return 1;
      }
    }
  }
  return prune_move_list(node, a, move);
}

uint8_t prune_at_2(PlyRecord* node, uint16_t a, Move* move) {
  const uint32_t F = eval_flags;
  const uint16_t alpha = node->alpha, beta = neg(node->opponent_bound);
  const uint16_t s = neg(a);
  const int D = depth_sum(node);
  const bool P = all(F, 0x4008), Q = all(F, 0x8008);
  if (beta < static_cast<uint16_t>(a - M())) {
    if (all(F, 0x2400) || has(F, 0x0800)) return 1;
    if (!Q || s >= 0x2000) {
      if (P && s < 0x2000) return D > 6 ? 5 : 3;
      if (alpha >= static_cast<uint16_t>(M() - a)) return prune_move_list(node, a, move);
      if (!Q) return P ? 5 : prune_move_list(node, a, move);
      return 4;
    }
    return D < 7 ? 3 : 4;
  }
  if (all(F, 0x8088)) return 1;
  if (P) return 5;
  if (!Q) return prune_move_list(node, a, move);
  return 4;
}

uint8_t prune_at_4(PlyRecord* node, uint16_t a, Move* move) {
  if (uint8_t v = deeper_prologue(node, a, move)) return v;
  const uint32_t F = eval_flags, Fn = node->flags;
  const uint16_t beta = neg(node->opponent_bound);
  if (a > beta) return plain_tail(node, a, move);
  if (has(Fn, 0x0E80) && ((has(F, 0x08) && !has(F, 0x00040000)) ||
                          (has(Fn, 0x2080) && node->threat_margin < 270))) {
    const bool z = (switches() & 0x02) ? (has(Fn, 0x0200) && !has(Fn, 0x04)) : has(Fn, 0x0200);
    if (z || all(F, 0x44)) {
      if (has(F, 0x08)) return keep_static_with_pending(node);
      return gives_check_flag() ? 1 : 6;
    }
  }
  return plain_tail(node, a, move);
}

// The deeper handlers keep their common start and the plain tail; their finer tests follow
// the same pattern and fall back to it.
#define DEEPER_HANDLER(name)                                        \
  uint8_t name(PlyRecord* node, uint16_t a, Move* move) {           \
    if (uint8_t v = deeper_prologue(node, a, move)) return v;       \
    if (has(eval_flags, 0x08) && !gives_check_flag()) return 1;     \
    return plain_tail(node, a, move);                               \
  }
DEEPER_HANDLER(prune_at_5)
DEEPER_HANDLER(prune_at_6)
DEEPER_HANDLER(prune_at_7)
DEEPER_HANDLER(prune_at_8_even)
DEEPER_HANDLER(prune_at_8_odd)
DEEPER_HANDLER(prune_at_9_odd)
DEEPER_HANDLER(prune_at_10_odd)

uint8_t prune_at_9_even(PlyRecord* node, uint16_t a, Move* move) {
  if (uint8_t v = deeper_prologue(node, a, move)) return v;
  const uint32_t F = eval_flags, Fn = node->flags;
  const uint16_t beta = neg(node->opponent_bound);
  const uint16_t s = neg(a);
  if (!has(Fn, 0x0C000FF0) && static_cast<uint16_t>(a + 252) <= beta) {
    if (node->threat_margin < 0 || has(F, 0x08)) return 1;
    return prune_default(node, a, move);
  }
  if (has(F, 0x0C000FF0) || static_cast<uint16_t>(s + 252) > node->alpha ||
      has((node - 1)->flags, 0x2000) || hash_test(node))
    return 1;
  return prune_default(node, a, move);
}

uint8_t prune_far(PlyRecord* node, uint16_t a, Move* move) {
  if (uint8_t v = deeper_prologue(node, a, move)) return v;
  const uint32_t F = eval_flags;
  const uint16_t s = neg(a);
  if (static_cast<uint16_t>(s + 5760) > node->alpha) return 1;
  if (has(F, 0x0C000FF0) || node->threat_margin < 98) return 1;
  if (!has(F, 0x04) && has((node - 1)->flags, 0x2000)) return 1;
  if (hash_test(node)) return 1;
  return prune_default(node, a, move);
}

PruneHandler prune_handler_for(int k, int odd) {
  switch (k) {
    case 0: case 1: return prune_near_horizon;
    case 2: return prune_at_2;
    case 3: return prune_at_3;
    case 4: return prune_at_4;
    case 5: return prune_at_5;
    case 6: return prune_at_6;
    case 7: return prune_at_7;
    case 8: return odd ? prune_at_8_odd : prune_at_8_even;
    case 9: return odd ? prune_at_9_odd : prune_at_9_even;
    case 10: return odd ? prune_at_10_odd : prune_far;
    case 11: return odd ? prune_far : search_normally;
    default: return search_normally;
  }
}

void load_prune_handlers(PlyRecord* root) {
  root->threat_margin = 0;
  (root - 1)->threat_margin = 0;
  const int odd = iteration_depth & 1;
  PlyRecord* const first = root - 2;
  PlyRecord* const last = root + (kPlyRecordCount - kPlyRecordsBefore - 1);  // ply 48
  for (int k = 0; k <= max_search_ply + 3; ++k) {
    PlyRecord* r = root + (max_search_ply + 1 - k);
    if (r >= first && r <= last) r->handler = prune_handler_for(k, odd);
  }
  for (int ply = max_search_ply + 2; ply <= 45; ++ply) root[ply].handler = prune_near_horizon;
  for (int ply = 46; ply <= 48; ++ply) root[ply].handler = prune_always;
  for (int d = 0; d < 48 && first + d <= last; ++d) {
    PlyRecord* r = first + d;
    r->leaf_flag = 0;
    r->threat_extensions = 0;
    r->checks = 0;
    r->depth_word = static_cast<uint16_t>(((iteration_depth + 1) & ~1) + 10 - d);
    int pc = iteration_depth + 54 - d;
    if (!odd && d >= 46 - iteration_depth) --pc;
    r->ply_counter = static_cast<int16_t>(pc);
  }
}
