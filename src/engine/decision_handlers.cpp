/*
 * Decides, for a node near or at the search horizon, what the search does with the move just
 * evaluated, as a small verdict code. Handlers are picked per remaining depth from two tables, one
 * for even and one for odd iteration depths, which load_prune_handlers writes into the ply records
 * before an iteration. Each handler reads the global evaluation flags, the two king-danger values,
 * the flags of this and the two earlier records, the threat margin and the score `a`, then either
 * answers or tail-calls a shared routine. Most paths end in prune_default, prune_at_3 and
 * prune_move_list, whose candidate walk marks dropped candidates. The keep_static routines also
 * set the child record's stand-pat deduction.
 */
#include "engine/decision_handlers.h"

#include <cstdint>

#include "engine/candidate_moves.h"
#include "engine/evaluation.h"
#include "engine/score.h"
#include "engine/search.h"
#include "engine/style_words.h"
#include "engine/transposition_table.h"

// Added by depth_sum to every node's depth word, so it moves all the depth thresholds at once: the
// 11 of prune_default, the -5 of prune_move_list and the 6 and 7 of the near-horizon handlers.
int handler_offset = 0;

namespace {

// Score constants of the two parameter sets (a pawn is 768 or 896).
constexpr bool kSecondSet = kBuild.param_set == 2;
// A count compared with hanging_total in prune_move_list, not a score, so it is not scaled like
// the others.
constexpr int kHangingLimit = kSecondSet ? 10 : 9;
// Each score of the second set is the first set's value times 7/6 (896/768), rounded down: 770
// becomes 898, 108 becomes 126 and 5760 becomes 6720.
constexpr int kDangerLimit = kSecondSet ? 898 : 770;
constexpr int kDangerCheck = kSecondSet ? 896 : 768;
constexpr int kNear = kSecondSet ? 126 : 108;
constexpr int kFar = kSecondSet ? 294 : 252;
constexpr int kLeadMargin = kSecondSet ? 336 : 288;
constexpr int kGainMargin = kSecondSet ? 840 : 720;
constexpr int kDeepMargin7 = kSecondSet ? 4032 : 3456;
constexpr int kDeepMargin10 = kSecondSet ? 2912 : 2496;
constexpr int kDeepMargin10b = kSecondSet ? 6496 : 5568;
constexpr int kFarMargin = kSecondSet ? 6720 : 5760;
// Scores below this are lost for the side that made the move (both sets).
constexpr uint16_t kLostScore = 0x2000;

// The words a handler reads. Score sums wrap at 16 bits and compare unsigned; the threat margin
// compares signed.
bool has(uint32_t f, uint32_t mask) { return (f & mask) != 0; }
// all needs every bit of the mask and has needs any one: all(F, 0x8008) holds only with both
// 0x8000 and 0x08 set.
bool all(uint32_t f, uint32_t mask) { return (f & mask) == mask; }
// Only the low byte of the third switch word is tested; the kSw constants are masks within it.
uint32_t switches() { return engine_switches[2] & 0xFF; }
// The depth word is read as signed 16 bits, so a stored 0xFFFE counts as -2 before the offset is
// added.
int depth_sum(const PlyRecord* node) { return static_cast<int16_t>(node->depth_word) + handler_offset; }
// Beta is the negated opponent bound, in the same unsigned 16-bit scale as `a` and alpha.
uint16_t beta_of(const PlyRecord* node) { return score_negate(node->opponent_bound); }
uint32_t fn(const PlyRecord* node) { return node->flags; }
// fp and fg read the one and two earlier records, so even a root node needs two records before it;
// load_prune_handlers resets from root - 2.
uint32_t fp(const PlyRecord* node) { return (node - 1)->flags; }
uint32_t fg(const PlyRecord* node) { return (node - 2)->flags; }
// Margins derived from it are computed in int: subtracting from a margin near -32768 must not
// wrap it to a large positive value.
int margin_t(const PlyRecord* node) { return node->threat_margin; }
// Each pending item costs 64 in the deductions of keep_static_with_pending, keep_lead and the
// candidate walk.
int p_count() { return eval_state.pending_count; }
int km() { return king_danger_white; }
int ks() { return king_danger_black; }
int margin_k() { return eval_state.king_safety_margin; }
// Truncated to 16 bits, so a negative difference wraps to a large value. With danger 300, margin
// 100 and 50 for the other king, M is 150, and the near-horizon handlers compare beta with a -
// 150.
uint16_t M() { return static_cast<uint16_t>(km() - margin_k() - ks()); }
// G = 64 x (the largest passed-pawn threat) - the node score.
uint16_t G() { return static_cast<uint16_t>(64 * eval_state.pending_second - eval_state.node_score); }
// Bit 0x80 of the evaluation flags marks a check.
bool check() { return has(eval_flags, 0x80); }
// Only the bits in 0x0F70 of the destination are kept, so two moves match whenever their
// destinations agree in those bits.
uint16_t target(Move m) { return static_cast<uint16_t>(move_to(m) & 0x0F70); }
bool same_cell(const PlyRecord* node, const Move* move) {
  return target(*move) == target(node->move);
}
// Holds only when the first threat word of both the next and the previous record, cut to 16 bits,
// equals the move's masked target.
bool threat_cell(const PlyRecord* node, const Move* move) {
  const uint16_t to = target(*move);
  return static_cast<uint16_t>((node + 1)->threat_words[0]) == to &&
         static_cast<uint16_t>((node - 1)->threat_words[0]) == to;
}
// Fn has 0x0200, or, with the given search switch on, 0x0200 without 0x04.
bool class_two(uint32_t Fn, uint32_t sw) {
  // The switch only narrows the class: with it on, a node with both 0x0200 and 0x04 no longer
  // counts.
  return (switches() & sw) ? (has(Fn, 0x0200) && !has(Fn, 0x04)) : has(Fn, 0x0200);
}

// In check it answers 1 and leaves the child's deduction as it was; otherwise the child is charged
// 64 per pending item (3 pending give 192) and the verdict is 2, the only source of that verdict.
uint8_t keep_static_with_pending(PlyRecord* node) {
  if (check()) return 1;
  (node + 1)->stand_pat_deduction = static_cast<uint16_t>(64 * p_count());
  return 2;
}

// Lowers the static score by 7/8 of the first king-danger value, with integer division, and clears
// its lowest bit: with danger 400 the deduction is 350, and a static score of 1001 becomes 650.
uint8_t keep_static_with_danger(PlyRecord* node, uint8_t verdict) {
  if (check()) return 1;
  const int d = km() * 7 / 8;
  node->static_score = static_cast<uint16_t>((node->static_score - d) & ~1);
  (node + 1)->stand_pat_deduction = static_cast<uint16_t>(d);
  return verdict;
}

// hash_test's condition before its probe.
bool first_moves_pending(const PlyRecord* node) {
  // The first-move flag has to be set on this record and on both earlier ones.
  return (node->flag_word & kFwFirstMovePending) &&
         ((node - 1)->flag_word & kFwFirstMovePending) &&
         ((node - 2)->flag_word & kFwFirstMovePending);
}
// The probe tests the node's own flag again, so only the two earlier records add anything here.
bool hash_test(PlyRecord* node) { return first_moves_pending(node) && probe_hash_for_cutoff(node); }

// The probe of hash_test, then prune_default when it finds no cutoff: out of line, so that the
// handlers ending with the test call nothing but in tail position and save no registers.
[[gnu::noinline]] uint8_t probe_or_default(PlyRecord* node, uint16_t a, Move* move) {
  if (probe_hash_for_cutoff(node)) return 1;
  return prune_default(node, a, move);
}
// 1 when hash_test holds, else prune_default's verdict.
uint8_t hash_or_default(PlyRecord* node, uint16_t a, Move* move) {
  // Same result as hash_test followed by prune_default, with the probe moved into
  // probe_or_default.
  if (first_moves_pending(node)) return probe_or_default(node, a, move);
  return prune_default(node, a, move);
}

// Only a check tries the hash probe first; without one the move goes straight to prune_default.
uint8_t plain_tail(PlyRecord* node, uint16_t a, Move* move) {
  return check() ? hash_or_default(node, a, move) : prune_default(node, a, move);
}

// The common start of the deeper handlers; 0 means go on.
uint8_t deeper_prologue(PlyRecord* node, uint16_t a, Move* move) {
  // None of the routes below can answer 0: prune_default ends in prune_at_3 or prune_move_list,
  // whose verdicts are 1, 3, 4, 5 or 10. The caller's zero test therefore tells "go on" apart from
  // every verdict.
  if (!budget_flag) return prune_default(node, a, move);
  if (threat_extension_count != 0) return prune_move_list(node, a, move);
  return 0;
}

// ---------------------------------------------------------------- shared routines
uint8_t prune_at_bound(PlyRecord* node, uint16_t a, Move* move);
// Declared ahead because prune_above_bound, prune_by_margin and prune_by_pawn_threat call them
// before their definitions.
uint8_t prune_threat_margin(PlyRecord* node, uint16_t a, Move* move);
uint8_t prune_follow_up(PlyRecord* node, uint16_t a, Move* move);

// The static score stands with the pending deduction unless the move leads by a margin.
uint8_t keep_lead(PlyRecord* node, uint16_t a) {
  // Verdict 1 when `a`, less 64 per pending item, plus kLeadMargin still exceeds beta. With 2
  // pending in the first set, `a` may lie up to 160 below beta and still lead.
  if (score_add(a, -64 * p_count() + kLeadMargin) > beta_of(node)) return 1;
  return keep_static_with_pending(node);
}

// Reached from prune_at_4 (variant 5), prune_at_6 (7) and prune_at_8_odd (9) when `a` is above
// beta, or equal for variant 9. It splits on whether the negated score s beats this node's alpha.
uint8_t prune_above_bound(PlyRecord* node, uint16_t a, Move* move, int variant) {
  const uint32_t F = eval_flags, Fn = fn(node);
  const uint16_t alpha = node->alpha, s = score_negate(a);
  const int T = margin_t(node);
  if (s > alpha) {
    // Variant 9 skips the flag analysis and goes straight to the lead test.
    if (variant == 9) return keep_lead(node, a);
    // Above alpha (variants 5 and 7).
    bool lead;
    // When the node's flags meet 0x0E80, a threat margin of 275 or more, with 0x08 absent or
    // 0x00040000 present, rules the lead out; otherwise any one of three flag tests grants it.
    if (has(Fn, 0x0E80)) {
      if (T >= 275 && (!has(F, 0x08) || has(F, 0x00040000))) lead = false;
      else
        lead = has(Fn, 0x08000E60) || class_two(Fn, kSwSearch01) || all(F, 0x44);
    } else {
      lead = has(F, 0x40) && T <= 0 && has(fg(node), 0x0E80) &&
             (has(Fn, 0x0C000FB0) || has(fp(node), 0x0C000FB0));
    }
    if (lead) return keep_lead(node, a);
    // In check, a failed lead gives verdict 1 before the remaining flag tests run.
    if (check()) return 1;
    if (has(F, 0x0200) && has(F, 0x0C000130)) return keep_lead(node, a);
    if (variant == 7 && has(F, 0x2000)) return keep_lead(node, a);
    return hash_or_default(node, a, move);
  }
  // Marks in the node's own flags that s did not beat alpha, unless a static cutoff is recorded.
  // prune_follow_up and prune_at_5 later read this bit through fn.
  if (!(node->flag_word & kFwStaticCutoff)) node->flags |= 0x00010000;
  if (check()) return 1;
  // Variant 9 needs 0x0200 together with one of 0x0C000130; the others accept it with 0x10 or
  // 0x20.
  if (has(F, 0x0200) && has(F, variant == 9 ? 0x0C000130 : 0x30)) return keep_lead(node, a);
  if (variant != 5 && has(F, 0x2000)) return keep_lead(node, a);
  if (G() > alpha && has(F, 0x0C000FF5)) {
    // Without flag 0x04 any such gain keeps the lead; with it, either a wider flag or s within
    // kGainMargin of alpha is needed.
    if (!has(F, 0x04) || has(F, 0x08000FE0) || score_add(s, kGainMargin) > alpha)
      return keep_lead(node, a);
  }
  // Only variant 9 gets verdict 1 from the previous record's 0x2000 combined with a check on
  // either record or a same-cell reply.
  if (variant == 9 &&
      (has(fp(node), 0x80) || has(Fn, 0x80) || (all(Fn, 0x05) && same_cell(node, move))) &&
      has(fp(node), 0x2000))
    return 1;
  return hash_or_default(node, a, move);
}

// Reached by prune_at_5 and prune_at_7 when `a` is not above beta.
uint8_t prune_at_bound(PlyRecord* node, uint16_t a, Move* move) {
  const uint32_t F = eval_flags, Fn = fn(node);
  // A margin down to -276 still counts as enough when 0x08 is absent or 0x00040000 is set.
  if ((!has(F, 0x08) || has(F, 0x00040000)) && margin_t(node) >= -276)
    return plain_tail(node, a, move);
  if (!has(Fn, 0x0E80)) return plain_tail(node, a, move);
  if (has(Fn, 0x80)) return 1;
  // With the search switch off, or flag 0x04 on the node, the static score is kept with the
  // pending deduction; otherwise the verdict is 1.
  if (!(switches() & kSwSearch08) || has(Fn, 0x04)) return keep_static_with_pending(node);
  return 1;
}

// The margin last: the handlers' own arguments stay in their registers for the tail calls.
uint8_t prune_by_pawn_threat(PlyRecord* node, uint16_t a, Move* move, int m) {
  // A margin of 270 or more, a node flag in 0x0F60 or a pawn threat not above alpha skips the
  // follow-up tests.
  if (m >= 270 || has(fn(node), 0x0F60) || G() <= node->alpha) return prune_at_3(node, a, move);
  return prune_follow_up(node, a, move);
}

uint8_t prune_follow_up(PlyRecord* node, uint16_t a, Move* move) {
  const uint32_t F = eval_flags, Fn = fn(node);
  // The two verdict-1 cases need a flag of 0x08000E20 in the evaluation; everything else falls to
  // prune_at_3.
  if (has(F, 0x08000E20)) {
    if (has(Fn, 0x00010000) && margin_t(node) < -180 && has(fp(node), 0x0C000E30) &&
        !has(Fn, 0x40) && (has(Fn, 0x80) || same_cell(node, move)))
      return 1;
    if (has(F, 0x01) && has(F, 0x80) && has(Fn, 0x0C000FF0)) return 1;
  }
  return prune_at_3(node, a, move);
}

// Lowers the threat margin by what the evaluation flags demand, then branches on its sign. A
// margin of 500 with 0x0200, 0x2000 and 0x04000000 becomes 500 - 588 - 98 = -186 and goes to
// prune_threat_margin.
uint8_t prune_by_margin(PlyRecord* node, uint16_t a, Move* move) {
  const uint32_t F = eval_flags;
  int m = margin_t(node);
  if (has(F, 0x0200)) {
    m -= has(F, 0x2000) ? 588 : 294;
    if (has(F, 0x04000000)) m -= 98;
  } else if (check()) {
    m -= has(F, 0x30) ? 588 : 196;
  } else if (has(F, 0x40)) {
    m -= 98;
  } else if (has(F, 0x20)) {
    m -= 196;
  }
  if (m < 0) return prune_threat_margin(node, a, move);
  // With s at or below alpha the reduced margin is handed on, so prune_by_pawn_threat compares the
  // 270 against the reduced value.
  if (score_negate(a) <= node->alpha) return prune_by_pawn_threat(node, a, move, m);
  if (has(F, 0x08)) return 1;
  if (has(fn(node), 0x1000)) return keep_static_with_pending(node);
  // The same 270 threshold as prune_by_pawn_threat picks prune_at_3 over the follow-up tests.
  return m > 270 ? prune_at_3(node, a, move) : prune_follow_up(node, a, move);
}

uint8_t prune_threat_margin(PlyRecord* node, uint16_t a, Move* move) {
  const uint32_t F = eval_flags, Fn = fn(node);
  const uint16_t alpha = node->alpha;
  // A check or a negated score above alpha ends the routine at once with 1.
  if (check() || score_negate(a) > alpha) return 1;
  if (has(F, 0x0E00)) {
    if (has(F, 0x08000120)) return 1;
    // With 0x0E00 set the margin must survive its deductions: a margin of 500 with 0x40, 0x10 and
    // a node flag in 0xC0 drops to 500 - 392 - 196 - 196 = -284, giving verdict 1.
    int d = margin_t(node);
    if (has(F, 0x40)) d -= 392;
    if (has(F, 0x04000010)) d -= 196;
    if (has(Fn, 0xC0)) d -= 196;
    if (d <= 0) return 1;
  } else if (G() <= alpha) {
    if (all(Fn, 0x45) && same_cell(node, move)) return 1;
  } else if (has(F, 0x0C000070)) {
    if (has(F, 0x04)) {
      if (has(Fn, 0x80) || has(F, 0x40)) return 1;
    } else if (has(F, 0x08000D20)) {
      return 1;
    } else if (has(F, 0x04000010)) {
      if (has(Fn, 0x0C000FB0) || has(fp(node), 0x08000FA0) || same_cell(node, move)) return 1;
    } else if (same_cell(node, move)) {
      return 1;
    }
  }
  // Whatever branch ran, the previous record's 0x2000 still gives 1 before the hash probe.
  if (has(fp(node), 0x2000)) return 1;
  return hash_or_default(node, a, move);
}

uint8_t prune_far_below_alpha(PlyRecord* node, uint16_t a, Move* move) {
  const uint32_t F = eval_flags;
  if (check()) return 1;
  // s plus kNear (with flag 0x04) or plus kFar has to stay at or below alpha for prune_default to
  // be chosen.
  const uint16_t t = score_add(score_negate(a), has(F, 0x04) ? kNear : kFar);
  // hash_test runs only when the first two conditions hold; a hit then keeps the static score
  // instead.
  if (t <= node->alpha && !has(F, 0x0C000FF0) && !hash_test(node))
    return prune_default(node, a, move);
  return keep_static_with_pending(node);
}

uint8_t prune_threat_cell(PlyRecord* node, uint16_t a, Move* move) {
  // The previous record needs one of 0x08000FE0 and the move must hit the threat cell of both
  // neighbours.
  if (has(fp(node), 0x08000FE0) && threat_cell(node, move))
    return prune_far_below_alpha(node, a, move);
  if (margin_t(node) <= 0 && hash_test(node)) return 1;
  return keep_static_with_pending(node);
}

}  // namespace

// ---------------------------------------------------------------- building blocks
uint8_t search_normally(PlyRecord*, uint16_t, Move*) { return 1; }
// Loaded into plies 46 to 48 by load_prune_handlers.
uint8_t prune_always(PlyRecord*, uint16_t, Move*) { return 3; }

uint8_t prune_default(PlyRecord* node, uint16_t a, Move* move) {
  // Needs a depth sum of at least 11, beta at or above the node's static score and node flag
  // 0x1000; anything else goes to prune_at_3.
  if (depth_sum(node) >= 11 && beta_of(node) >= node->static_score && has(fn(node), 0x1000))
    return 1;
  return prune_at_3(node, a, move);
}

bool probe_hash_for_cutoff(PlyRecord* node) {
  // Without the node's first-move flag or an allocated table the probe finds nothing.
  if (!(node->flag_word & kFwFirstMovePending) || hash_table.table == nullptr) return false;
  const uint32_t key_low = board_state().position_key[0];
  const uint32_t key_high = board_state().position_key[1];
  // The first entry of five buckets along the probe step (one bucket when the step is 0).
  uint32_t h = key_low;
  for (int i = 0; i < 5; ++i, h += hash_table.probe_step) {
    const HashEntry* e = reinterpret_cast<const HashEntry*>(hash_table.table + (h & hash_table.mask));
    // An entry whose low byte is 0 counts as empty and the next bucket is tried.
    if ((e->key_depth & 0xFF) == 0) continue;
    // The first entry matching the upper 24 bits of the low key and the whole high key decides. It
    // holds only with a stored best move other than the bound bits and a search kind below 2; a
    // match that fails ends the probe with false.
    if ((e->key_depth >> 8) == (key_low >> 8) && e->key_high == key_high)
      return (e->best_move & ~kHashBoundBits) != 0 && e->search_kind < 2;
  }
  return false;
}

namespace {

// The candidate walk of prune_move_list: out of line, so that its usual early verdicts need no
// registers saved.
[[gnu::noinline]] uint8_t prune_candidates(PlyRecord* node, uint16_t a, int p, int D, int danger) {
  // Walks the child's candidates from the last down to node->candidate_end, the start of the
  // child's list. Every dropped one is marked taken. The answer is 10 when any survives, else 3.
  const uint16_t beta = beta_of(node);
  PlyRecord* child = node + 1;
  MoveListEntry* begin = node->candidate_end;
  MoveListEntry* end = child->candidate_end;
  child->stand_pat_deduction = 0;
  // In strict mode a non-check candidate survives only if its own score times 64 lifts the reduced
  // `a` above beta. With `a` 1000, danger 200, 2 pending and beta 700, the reduced 672 is at or
  // below beta, and a score of 1 gives 736 > 700.
  const bool strict = score_add(a, -danger - 64 * p) <= beta;
  bool kept = false;
  int16_t deduction = 0;
  for (MoveListEntry* c = end - 1; c >= begin; --c) {
    // Candidates already taken or scored 0 or below are dropped without further tests.
    bool drop = (c->from & kCandidateTaken) || c->score <= 0;
    if (!drop) {
      // Kept kinds: 2 with sub-kind 1 or 2; 2 with 3 or 4 only at depth sum 0 or more; 3 scoring
      // 12 or more; and 1 unless sub-kind bit 0x20 is set while the node flags show no check.
      const bool capture = c->kind == 2 && (c->sub_kind == 1 || c->sub_kind == 2);
      const bool exchange = c->kind == 2 && (c->sub_kind == 3 || c->sub_kind == 4) && D >= 0;
      const bool threat = c->kind == 3 && c->score >= 12;
      const bool check_move = c->kind == 1 && (!(c->sub_kind & 0x20) || has(node->flags, 0x80));
      drop = !(capture || exchange || threat || check_move);
      if (!drop && strict && c->kind != 1 &&
          !(score_add(a, -64 * p - danger + 64 * c->score) > beta))
        drop = true;
    }
    if (drop) {
      c->from = static_cast<int16_t>(c->from | kCandidateTaken);
      continue;
    }
    kept = true;
    // The child's deduction is the largest wanted by a kept candidate: 64 per pending item for
    // kinds 2 and 3, 7/8 of the danger otherwise. With 2 pending and danger 200 that is 128
    // against 175, so 175 wins. With none kept it stays 0.
    const int16_t want = static_cast<int16_t>((c->kind == 2 || c->kind == 3) ? 64 * p : danger * 7 / 8);
    if (want > deduction) deduction = want;
  }
  child->stand_pat_deduction = static_cast<uint16_t>(deduction);
  return kept ? 10 : 3;
}

}  // namespace

uint8_t prune_move_list(PlyRecord* node, uint16_t a, Move*) {
  const uint32_t F = eval_flags;
  const uint16_t alpha = node->alpha, beta = beta_of(node);
  const uint16_t s = score_negate(a);
  const int p = p_count();
  const int D = depth_sum(node);
  // Without the selective or mate-threat switch, or below depth sum -5, nothing is walked and the
  // verdict is 3.
  if (!(switches() & (kSwSelective | kSwMateThreats)) || D < -5) return 3;
  // A checking line with handler class A, flag 0x40 and pending items is decided here from black's
  // danger and the hanging total, without the walk.
  if (check() && (node->flag_word & kFwHandlerClassA) && has(F, 0x40) && p != 0) {
    // Below beta: verdict 1 only if `a`, plus black's danger and 64 per hanging item, reaches
    // beta.
    if (a < beta) return score_add(a, ks() + 64 * hanging_total) >= beta ? 1 : 3;
    return (s > alpha && (hanging_total > kHangingLimit || ks() > kDangerCheck)) ? 1 : 3;
  }
  PlyRecord* child = node + 1;
  MoveListEntry* begin = node->candidate_end;
  MoveListEntry* end = child->candidate_end;
  // An unset end (null) is below any set begin: the address compare takes it.
  if (km() > kDangerLimit || ks() > kDangerLimit || begin == nullptr ||
      reinterpret_cast<std::uintptr_t>(end) <= reinterpret_cast<std::uintptr_t>(begin))
    return 3;
  // The same danger that the candidate walk turns into deductions and strict-mode tests.
  const int danger = km() - margin_k();
  // Computed in 16 bits: with danger 200, 2 pending and `a` 1000 the sum is -672, wrapping to
  // 64864, so it clears most alphas.
  if (static_cast<uint16_t>(danger + 64 * p - a) <= alpha) return 3;
  return prune_candidates(node, a, p, D, danger);
}

// ---------------------------------------------------------------- near the horizon
// A plain class verdict (4 or 5) leaves the child's deduction as the search cleared it; only
// keep_static_with_danger sets one with its verdict.
uint8_t prune_near_horizon(PlyRecord* node, uint16_t a, Move* move) {
  // The first split compares beta with `a - M()` in 16 bits; each side then answers from flags
  // 0x0800, 0x8008 and 0x8088, and everything else goes to prune_move_list.
  const uint32_t F = eval_flags;
  const uint16_t alpha = node->alpha, beta = beta_of(node);
  const uint16_t s = score_negate(a);
  const int D = depth_sum(node);
  if (beta < static_cast<uint16_t>(a - M())) {
    if (has(F, 0x0800) && (check() || D >= -2)) return 1;
    if (all(F, 0x8008)) {
      // Short of a lost score, depth sum 6 or less gives 3; deeper, the static score is kept less
      // the danger deduction and the verdict is 4.
      if (s < kLostScore) return D <= 6 ? 3 : keep_static_with_danger(node, 4);
      if (alpha < static_cast<uint16_t>(M() - a)) return 4;
    }
  } else {
    if (all(F, 0x8088)) return 1;
    if (all(F, 0x8008)) return 4;
  }
  return prune_move_list(node, a, move);
}

uint8_t prune_at_2(PlyRecord* node, uint16_t a, Move* move) {
  const uint32_t F = eval_flags;
  const uint16_t alpha = node->alpha, beta = beta_of(node);
  const uint16_t s = score_negate(a);
  const int D = depth_sum(node);
  // P and Q each need 0x08 as well: P with 0x4000, Q with 0x8000.
  const bool P = all(F, 0x4008), Q = all(F, 0x8008);
  if (beta < static_cast<uint16_t>(a - M())) {
    if (all(F, 0x2400) || has(F, 0x0800)) return 1;
    // Q alone with a score short of lost skips to the depth test at the end of the branch: below 7
    // gives 3, else 4.
    if (!Q || s >= kLostScore) {
      if (P && s < kLostScore) return D > 6 ? 5 : 3;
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

uint8_t prune_at_3(PlyRecord* node, uint16_t a, Move* move) {
  const uint32_t F = eval_flags;
  const uint16_t alpha = node->alpha, beta = beta_of(node);
  const uint16_t s = score_negate(a);
  const int D = depth_sum(node);
  if (beta < static_cast<uint16_t>(a - M())) {
    // None of the flags the tests below need (0x08 is in each all() with 0x8008 or 0x4008).
    if (!has(F, 0x01300808) && !all(F, 0x2400)) return prune_move_list(node, a, move);
    // The tests run in order and the first that holds decides, so 0x100000 wins over every later
    // flag.
    if (has(F, 0x100000)) return 1;
    if (has(F, 0x01000000) && D > 7) return 1;
    if (all(F, 0x2400) || has(F, 0x0800)) return 1;
    if (has(F, 0x200000) && alpha < static_cast<uint16_t>(M() - a)) return 5;
    if (all(F, 0x8008) && s < kLostScore) return D <= 6 ? 3 : 4;
    if (all(F, 0x4008) && s < kLostScore) return D < 7 ? 3 : 5;
    if (alpha < static_cast<uint16_t>(M() - a)) {
      if (all(F, 0x8008)) return 4;
      if (all(F, 0x4008)) return 5;
    }
  } else {
    // None of the flags the tests below need (0x08 is in each all(), 0x80 is the check).
    if (!has(F, 0x00A00088)) return prune_move_list(node, a, move);
    if (all(F, 0x8088)) return 1;
    if (has(F, 0x200000)) return 5;
    if (has(F, 0x800000) && !check()) return 5;
    if (all(F, 0x4008)) return 5;
    if (all(F, 0x8008)) return 4;
    if (check()) {
      if (has(F, 0x0800)) {
        // In check with 0x0800, verdict 1 needs beta at or above `a` plus black's danger.
        if (beta >= score_add(a, ks())) return 1;
      } else if (all(F, 0x2400) && beta >= static_cast<uint16_t>(a - M())) {
        return 1;
      }
    }
  }
  return prune_move_list(node, a, move);
}

// ---------------------------------------------------------------- deeper handlers
uint8_t prune_at_4(PlyRecord* node, uint16_t a, Move* move) {
  if (uint8_t v = deeper_prologue(node, a, move)) return v;
  const uint32_t F = eval_flags, Fn = fn(node);
  // Above beta the lead analysis of prune_above_bound takes over as variant 5.
  if (a > beta_of(node)) return prune_above_bound(node, a, move, 5);
  if (has(Fn, 0x0E80) && ((has(F, 0x08) && !has(F, 0x00040000)) ||
                          (has(Fn, 0x2080) && margin_t(node) < 270))) {
    if (class_two(Fn, kSwSearch02) || all(F, 0x44)) {
      if (has(F, 0x08)) return keep_static_with_pending(node);
      // The only source of verdict 6: reached without check, with 0x08 absent, so through the
      // node's 0x2080 and a margin below 270.
      return check() ? 1 : 6;
    }
  }
  return plain_tail(node, a, move);
}

uint8_t prune_at_5(PlyRecord* node, uint16_t a, Move* move) {
  if (uint8_t v = deeper_prologue(node, a, move)) return v;
  // With the explosion flag set the margin analysis is skipped.
  if (explosion_flag) return prune_default(node, a, move);
  const uint32_t F = eval_flags, Fn = fn(node), Fp = fp(node);
  const uint16_t alpha = node->alpha;
  const int T = margin_t(node);
  if (a <= beta_of(node)) return prune_at_bound(node, a, move);
  int m = T;
  // With 0x0200 and 0x20 a margin of 300 falls to 300 - 392 = -92, so the pawn-threat route is not
  // taken.
  if (has(F, 0x0200)) m -= has(F, 0x20) ? 392 : 196;
  else if (check() ? has(F, 0x30) : has(F, 0x20)) m -= 196;
  if (m >= 0) return prune_by_pawn_threat(node, a, move, m);
  if (has(F, 0x0200) && has(F, 0x01B0)) return 1;
  if (check() && !has(F, 0x04)) return 1;
  // s above alpha gives 1 only with a node flag in 0x08000FE0; else the default.
  if (score_negate(a) > alpha) return has(Fn, 0x08000FE0) ? 1 : prune_default(node, a, move);
  if (G() > alpha && has(F, 0x0C000E30)) {
    if (has(Fn, 0x00010000) && T < -196 && has(Fp, 0x0C000E30) && all(Fp, 0xC0)) return 1;
    if (has(F, 0x01) && has(Fn, 0x0C000FF0) && check()) return 1;
  }
  // As variant 9 of prune_above_bound, but with no s test and no flag 0x05 needed for the
  // same-cell case.
  if ((has(Fp, 0x80) || has(Fn, 0x80) || same_cell(node, move)) && has(Fp, 0x2000)) return 1;
  return hash_or_default(node, a, move);
}

uint8_t prune_at_6(PlyRecord* node, uint16_t a, Move* move) {
  if (uint8_t v = deeper_prologue(node, a, move)) return v;
  const uint32_t F = eval_flags, Fn = fn(node);
  const int T = margin_t(node);
  // Above beta it is prune_above_bound's variant 7; at or below beta the same flag tests decide
  // only between keeping the static score and the plain tail.
  if (a > beta_of(node)) return prune_above_bound(node, a, move, 7);
  if (!has(Fn, 0x0E80)) {
    if (has(F, 0x40) && T <= 0 && has(fg(node), 0x0E80) &&
        (has(Fn, 0x0C000FB0) || has(fp(node), 0x0C000FB0)))
      return keep_static_with_pending(node);
    return plain_tail(node, a, move);
  }
  if (T >= 275 && (!has(F, 0x08) || has(F, 0x00040000))) return plain_tail(node, a, move);
  if (has(Fn, 0x08000E60) || has(F, 0x08) || class_two(Fn, kSwSearch04) || all(F, 0x44))
    return keep_static_with_pending(node);
  return plain_tail(node, a, move);
}

uint8_t prune_at_7(PlyRecord* node, uint16_t a, Move* move) {
  if (uint8_t v = deeper_prologue(node, a, move)) return v;
  const uint32_t F = eval_flags, Fn = fn(node);
  const uint16_t beta = beta_of(node);
  if (a > beta) return prune_by_margin(node, a, move);
  if (has(F, 0x08)) return keep_static_with_pending(node);
  // The margin must not exceed 98 with flag 0x40, or 0 without it, for the deeper tests to run.
  if (margin_t(node) > (has(F, 0x40) ? 98 : 0)) return plain_tail(node, a, move);
  if (!has(Fn, 0x0C000EF4)) return plain_tail(node, a, move);
  // Within kDeepMargin7 of beta the static score is kept only when the node flags meet 0x0E80.
  if (score_add(a, kDeepMargin7) > beta)
    return has(Fn, 0x0E80) ? keep_static_with_pending(node) : plain_tail(node, a, move);
  return prune_at_bound(node, a, move);
}

uint8_t prune_at_8_even(PlyRecord* node, uint16_t a, Move* move) {
  if (uint8_t v = deeper_prologue(node, a, move)) return v;
  const uint32_t F = eval_flags, Fn = fn(node);
  const uint16_t beta = beta_of(node);
  const int T = margin_t(node);
  // Unlike prune_above_bound, this marks the child record, not the node.
  if (score_negate(a) <= node->alpha && !(node->flag_word & kFwStaticCutoff))
    (node + 1)->flags |= 0x00010000;
  // A move more than kNear below beta gets the threat-cell tests; more than kFar below, the margin
  // must also survive its deductions.
  if (score_add(a, kNear) <= beta) {
    if (!has(Fn, 0x0FF0)) return prune_threat_cell(node, a, move);
    if (score_add(a, kFar) <= beta) {
      // A margin of 1000 with 0x0200, a check and 0x20 drops to 1000 - 784 - 784 - 392 = -960, so
      // the move goes to prune_at_9_even when the margin is not positive, else to
      // prune_far_below_alpha.
      int d = T;
      if (has(F, 0x0200)) d -= 784;
      if (check()) d -= 784;
      if (has(F, 0x20)) d -= 392;
      if (has(F, 0x10)) d -= 196;
      if (all(F, 0x44)) d -= 294;
      if (has(Fn, 0x1000)) d -= 196;
      if (d >= 0) return prune_threat_cell(node, a, move);
      return T <= 0 ? prune_at_9_even(node, a, move) : prune_far_below_alpha(node, a, move);
    }
  }
  int d = T;
  if (has(Fn, 0x0E00)) d -= 392;
  // Without flag 0x01, or with `a` more than kLeadMargin above beta, the margin is not consulted.
  if (!has(F, 0x01) || score_add(a, -kLeadMargin) > beta) return prune_at_9_even(node, a, move);
  if (d >= 0) return prune_far_below_alpha(node, a, move);
  return prune_at_9_even(node, a, move);
}

uint8_t prune_at_8_odd(PlyRecord* node, uint16_t a, Move* move) {
  if (uint8_t v = deeper_prologue(node, a, move)) return v;
  const uint32_t F = eval_flags, Fn = fn(node);
  // Unlike prune_at_4 and prune_at_6, a score equal to beta already counts as above it.
  if (a >= beta_of(node)) return prune_above_bound(node, a, move, 9);
  if (has(Fn, 0x0C000FF0)) {
    // The margin gets 98 of slack; a check takes 2352 off, so a margin of 1000 in check ends at
    // -1254 and the static score is kept.
    int d = margin_t(node) + 98;
    if (d < 0) return 1;
    if (check()) {
      d -= 2352;
    } else {
      if (has(F, 0x0200)) d -= 196;
      if (has(F, 0x20)) d -= 98;
      if (all(F, 0x44)) d -= 294;
      if (has(F, 0x08)) d -= 98;
      if (has(Fn, 0x1000)) d -= 196;
    }
    if (d <= 0) return keep_static_with_pending(node);
  }
  return plain_tail(node, a, move);
}

uint8_t prune_at_9_even(PlyRecord* node, uint16_t a, Move* move) {
  // Reached also from prune_at_8_even and prune_at_10_odd; the repeated prologue reads the same
  // global flags and yields 0 again.
  if (uint8_t v = deeper_prologue(node, a, move)) return v;
  const uint32_t F = eval_flags, Fn = fn(node);
  if (!has(Fn, 0x0C000FF0) && score_add(a, kFar) <= beta_of(node)) {
    if (margin_t(node) < 0 || has(F, 0x08)) return 1;
    return prune_default(node, a, move);
  }
  // Any of these flags, s within kFar of alpha, or the previous record's 0x2000 gives 1.
  if (has(F, 0x0C000FF0) || score_add(score_negate(a), kFar) > node->alpha ||
      has(fp(node), 0x2000))
    return 1;
  return hash_or_default(node, a, move);
}

uint8_t prune_at_9_odd(PlyRecord* node, uint16_t a, Move* move) {
  if (uint8_t v = deeper_prologue(node, a, move)) return v;
  const uint32_t F = eval_flags, Fn = fn(node);
  if (a > beta_of(node)) return prune_threat_margin(node, a, move);
  if (has(F, 0x08)) return 1;
  if (!has(Fn, 0x0C000FF4))
    return threat_cell(node, move) ? keep_static_with_pending(node) : plain_tail(node, a, move);
  if (margin_t(node) >= -180 || !has(Fn, 0x0E80)) return plain_tail(node, a, move);
  // Verdict 1 when the node is marked in check or has neither 0x01 nor 0x04; otherwise the static
  // score stays.
  if (has(Fn, 0x80) || !has(Fn, 0x05)) return 1;
  return keep_static_with_pending(node);
}

uint8_t prune_at_10_odd(PlyRecord* node, uint16_t a, Move* move) {
  if (uint8_t v = deeper_prologue(node, a, move)) return v;
  const uint16_t beta = beta_of(node);
  // Within kDeepMargin10 of beta the move is handled as at depth 9 of an even iteration.
  if (score_add(a, kDeepMargin10) > beta) return prune_at_9_even(node, a, move);
  if (has(fn(node), 0x0C000FF0) || margin_t(node) < 0) return 1;
  if (!has(eval_flags, 0x01)) return prune_threat_cell(node, a, move);
  // With flag 0x01 the wider kDeepMargin10b picks between 1 and keeping the static score.
  if (score_add(a, kDeepMargin10b) > beta) return 1;
  return keep_static_with_pending(node);
}

uint8_t prune_far(PlyRecord* node, uint16_t a, Move* move) {
  if (uint8_t v = deeper_prologue(node, a, move)) return v;
  const uint32_t F = eval_flags;
  const uint16_t alpha = node->alpha;
  const bool lost_piece = has(F, 0x04);
  // With flag 0x04 the negated score is tested, otherwise G; either plus kFarMargin must stay at
  // or below alpha to get past this test.
  if (score_add(lost_piece ? score_negate(a) : G(), kFarMargin) > alpha) return 1;
  if (has(F, 0x0C000FF0) || margin_t(node) < 98) return 1;
  if (!lost_piece && has(fp(node), 0x2000)) return 1;
  return hash_or_default(node, a, move);
}

// ---------------------------------------------------------------- the tables
namespace {

using HandlerTable = std::array<PruneHandler, kPruneTableSize>;

// Slots without an entry keep search_normally. Slots 0 to 7 match in both tables; from 8 on they
// differ, so prune_far sits at 10 in the even table and at 11 in the odd one.
constexpr HandlerTable make_table(bool odd) {
  HandlerTable t{};
  for (auto& h : t) h = search_normally;
  t[0] = t[1] = prune_near_horizon;
  t[2] = prune_at_2;
  t[3] = prune_at_3;
  t[4] = prune_at_4;
  t[5] = prune_at_5;
  t[6] = prune_at_6;
  t[7] = prune_at_7;
  t[8] = odd ? prune_at_8_odd : prune_at_8_even;
  t[9] = odd ? prune_at_9_odd : prune_at_9_even;
  t[10] = odd ? prune_at_10_odd : prune_far;
  t[11] = odd ? prune_far : search_normally;
  return t;
}

// Indexed by the remaining depth: for iterations of even and of odd depth.
constexpr HandlerTable kEvenTable = make_table(false);
constexpr HandlerTable kOddTable = make_table(true);

}  // namespace

PruneHandler prune_handler_for(int k, int odd) {
  // Negative depths use slot 0, and depths past the table get search_normally.
  if (k < 0) k = 0;
  if (k >= kPruneTableSize) return search_normally;
  return (odd ? kOddTable : kEvenTable)[k];
}

void load_prune_handlers(PlyRecord* root) {
  // Clears the margin of the root and the record before it, both read by handlers at the start of
  // the line.
  root->threat_margin = 0;
  (root - 1)->threat_margin = 0;
  const int odd = iteration_depth & 1;
  const HandlerTable& table = odd ? kOddTable : kEvenTable;
  PlyRecord* const first = root - 2;
  PlyRecord* const last = root + (kPlyRecordCount - kPlyRecordsBefore - 1);  // ply 48
  // Record root + max_search_ply + 1 - k gets slot k. With max_search_ply 5, root + 6 gets slot 0,
  // the root slot 6 and root - 2 slot 8; records outside first to last are skipped.
  for (int k = 0; k <= max_search_ply + 3 && k < kPruneTableSize; ++k) {
    PlyRecord* r = root + (max_search_ply + 1 - k);
    if (r >= first && r <= last) r->handler = table[k];
  }
  // Plies past max_search_ply + 1 use the near-horizon handler, and 46 to 48 are set last, so they
  // always get prune_always.
  for (int ply = max_search_ply + 2; ply <= 45; ++ply) root[ply].handler = prune_near_horizon;
  for (int ply = 46; ply <= 48; ++ply) root[ply].handler = prune_always;
  // Resets up to 48 records from root - 2, never past last.
  for (int d = 0; d < 48 && first + d <= last; ++d) {
    PlyRecord* r = first + d;
    r->leaf_flag = 0;
    r->threat_extensions = 0;
    r->checks = 0;
    // The iteration depth rounded up to even, plus 10, less the distance from root - 2: iteration
    // 7 gives 18 at root - 2 and 16 at the root.
    r->depth_word = static_cast<uint16_t>(((iteration_depth + 1) & ~1) + 10 - d);
    int pc = iteration_depth + 54 - d;
    // In even iterations the records from d = 46 - iteration_depth on get one less: iteration 6
    // gives 19 rather than 20 at d = 40.
    if (!odd && d >= 46 - iteration_depth) --pc;
    r->ply_counter = static_cast<int16_t>(pc);
  }
}
