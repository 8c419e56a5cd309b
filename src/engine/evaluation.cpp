#include "engine/evaluation.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "engine/bishop_term.h"
#include "engine/candidate_moves.h"
#include "engine/castling_term.h"
#include "engine/development_term.h"
#include "engine/eval_weights.h"
#include "engine/evaluation_terms.h"
#include "engine/pawn_structure.h"
#include "engine/piece_placement.h"
#include "engine/tactical_tests.h"
#include "system/compiler_hints.h"

namespace {

constexpr int kCheckDeduction = by_set(8437, 9781);
constexpr int kHangingThreshold = by_set(9, 10);
constexpr int kDrawOffset = by_set(153, 179);
constexpr int kScalingBand = by_set(11550, 13470);
constexpr int kControlUnit = by_set(109);
constexpr int kSimplifyLead = by_set(576, 672);
constexpr int kSimplifyBigLead = by_set(1536, 1792);
constexpr int kSimplifyKingDanger = by_set(384, 448);
constexpr int kSimplifyPassed = by_set(154, 179);
constexpr int kSimplifyConstant = by_set(2304, 2688);
constexpr int kGainThreshold = by_set(385);
constexpr int kGainBonus = by_set(128);
constexpr int kOppositeBishopsCap = by_set(576);
// King activity in queenless endgames: per safe neighbour cell of the king (our choice: the
// text leaves the addition open).
constexpr int kKingActivityUnit = by_set(8);

// std::clamp with one test for the usual case, a value inside the range.
constexpr int clamp_range(int v, int low, int high) {
  if (static_cast<unsigned>(v - low) <= static_cast<unsigned>(high - low)) [[likely]]
    return v;
  return v < low ? low : high;
}
int clamp16(int v) { return clamp_range(v, -32767, 32767); }
bool score_positive(uint16_t s) { return s > kScoreLevel; }

// The running sum (kept from Black's side) from C's side.
template <class C>
int side_view(uint16_t sum) {
  const int v = static_cast<int16_t>(sum);
  return C::us == kWhite ? -v : v;
}

bool gives_check() { return (eval_state.check_word & kFlagGivesCheck) != 0; }
// Neither side marked as unable to win: the two flags read as one word.
bool neither_cannot_win() {
  static_assert(sizeof(eval_state.cannot_win) == sizeof(uint16_t));
  uint16_t both;
  std::memcpy(&both, eval_state.cannot_win, sizeof both);
  return both == 0;
}
uint32_t all_flags() {
  return eval_state.check_word | eval_state.flags2 | eval_state.move_word;
}

// Safe neighbour cells of a king: on the board, not holding an own piece, not attacked.
int king_free_cells(int colour) {
  const uint16_t k = king_cell(colour);
  if (k == 0) return 0;
  static constexpr int kSteps[8] = {0x100, 0x110, 0x10, -0xF0, -0x100, -0x110, -0x10, 0xF0};
  int n = 0;
  for (int step : kSteps) {
    const uint16_t t = cell_add(k, step);
    if (!on_board(t) || holds_colour(t, colour)) continue;
    if (attackers_of(t, 1 - colour) == 0) ++n;
  }
  return n;
}

// The pressure adjustment of a draw reached in the search line.
int draw_pressure() {
  const EvalState& E = eval_state;
  const uint32_t flags = all_flags();
  const bool odd = (current_ply & 1) != 0;
  const bool check = (flags & kFlagGivesCheck) != 0;
  int v;
  if (flags & kFlagMateThreat)
    v = odd ? by_set(1574, 1836) : by_set(499, 582);
  else if (flags & 0x4000)
    v = odd ? by_set(882, 1030) : by_set(345, 403);
  else if (!(flags & 0x08))
    v = by_set(192, 224);
  else
    v = odd ? by_set(537, 626) : by_set(268, 313);
  if (check) v = -v;
  // The side whose pressure counts: the checking mover, else the side to move.
  const int side = check ? E.mover : 1 - E.mover;
  if (queens_of(side) == 0) v /= 2;
  const int pieces = count_bits(minors_and_sliders_of(side));
  if (pieces < 4) v /= 4 - pieces;
  if (!draw_settings.full_adjustment) v /= 4;
  return v;
}

// The evaluation of a move of C; `KingTested` when the caller has found C's king not attacked.
// That caller, the search's driver, takes the score unclamped: its clamp of 0x8000 - s to
// [2, 0xFFFE] gives the same for any s as for s clamped to 16 bits first.
template <class C, bool KingTested = false>
[[gnu::always_inline]] inline int evaluate_side_impl();

// C's king attacked after C's move (the king's cell, a board cell or 0 without a king, read as
// a full-width offset): the move is illegal.
template <class C>
bool mover_king_attacked() {
  return read_u16(board_base() + unsigned{king_cell(C::us)} + attackers_word(C::them)) != 0;
}

}  // namespace

// ---------------------------------------------------------------- scores
uint16_t ordinary_score(int relative) {
  const int e = std::clamp(static_cast<int>(kScoreLevel) + relative, static_cast<int>(kScoreFloor),
                           static_cast<int>(kScoreCeiling));
  return static_cast<uint16_t>(e & ~1);
}

uint16_t draw_score_for_ply(int ply) {
  const int d = draw_settings.draw_value;
  bool odd = (ply & 1) != 0;
  if constexpr (kBuild.release) odd = odd || ply > 30;
  const int v = odd ? kDrawOffset - d : d - kDrawOffset;
  return static_cast<uint16_t>(v | 1);
}

uint16_t special_result_score(uint16_t e, bool line_draw, bool forced_draw) {
  EvalState& E = eval_state;
  // No draw in play and neither side marked as unable to win: the score stands.
  if (!line_draw && !forced_draw && !(e & 1) && !E.cannot_win[0] && !E.cannot_win[1])
    return std::clamp(e, kScoreFloor, kScoreCeiling);
  const uint16_t draw = draw_score_for_ply(current_ply);
  if (line_draw || forced_draw || (e & 1)) {
    int v = draw;
    if (line_draw || forced_draw) v += draw_pressure();
    return static_cast<uint16_t>(v | 1);
  }
  e = std::clamp(e, kScoreFloor, kScoreCeiling);
  uint8_t mover = E.cannot_win[0], other = E.cannot_win[1];
  if (E.node != nullptr && E.node->depth_word <= 12) {
    if (mover == 1) mover = 2;
    if (other == 1) other = 2;
  }
  E.cannot_win[0] = mover;
  E.cannot_win[1] = other;
  auto drawn = [&](bool forced) {
    int v = draw;
    if (draw_settings.scaled_cannot_win) v += (static_cast<int>(e) - kScoreLevel) / 16;
    return static_cast<uint16_t>(forced ? (v | 1) : (v & ~1));
  };
  if (mover && other) return drawn(mover == 2 && other == 2);
  // The mover cannot win: the side to move is not worse than a draw, and the other way round.
  if (mover && e < draw) return drawn(mover == 2);
  if (other && e > draw) return drawn(other == 2);
  return e;
}

ScoreComponents scale_score_components(ScoreComponents c) {
  const int w = eval_weights.king_danger;
  int p, kw, kb, d;
  if (board_state().phase_flags & 0x01) {
    p = c.positional * w / 256;
    kw = c.king_danger_mover * w / 256;
    kb = c.king_danger_other * w / 256;
    d = kBuild.release ? c.margin * w / 256 : c.margin;
  } else {
    // Halved: (x / 256) / 2 is x / 512, truncated alike.
    p = c.positional * w / 512;
    kw = c.king_danger_mover * w / 512;
    kb = c.king_danger_other * w / 512;
    d = kBuild.release ? c.margin * w / 512 : c.margin;
  }
  if (current_ply <= 4) {
    if constexpr (kBuild.release) {
      p = p + kw - kb - d + kb / 2 - kw / 2 + d / 2;
      d /= 2;
    } else {
      p = p - kb + kw + kb / 2 - kw / 2;
    }
    kw /= 2;
    kb /= 2;
  }
  while (p < -kScalingBand || p > kScalingBand) {
    p -= p / 8;
    kw -= kw / 8;
    kb -= kb / 8;
    if constexpr (kBuild.release) d -= d / 8;
  }
  return ScoreComponents{p, kw, kb, d};
}

// ---------------------------------------------------------------- the driver
namespace {
// evaluate_node; `Search` for the search's move step, whose node and move are always given
// (the check flag is not: the step reads it from the check word) and whose move (made, or a
// null move from the king's cell) left the mover's piece on its to-cell, the mover being the
// side to move.
template <bool Search>
[[gnu::always_inline]] inline uint16_t evaluate_node_of(PlyRecord* node, Move* move,
                                                        bool* gives_check_out, MakeResult made) {
  Move no_move = 0;
  if constexpr (Search) {
    CHESS_ASSUME(node != nullptr);
  } else if (move == nullptr) {
    move = &no_move;
  }
  EvalState& E = eval_state;
  E.node = node;
  E.move = move;
  const uint16_t to = move_to(*move);
  if constexpr (Search) {
    // The search flips the side to move on entering a node, not at the move.
    E.mover = side_to_move();
  } else if (*move != 0 && is_board_cell(to) && cell_piece(to) != 0) {
    E.mover = colour_of(cell_piece(to));
  } else {
    E.mover = 1 - side_to_move();
  }
  begin_candidates<Search>(node);
  int s;
  if constexpr (Search) {
    // The illegal move marked here, before the evaluation: then the move is known unmarked
    // after it (the search passes only unmarked moves, and only this test marks one).
    const bool white = E.mover == kWhite;
    if (white ? mover_king_attacked<WhiteSide>() : mover_king_attacked<BlackSide>()) {
      *move |= kMoveMarked;
      return 0;
    }
    // In line: one call fewer per evaluation.
    s = white ? evaluate_side_impl<WhiteSide, true>() : evaluate_side_impl<BlackSide, true>();
    // Read again rather than kept in registers across the call (the terms leave it as set).
    node = E.node;
    CHESS_ASSUME(node != nullptr);
  } else {
    s = E.mover == kWhite ? evaluate_side<WhiteSide>() : evaluate_side<BlackSide>();
    if (*move & kMoveMarked) {
      if (gives_check_out) *gives_check_out = false;
      return 0;
    }
  }
  // The score for the side to move, bit 0 cleared.
  uint16_t e = static_cast<uint16_t>(clamp_range(kScoreLevel - s, 2, 0xFFFE) & ~1);
  const bool check = gives_check();

  if (E.special != kNoSpecialResult) {
    eval_flags = all_flags();
    if (gives_check_out) *gives_check_out = check;
    switch (E.special) {
      case kSpecialMate:
        return node ? node->mate_score : static_cast<uint16_t>(2);
      case kSpecialForcedDraw:
        return special_result_score(static_cast<uint16_t>(e | 1), false, true);
      case kSpecialCheckingMate:
        if (node) (node - 1)->flags |= 0x20008008;
        return score_negate(static_cast<uint16_t>((node ? node->mate_score : 2) + 0x1800));
      default: {
        const uint16_t d = draw_score_for_ply(current_ply);
        if (node && d > node->opponent_bound) {
          (node - 1)->static_score = static_cast<uint16_t>((node - 1)->static_score - 294);
          (node - 1)->flags |= 0x1000;
        }
        return d;
      }
    }
  }

  // Node score: the side to move's score less the pending material, plus its king danger.
  int node_score = e - 64 * (E.pending_count + E.pending_second) + king_danger_black;
  if (check && !(E.check_word & kFlagMovedPieceLost)) node_score -= kCheckDeduction;
  E.node_score = static_cast<uint16_t>(clamp_range(node_score, 0, 0xFFFF));

  if (node) {
    // Hanging material that the side to move can take back down to the mover's bound.
    if (E.hanging_material > kHangingThreshold && score_positive(node->static_score) && !check &&
        node->alpha < score_negate(e) && e + 64 * E.hanging_material >= node->opponent_bound)
      E.check_word |= kFlagHangingThreat;
    if (score_negate(E.node_score) < node->alpha) {
      E.flags2 &= ~0x0C000130u;
    } else {
      if ((E.check_word & 0x04) && (E.flags2 & 0x10)) E.flags2 |= 0x08000000;
      if ((E.check_word & 0x08) && (E.flags2 & 0x30))
        E.flags2 |= score_positive(node->static_score) ? 0x20 : 0x08000000;
    }
  }
  eval_flags = all_flags();
  if (gives_check_out) *gives_check_out = check;
  // The usual case, no draw in play and neither side unable to win (bit 0 of e is clear): the
  // score stands, as special_result_score would return it.
  if (made != MakeResult::Draw && neither_cannot_win())
    return static_cast<uint16_t>(clamp_range(e, kScoreFloor, kScoreCeiling));
  return special_result_score(e, made == MakeResult::Draw, false);
}
}  // namespace

uint16_t evaluate_node(PlyRecord* node, Move* move, bool* gives_check_out, MakeResult made) {
  return evaluate_node_of<false>(node, move, gives_check_out, made);
}

namespace {
// The search's evaluation of a move that made a draw: apart, as it is rare.
[[gnu::noinline]] uint16_t evaluate_drawn_search_node(PlyRecord* node, Move* move) {
  return evaluate_node_of<true>(node, move, nullptr, MakeResult::Draw);
}
}  // namespace

// The make result chosen once: the evaluation then keeps nothing of it across its terms (it
// tells only a draw from the rest).
uint16_t evaluate_search_node(PlyRecord* node, Move* move, MakeResult made) {
  if (made == MakeResult::Draw) return evaluate_drawn_search_node(node, move);
  return evaluate_node_of<true>(node, move, nullptr, MakeResult::Made);
}

template <class C>
int evaluate_side() {
  return evaluate_side_impl<C>();
}

namespace {
template <class C, bool KingTested>
[[gnu::always_inline]] inline int evaluate_side_impl() {
  constexpr int us = C::us, them = C::them;
  EvalState& E = eval_state;
  if constexpr (!KingTested) {
    if (mover_king_attacked<C>()) {
      *E.move |= kMoveMarked;
      return 0;
    }
  }
  reset_eval_state_before_pawns();  // pawn_structure_prepare below sets the pawn outputs
  if (*E.move & kMoveCapture) E.move_word |= kFlagCapture;
  find_pins_king_safe<C>();  // the king test (above or the caller's) found the king not attacked
  find_pins<typename C::Other>();

  pawn_structure_prepare<C>();
  const int positional = positional_sum<C>();
  E.positional_sum = static_cast<int16_t>(clamp16(positional));
  E.trace[kTracePositional] = E.positional_sum;
  // The running sum is read where used: no term changes it, and kept across the terms' calls
  // it would take a register or a stack slot.
  if (E.special != kNoSpecialResult)
    return clamp16(side_view<C>(board_state().running_sum) + positional);

  const EvalWeights& w = eval_weights;

  const int development = (board_state().phase_flags & 0x08) ? 0 : development_term<C>() * w.development / 256;
  int centre = centre_control<C>();
  if (board_state().phase_flags & 0x08) centre /= 2;
  centre = centre * w.centre / 256;
  // The control term counts only cells of the control sets: with both empty (no term fills
  // them, and the reset above empties them) it is 0, told by one test of the two words.
  static_assert(sizeof(E.control_set) == sizeof(uint32_t));
  uint32_t control_sets;
  std::memcpy(&control_sets, E.control_set, sizeof control_sets);
  int control = 0;
  if (control_sets != 0) [[unlikely]]
    control = (count_bits(E.control_set[0] & ~E.contested_set[0] & ~pawns_of(us)) -
               count_bits(E.control_set[1] & ~E.contested_set[1] & ~pawns_of(them))) *
              kControlUnit;
  // The bishop term runs before the pawn term: the runners read its opposite-bishops flag.
  int bishops = bishop_term<C>();
  if (board_state().phase_flags & 0x04) bishops /= 2;
  bishops = bishops * w.bishops / 256;
  const int pawns = pawn_term<C>();
  const int trapped = trapped_pieces_term<C>() * w.trapped_pieces / 256;
  const int tactics = tactical_aggregate<C>();

  int total = side_view<C>(board_state().running_sum) + development + centre + control + bishops +
              pawns + trapped + tactics;
  int knowledge = 0;
  if (board_state().phase_flags & 0x04) {
    const int j = material_knowledge<C>(total);
    knowledge = j - total;
    total = j;
  }
  E.material_knowledge_delta = static_cast<int16_t>(clamp16(knowledge));
  // The four terms side by side, clamped at once: saturated to 16 bits, -32768 raised to -32767.
  static_assert(kTraceBishops == kTraceDevelopment + 1 && kTraceCentre == kTraceDevelopment + 2 &&
                kTraceControl == kTraceDevelopment + 3);
  const __m128i terms = _mm_setr_epi32(development, bishops, centre, control);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&E.trace[kTraceDevelopment]),
                   _mm_max_epi16(_mm_packs_epi32(terms, terms), _mm_set1_epi16(-32767)));
  E.trace[kTraceTactics] = static_cast<int16_t>(clamp16(tactics + knowledge));
  E.trace[kTraceTrapped] = static_cast<int16_t>(clamp16(trapped));
  if constexpr (KingTested) return total + positional;
  return clamp16(total + positional);
}
}  // namespace

// Inline in the driver: one call fewer per evaluation.
template <class C>
[[gnu::always_inline]] inline int positional_sum() {
  constexpr int us = C::us, them = C::them;
  EvalState& E = eval_state;
  king_danger_white = 0;
  king_danger_black = 0;
  int p = checking_moves_term<C>();
  // A mate or a perpetual check decides the position: nothing else counts.
  if (E.special != kNoSpecialResult) return p;
  threat_analysis<C>();
  E.pending_balance = -64 * E.pending_count + side_view<C>(board_state().running_sum);
  E.pending_gain = E.pending_balance - side_view<C>(root_running_sum);
  p += king_safety_terms<C>();
  p += -king_danger_white + king_danger_black;
  const ScoreComponents scaled = scale_score_components(
      ScoreComponents{p, king_danger_white, king_danger_black, E.king_safety_margin});
  p = scaled.positional;
  king_danger_white = static_cast<int16_t>(clamp16(scaled.king_danger_mover));
  king_danger_black = static_cast<int16_t>(clamp16(scaled.king_danger_other));
  if constexpr (kBuild.release) {
    E.king_safety_margin = static_cast<int16_t>(clamp16(scaled.margin));
  } else {
    // Not scaled in this build (scaled.margin is the word itself): its clamp changes only
    // -32768.
    if (E.king_safety_margin == -32768) E.king_safety_margin = -32767;
  }
  if (pinned_of(us)) p += pin_penalty<C>();  // mostly none: no call
  p += castling_balance<C>();
  p += king_activity<C>();
  if constexpr (!kBuild.release) {
    // Two attackers or three without the queen: the set without its lowest one and two, told
    // without a count.
    const auto halves = [](PieceSet attackers, PieceSet queens) {
      const unsigned rest = attackers & (attackers - 1u);
      if (!rest) return false;
      const unsigned rest2 = rest & (rest - 1);
      if (!rest2) return true;
      return !(rest2 & (rest2 - 1)) && !(attackers & queens);
    };
    if (halves(static_cast<PieceSet>(E.king_attack_set[0] & minors_and_sliders_of(us)), queens_of(us)))
      king_danger_black /= 2;
    if (halves(static_cast<PieceSet>(E.king_attack_set[1] & minors_and_sliders_of(them)), queens_of(them)))
      king_danger_white /= 2;
  }
  return p;
}

template <class C>
int king_activity() {
  const uint8_t phase = board_state().phase_flags;
  if (!(phase & 0x04) || queens_of(kWhite) || queens_of(kBlack)) return 0;
  const int a = kKingActivityUnit * (king_free_cells(C::us) - king_free_cells(C::them));
  return (phase & 0x08) ? 2 * a : a;
}

namespace {
// Step 5 of tactical_aggregate: opposite-coloured bishops pull the tactics towards a draw. Out
// of line, and last: the aggregate's usual path then calls nothing and saves no registers.
template <class C>
[[gnu::noinline]] int opposite_bishops_cut(int t) {
  constexpr int us = C::us, them = C::them;
  if (t == 0) return t;
  const int side = t > 0 ? us : them;
  const int magnitude = t > 0 ? t : -t;
  int cut = std::min(magnitude - magnitude / 4, kOppositeBishopsCap);
  const int heavy = count_bits(static_cast<PieceSet>(queens_of(side) | rooks_of(side)));
  if (heavy == 1) cut /= 2;
  else if (heavy >= 2) cut /= 4;
  return t - (t > 0 ? cut : -cut);
}

// Step 2 of tactical_aggregate, for a lead of at least kSimplifyLead: the simplification bonus
// for the side that is ahead (by the depth word's parity), added to t, then step 5. It reads
// nothing that steps 3 and 4 change (the second pending counter, the hanging total), so it is
// taken after them, out of line.
template <class C>
[[gnu::noinline]] int simplification_then_cut(int t, int lead, bool even) {
  constexpr int us = C::us, them = C::them;
  EvalState& E = eval_state;
  const int leader = even ? us : them;
  const int sign = even ? 1 : -1;
  const PieceSet attack = E.king_attack_set[even ? 0 : 1];
  if (count_bits(attack) >= count_bits(minors_and_sliders_of(1 - leader))) {
    int n = 1;
    const int leader_danger = even ? king_danger_white : king_danger_black;
    if (leader_danger > kSimplifyKingDanger) ++n;
    const bool passed_flag = E.unopposed_promotion[0] || E.unopposed_promotion[1];
    if (passed_flag && sign * E.passed_pawn_part < -kSimplifyPassed) ++n;
    if (all_flags() & 0xC008) ++n;
    int bonus = ((((eval_weights.threats * kSimplifyConstant / 4) * 10 / 3) / 6) / 256) / n;
    if (E.opposite_bishops) {
      const int heavy = count_bits(static_cast<PieceSet>(queens_of(leader) | rooks_of(leader)));
      if (heavy == 0) bonus = 0;
      else if (heavy == 1) bonus /= 2;
    }
    const bool big = lead >= kSimplifyBigLead;
    const bool late = (board_state().phase_flags & 0x08) != 0;
    int add;
    if (queens_of(1 - leader))
      add = bonus / 4 + (big ? (late ? bonus / 2 : 2 * bonus) : 0);
    else
      add = bonus / 2 + (big ? (late ? bonus : 4 * bonus) : 0);
    t += sign * add;
  }
  return E.opposite_bishops ? opposite_bishops_cut<C>(t) : t;
}
}  // namespace

template <class C>
int tactical_aggregate() {
  EvalState& E = eval_state;
  const bool check = gives_check();
  // The flag words are read by the steps that test them (all_flags): most evaluations need none.
  int t = E.tactics_term + E.threat_term;

  // Its one caller, the driver, resets the state before the terms, and only step 3 below writes
  // the second pending counter: it is 0 here, which steps 1 and 3 leave out.
  // 1. Pending material, balance and gain since the root.
  const int d = check ? 0 : 64 * E.pending_count;
  t += d;
  const int balance = d + side_view<C>(board_state().running_sum);
  const int gain = balance - side_view<C>(root_running_sum);

  // 2. The lead of the side that is ahead (by the depth word's parity); its simplification
  // bonus is added after steps 3 and 4 (the sum is the same).
  const bool even = E.node == nullptr || (E.node->depth_word & 1) == 0;
  const int lead = even ? balance : -balance;

  // 3. Material gained or lost since the root.
  if (gain > kGainThreshold) t += kGainBonus;
  int pending = 0;
  if (gain < -kGainThreshold) {
    t -= kGainBonus;
    pending = 2;  // -gain exceeds the threshold
    E.pending_second = pending;
  }

  // 4. Hanging material.
  int h = E.hanging_material;
  if (h != 0) {
    hanging_total += h;
    if (check) {
      if (all_flags() & 0x04) h = h >= pending ? h - pending / 2 : h / 2;
    } else {
      if (all_flags() & 0xC008) h = h >= pending ? h - pending / 4 : h / 2;
      if (all_flags() & 0x05) h = h >= pending ? h - pending / 4 : h / 2;
    }
    h -= h / 8;
    t += 64 * h;
    hanging_total -= h;
  }

  // Step 2's bonus, then 5: opposite-coloured bishops pull the tactics towards a draw.
  if (lead >= kSimplifyLead) return simplification_then_cut<C>(t, lead, even);
  if (E.opposite_bishops) return opposite_bishops_cut<C>(t);
  return t;
}

#define INSTANTIATE_DRIVER(C)                  \
  template int evaluate_side<C>();             \
  template int positional_sum<C>();            \
  template int king_activity<C>();             \
  template int tactical_aggregate<C>();
INSTANTIATE_DRIVER(WhiteSide)
INSTANTIATE_DRIVER(BlackSide)
