#include "engine/checking_moves.h"

#include <algorithm>
#include <cstdint>

#include "engine/candidate_moves.h"
#include "engine/evaluation_state.h"
#include "engine/evaluation_terms.h"
#include "engine/king_safety.h"
#include "engine/make_move.h"
#include "engine/ply_record.h"
#include "engine/position_keys.h"
#include "engine/ray_reach.h"
#include "engine/score.h"
#include "engine/search.h"
#include "engine/style_words.h"
#include "engine/tactical_tests.h"

CheckAnalysis check_analysis;
CheckThreatWord check_threat_word;

namespace {

// Scores and thresholds of the two parameter sets.
constexpr int kCaptureScore = by_set(12, 14);
constexpr int kKingCaptureScore = by_set(24, 28);
constexpr int kKingMoveScore = by_set(9, 10);
constexpr int kKingTakesScore = by_set(33, 38);
constexpr int kStraightChecker = by_set(24, 28);
constexpr int kCloseQueen = by_set(57, 67);
constexpr int kOtherChecker = by_set(12, 14);
constexpr int kKnightInZone = by_set(12, 14);
constexpr int kFewPieces = by_set(44, 51);
constexpr int kBlockable = by_set(132, 153);
constexpr int kBonusThreshold = by_set(188, 218);
constexpr int kBonus = by_set(154, 179);
constexpr int kBigBonus = by_set(308, 358);
constexpr int kDangerBase = by_set(9216, 10688);
constexpr int kPendingWinMargin = by_set(385, 449);
constexpr int kNoDefenceMark = by_set(36, 42);
constexpr int kWeakAttack = by_set(98, 115);
// The fork value: a checker attacked twice loses a minor piece's worth from a gain of at least
// 45 coarse units (the second set: its minor piece, 51, from 52).
constexpr int kForkDeduction = by_set(44, 51);
constexpr int kForkThreshold = by_set(45, 52);
// The two scores of the fork candidate in the threat form: an undefended target, a bigger one.
constexpr int16_t kForkScoreFree = static_cast<int16_t>(33153);
constexpr int16_t kForkScoreBigger = static_cast<int16_t>(30337);

constexpr int kEvasionKind = 5;
constexpr int kThreatKind = 2;
// Sub-kinds of the evasion candidates (ours).
constexpr int kSubCapture = 1;
constexpr int kSubInterposition = 2;
constexpr int kSubKingMove = 3;

// The ring around the defending king, in the checking side's view: below-left, left, above-left,
// above, above-right, right, below-right, below (file, rank).
constexpr int kRingFile[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr int kRingRank[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
template <class C>
constexpr int ring_step(int i) {
  return kRingFile[i] * 0x10 + kRingRank[i] * C::up;
}

// The eight line directions, straight ones first.
constexpr int kDirSteps[8] = {0x100, 0x10, -0x100, -0x10, 0x110, 0xF0, -0xF0, -0x110};

bool switch_on(uint32_t bit) { return (engine_switches[0] & bit) != 0; }

int sign(int v) { return (v > 0) - (v < 0); }
// The unit step (bytes) from a towards b when they share a line.
int line_step(uint16_t a, uint16_t b) {
  return sign(cell_rank(b) - cell_rank(a)) * 0x100 + sign(cell_file(b) - cell_file(a)) * 0x10;
}
bool straight_line(uint16_t a, uint16_t b) {
  return cell_rank(a) == cell_rank(b) || cell_file(a) == cell_file(b);
}

// The pieces of C that attack cell t (a board cell) once the cells `vac1` and `vac2` are empty
// and `fill` holds a piece of the other side, leaving out the pieces of `exclude`. Pawns, knights
// and the king come from the attack word; the sliders' lines are looked at again, each by its
// nearest piece in the occupancy so changed (0 for vac2 or fill: no such cell). Made in each
// caller, whose cells of none fold away.
template <class C>
[[gnu::always_inline]] inline PieceSet attackers_after(uint16_t t, uint16_t vac1, uint16_t vac2,
                                                       uint16_t fill, PieceSet exclude) {
  constexpr int us = C::us;
  const uint8_t* B = board_base();
  const PieceSet sliders = sliders_of(us);
  PieceSet s = static_cast<PieceSet>(attackers_at(t, us) & ~sliders & ~exclude);
  const PieceSet wanted = static_cast<PieceSet>(sliders & ~exclude);
  auto square_bit = [](uint16_t c) {
    return on_board(c) ? uint64_t{1} << square_of_cell(c) : uint64_t{0};
  };
  const uint64_t occupancy =
      (board_state().occupancy & ~square_bit(vac1) & ~square_bit(vac2)) | square_bit(fill);
  const unsigned square = square_of_cell(t);
  constexpr uint16_t kColourOfUs = us == kBlack ? kPcBlack : 0;
#pragma GCC unroll 8
  for (int d = 0; d < 8; ++d) {
    const uint64_t blockers = kSquareTables.rays[d][square] & occupancy;
    if (!blockers) continue;
    const uint16_t c = static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(nearest_square(blockers, d))));
    const uint16_t code = read_u16(B + c);
    const PieceSet bit = read_u16(B + c + kCellPieceBit);
    // Straight directions are the even ones.
    const uint16_t kind_bit = (d & 1) ? kPcDiagonal : kPcStraight;
    const bool attacks = c != fill && (code & kPcBlack) == kColourOfUs && (wanted & bit) != 0 &&
                         (code & kind_bit) != 0;
    s |= static_cast<PieceSet>(bit & -static_cast<int>(attacks));
  }
  return s;
}

// The position seen from C's side: running_sum is kept from Black's.
template <class C>
int side_view(uint16_t sum) {
  const int v = static_cast<int16_t>(sum);
  return C::us == kWhite ? -v : v;
}

// The pending-win test: the gain d would lift the mover's score above the ply's upper bound.
template <class C>
void pending_win_test(int d) {
  EvalState& E = eval_state;
  if (E.pending_win || E.node == nullptr) return;
  const int beta = score_negate(E.node->opponent_bound);
  if (d + side_view<C>(board_state().running_sum) + 0x8000 + kPendingWinMargin > beta)
    E.pending_win = true;
}

// One evasion found while counting.
enum class EvasionType : uint8_t { Capture, Interposition };
struct Evasion {
  uint16_t from;
  uint16_t to;
  uint16_t captured;  // the cell of the captured checker (differs from `to` for en passant)
  EvasionType type;
  uint8_t kind;  // the moving piece's kind
  PieceSet bit;
  bool fails;  // the landing cell is attacked by the checking side afterwards
};
constexpr int kMaxEvasions = 128;
Evasion evasions[kMaxEvasions];
int evasion_count = 0;
// Whether the analysis, the threat word or the evasion list may hold anything since their last
// reset: every routine that writes them sets it, and the term resets them only then.
bool check_analysis_written = true;

void add_evasion(const Evasion& e) {
  if (evasion_count < kMaxEvasions) evasions[evasion_count++] = e;
}

// The checking side's pieces attacking the landing cell of an evasion afterwards (its pinned
// pieces left out): the what-if test. The landing cell's occupant plays no part in whether the
// cell is attacked, so the release build's copy (which keeps the former occupant's words there)
// gives the same answer.
template <class C>
[[gnu::always_inline]] inline PieceSet landing_attackers(uint16_t from, uint16_t to, uint16_t captured,
                                                         PieceSet captured_bit) {
  return attackers_after<C>(to, from, captured, 0,
                            static_cast<PieceSet>(captured_bit | pinned_of(C::us)));
}

// The first piece on the line from cell c by `step` (line_step_cells' unit) when it is one of
// C's `sliders` moving along that kind of line: its bit, else 0. The cells next to the board
// hold the border's word, which ends the walk.
template <class C>
[[gnu::always_inline]] inline PieceSet first_slider_of(uint16_t c, int step, PieceSet sliders) {
  const uint8_t* B = board_base();
  uint16_t code;
  do {
    c = static_cast<uint16_t>(c + step * 16);
    code = read_u16(B + c);
  } while (code == 0);
  constexpr uint16_t kColourOfUs = C::us == kBlack ? kPcBlack : 0;
  const bool straight = step == 1 || step == -1 || step == 16 || step == -16;
  if ((code & (kBorderCode | kPcBlack)) != kColourOfUs ||
      !(code & (straight ? kPcStraight : kPcDiagonal)))
    return 0;
  return static_cast<PieceSet>(read_u16(B + c + kCellPieceBit) & sliders);
}

// landing_attackers with a single checker, for a landing cell `to` on its line to the king or
// on its own cell and a piece on `from` other than the king: the attack words of `to` and the
// slider that the move uncovers on the line from `to` through `from`. (A slider's word runs on
// through the enemy king, but one that reached `to` so would attack the king too: a second
// checker.)
template <class C>
[[gnu::always_inline]] inline PieceSet landing_attackers_on_line(uint16_t from, uint16_t to,
                                                                 PieceSet captured_bit) {
  constexpr int us = C::us;
  const PieceSet exclude = static_cast<PieceSet>(captured_bit | pinned_of(us));
  PieceSet s = static_cast<PieceSet>(attackers_at(to, us) & ~exclude);
  if (const int step = line_step_cells(to, from); step != 0) {
    uint16_t c = to;
    do c = static_cast<uint16_t>(c + step * 16);
    while (cell_empty(c));
    if (c == from)
      s |= first_slider_of<C>(from, step, static_cast<PieceSet>(sliders_of(us) & ~exclude));
  }
  return s;
}

// Counts the evasions into check_analysis and the evasion list.
template <class C>
void count_evasions(uint16_t k) {
  using O = typename C::Other;
  constexpr int us = C::us, them = C::them;
  CheckAnalysis& A = check_analysis;
  evasion_count = 0;

  // King moves by the ring walk (unrolled: each step a constant). The moves to empty cells
  // share the window of the checking sequence and the key after the move but the term of the
  // new cell.
  A.king_from = k;
  const CheckSequenceWindow window = check_sequence_window<C>(0);
  const auto king_kind = static_cast<PieceIndex>(board_state().piece_kind[piece_number_of(cell_piece(k))]);
  const uint32_t king_key = key_after_move(board_state().position_key[0], k, k) ^
                            key_random_dword(piece_key_offset(king_kind, k));
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    const uint16_t t = cell_add(k, ring_step<C>(i));
    if (!on_board(t) || holds_colour(t, them) || attackers_at(t, us) != 0) continue;
    const bool repeats =
        cell_empty(t) &&
        repeats_in_window(window, king_key ^ key_random_dword(piece_key_offset(king_kind, t)));
    A.king_to[A.king_moves] = t;
    A.king_move_repeats[A.king_moves] = repeats;
    ++A.king_moves;
    if (repeats) ++A.repeating_king_moves;
    A.escape_directions = static_cast<uint8_t>(A.escape_directions | (1u << i));
  }
  if (A.checker == 0) return;

  const uint16_t x = A.checker;
  const PieceSet checker_bit = cell_piece_bit(x);
  const int checker_value = cell_coarse_value(x);
  auto capture = [&](uint16_t from, uint16_t to, uint16_t captured) __attribute__((always_inline)) {
    const PieceSet bit = cell_piece_bit(from);
    const int kind = occupant_kind(from);
    // The capture would leave the king attacked. The checker alone attacks it, so taking the
    // checker on its cell uncovers the king exactly when the taker is pinned (the evaluation's
    // pins of this board); en passant empties a second cell and is looked at in full.
    if (kind == kKing) {
      if (attackers_at(to, us) != 0) return;
    } else if (captured == to ? (pinned_of(them) & bit) != 0
                              : attackers_after<C>(k, from, captured, to, checker_bit) != 0) {
      return;
    }
    // (A capture by the king reads no `fails`.)
    const bool fails =
        kind != kKing &&
        (captured == to ? landing_attackers_on_line<C>(from, to, checker_bit)
                        : landing_attackers<C>(from, to, captured, checker_bit)) != 0;
    ++A.captures;
    if (kind == kKing || !fails || cell_coarse_value(from) <= checker_value) A.safe_capture = true;
    add_evasion(Evasion{from, to, captured, EvasionType::Capture, static_cast<uint8_t>(kind), bit,
                        fails});
  };
  for (uint64_t s = attackers_at(x, them); s; s &= s - 1) {
    const uint16_t from = cell_of_bit(them, __builtin_ctzll(s));
    if (from) capture(from, x, x);
  }
  // En passant: the checker is the pawn that has just made a double step.
  const Move m = eval_state.move ? *eval_state.move : 0;
  if ((move_from(m) & kMoveEnPassant) == kMoveDoubleStep && move_to(m) == x && holds_pawn(x, us)) {
    const uint16_t landing = cell_add(x, O::up);
    for (int f = -1; f <= 1; f += 2) {
      const uint16_t p = cell_add(x, f * 0x10);
      if (on_board(p) && holds_pawn(p, them) && on_board(landing) && cell_empty(landing))
        capture(p, landing, x);
    }
  }

  // Interpositions between a sliding checker and the king.
  const int ck = occupant_kind(x);
  if (ck != kBishop && ck != kRook && ck != kQueen) return;
  const int step = line_step(k, x);
  const bool straight = straight_line(k, x);
  auto interpose = [&](uint16_t from, uint16_t y) __attribute__((always_inline)) {
    const PieceSet bit = cell_piece_bit(from);
    // The move leaves the king attacked exactly when the piece is pinned (y is on the checker's
    // line, so it cannot close the pin's line).
    if (pinned_of(them) & bit) return;
    const int kind = occupant_kind(from);
    const PieceSet att = landing_attackers_on_line<C>(from, y, 0);
    ++A.interpositions;
    if (att != 0) {
      const PieceSet defenders = static_cast<PieceSet>(attackers_at(y, them) & ~bit);
      const int cheapest = cheapest_piece(us, att);
      if (defenders == 0 || coarse_of(us, cheapest) < cell_coarse_value(from))
        ++A.losing_interpositions;
    }
    if ((straight && (kind == kRook || kind == kQueen)) ||
        (!straight && (kind == kBishop || kind == kQueen)))
      ++A.backed_interpositions;
    add_evasion(Evasion{from, y, 0, EvasionType::Interposition, static_cast<uint8_t>(kind), bit,
                        att != 0});
  };
  for (uint16_t y = cell_add(k, step); y != x; y = cell_add(y, step)) {
    const PieceSet movers = static_cast<PieceSet>(attackers_at(y, them) & ~kKingBit & ~pawns_of(them));
    for (uint64_t s = movers; s; s &= s - 1) {
      const uint16_t from = cell_of_bit(them, __builtin_ctzll(s));
      if (from) interpose(from, y);
    }
    // Pawn pushes: one step, or the double step from the pawn's initial rank.
    const uint16_t p1 = cell_add(y, -O::up);
    if (!on_board(p1)) continue;
    if (holds_pawn(p1, them)) {
      interpose(p1, y);
    } else if (cell_empty(p1)) {
      const uint16_t p2 = cell_add(p1, -O::up);
      if (on_board(p2) && holds_pawn(p2, them) && rel_rank_of<O>(p2) == 1) interpose(p2, y);
    }
  }
}

// Towards the centre by file (or rank): +1 closer, -1 farther, 0 unchanged.
int towards_centre(int before, int after) {
  const int d0 = before < 4 ? 3 - before : before - 4;
  const int d1 = after < 4 ? 3 - after : after - 4;
  return sign(d0 - d1);
}

}  // namespace

// ---------------------------------------------------------------- repetition
template <class C>
CheckSequenceWindow check_sequence_window(int ahead) {
  // The checks C gave move after move in the search line: the one just made (or to be made) and
  // those of the records 1, 3, 5, ... plies before it (0, 2, 4, ... back when C is to move).
  const PlyRecord* node = eval_state.node;
  int checks = 1;
  if (node != nullptr) {
    // Never look back past the first of the search's records, whatever current_ply says.
    int back = current_ply;
    const auto at = reinterpret_cast<std::uintptr_t>(node);
    if (at >= reinterpret_cast<std::uintptr_t>(ply_base) &&
        at < reinterpret_cast<std::uintptr_t>(ply_base + kPlyRecordCount))
      back = std::min<int>(back, static_cast<int>(node - ply_base));
    for (int i = 1 - ahead; i <= back && ((node - i)->flags & kFlagGivesCheck); i += 2) ++checks;
  }
  // The positions with C to move: 1, 3, 5, ... entries back from the one after the check, one
  // more move pair than the sequence.
  const int h = board_state().key_history_index + ahead;
  const int bottom = h + 1 - 2 * (checks + 1);
  return CheckSequenceWindow{h - 1, bottom < 0 ? (h - 1) & 1 : bottom};
}

template <class C>
bool repeats_in_check_sequence(uint32_t key_low, int ahead) {
  return repeats_in_window(check_sequence_window<C>(ahead), key_low);
}

// ---------------------------------------------------------------- the term
namespace {
// The term once the move gives check (w: the checkers). Kept out of line: most moves give none,
// and their path then needs no saved registers. The parts it runs are made in it (always inline:
// it is their one caller in the program).
template <class C>
[[gnu::noinline]] int eval_given_check(PieceSet w) {
  constexpr int us = C::us, them = C::them;
  EvalState& E = eval_state;
  CheckAnalysis& A = check_analysis;
  check_analysis_written = true;
  const uint16_t k = king_cell(them);
  E.check_word |= kFlagGivesCheck;
  E.move_word |= kFlagGivesCheck;
  A.checkers = w;
  if (count_bits(w) == 1) A.checker = cell_of_piece(us, __builtin_ctz(w));

  count_evasions<C>(k);
  if (A.king_moves == 0 && A.captures == 0 && A.interpositions == 0 &&
      A.losing_interpositions == 0 && A.backed_interpositions == 0) {
    E.special = kSpecialMate;
    return 0;
  }
  if (A.king_moves == A.repeating_king_moves && A.captures == 0 && A.interpositions == 0) {
    E.special = kSpecialForcedDraw;
    return 0;
  }
  if (A.interpositions) E.flags2 |= 0x02;

  gen_check_evasions<C>();
  A.fork_value = checker_fork_value<C>();
  check_threat_word.low += A.fork_value;

  int d = checker_threat_value<C>();
  if (d != 0) {
    pending_win_test<C>(d);
    if (A.captures != 0) {
      // The cheapest defender that can take the checker limits what the checker threatens.
      const PieceSet takers = static_cast<PieceSet>(attackers_at(A.checker, them) & ~pinned_of(them));
      const int cheapest = cheapest_piece(them, takers);
      if (cheapest >= 0) {
        const int t = (coarse_of(them, cheapest) - cell_coarse_value(A.checker)) * 64;
        if (t > 0 && t < d) d = t;
      }
    }
    check_threat_word.high += d / 64;
  }
  A.threat_value = d;

  A.escape_value = check_escape_value<C>();
  check_threat_word.low += A.escape_value;

  const int a = check_attackers_value<C>();
  int v = check_attack_bonus<C>(a) + check_line_value<C>(a);
  if (!A.safe_flag) v /= 2;
  A.value = v;
  return v;
}
}  // namespace

template <class C>
int eval_check() {
  constexpr int us = C::us, them = C::them;
  eval_state.special = kNoSpecialResult;
  if (check_analysis_written) {
    check_analysis = CheckAnalysis{};
    check_threat_word = CheckThreatWord{};
    evasion_count = 0;
    check_analysis_written = false;
  }
  const uint16_t k = king_cell(them);
  if (k == 0) return 0;
  const PieceSet w = attackers_at(k, us);  // (a king's cell is a board cell)
  if (w == 0) return 0;
  return eval_given_check<C>(w);
}

// The candidates for the next ply: captures of the checker, interpositions, king moves.
template <class C>
[[gnu::always_inline]] void gen_check_evasions() {
  using O = typename C::Other;
  constexpr int us = C::us, them = C::them;
  CheckAnalysis& A = check_analysis;
  check_analysis_written = true;
  const bool enemy_queen = queens_of(us) != 0;
  const uint16_t k = A.king_from;
  const uint16_t x = A.checker;
  for (int i = 0; i < evasion_count; ++i) {
    const Evasion& e = evasions[i];
    int score;
    if (e.type == EvasionType::Capture) {
      score = (e.kind == kKing ? kKingCaptureScore : kCaptureScore) + cell_coarse_value(x);
      if (enemy_queen && e.fails && e.kind != kKing) {
        score += kCaptureScore;
        A.safe_flag = false;
      }
      add_move_entry(e.from, e.to, score, score, 0, kSubCapture, kEvasionKind, 0);
      continue;
    }
    score = 2;
    if (enemy_queen && e.fails) {
      score = 4;
      A.safe_flag = false;
    }
    const int value = cell_coarse_value(e.from);
    const PieceSet threats = attackers_at(e.from, us);
    if (threats != 0 &&
        (attackers_at(e.from, them) == 0 || coarse_of(us, cheapest_piece(us, threats)) < value))
      score += value / 2;
    if (attackers_at(e.to, them) & kKingBit) score += 2;
    const int step = line_step(k, x);
    const bool straight = straight_line(k, x);
    const bool fits = straight ? (e.kind == kRook || e.kind == kQueen)
                               : (e.kind == kBishop || e.kind == kQueen);
    if (fits) score += value < cell_coarse_value(x) ? 8 : 2;
    if (e.kind == kPawn && cell_add(e.to, step) == x) score += 8;
    add_move_entry(e.from, e.to, score, score, 0, kSubInterposition, kEvasionKind, 0);
  }

  const bool endgame = (board_state().phase_flags & 0x04) && !enemy_queen;
  const PlyRecord* node = eval_state.node;
  const bool behind = node != nullptr && node->static_score < 0x8000;
  for (int i = 0; i < A.king_moves; ++i) {
    const uint16_t t = A.king_to[i];
    int score;
    if (A.king_move_repeats[i]) {
      score = behind ? 12 : 1;
    } else {
      score = cell_empty(t) ? kKingMoveScore : kKingTakesScore;
      const int rank_step = rel_rank_of<O>(t) - rel_rank_of<O>(k);  // > 0: away from its back rank
      if (endgame)
        score += 3 * towards_centre(cell_rank(k), cell_rank(t));
      else
        score -= 3 * sign(rank_step);
      score += towards_centre(cell_file(k), cell_file(t));
      const uint16_t below1 = cell_add(t, O::up);
      const uint16_t below2 = cell_add(t, 2 * O::up);
      if (on_board(below1) && holds_pawn(below1, them)) score += 4;
      if (on_board(below2) && holds_pawn(below2, them)) score += 2;
      // Nothing of C attacks t (the ring walk took only such cells), nor once the king has left
      // k: C's sliders' attack words pass through the enemy king, so one that the king's move
      // would uncover attacks t already.
      score += enemy_queen ? -7 : -3;
    }
    add_move_entry(k, t, score, score, 0, kSubKingMove, kEvasionKind, 0);
  }
}

// A knight or slider that cannot be taken safely forks the most valuable piece it also attacks.
template <class C>
[[gnu::always_inline]] int checker_fork_value() {
  constexpr int us = C::us, them = C::them;
  const CheckAnalysis& A = check_analysis;
  const uint16_t x = A.checker;
  if (x == 0 || A.safe_capture) return 0;
  const int ck = occupant_kind(x);
  if (ck == kPawn) return 0;
  const PieceSet bit = cell_piece_bit(x);
  const int checker_value = cell_coarse_value(x);
  int best = 0;
  uint16_t target = 0;
  bool free_target = false;
  // (A piece's cell is a board cell: its words are read at full width.)
  for (int b = 0; b < 15; ++b) {
    const uint16_t c = cell_of_piece(them, b);
    if (c == 0 || !(attackers_at(c, us) & bit)) continue;
    const int v = cell_coarse_value(c);
    const bool undefended = attackers_at(c, them) == 0;
    if ((undefended || v > checker_value) && v > best) {
      best = v;
      target = c;
      free_target = undefended;
    }
  }
  int diff = best - checker_value;
  if (target == 0 || diff <= 0) return 0;
  if (count_bits(attackers_at(x, them)) > 1 && diff >= kForkThreshold) diff -= kForkDeduction;
  const int16_t score = free_target ? kForkScoreFree : kForkScoreBigger;
  add_move_entry(x, target, score, score, 0, 1, kThreatKind, diff);
  return diff * 64;
}

// What the checking piece threatens besides the king: the best of its other targets.
template <class C>
[[gnu::always_inline]] int checker_threat_value() {
  constexpr int us = C::us, them = C::them;
  const CheckAnalysis& A = check_analysis;
  const uint16_t x = A.checker;
  if (x == 0) return 0;
  const int ck = occupant_kind(x);
  const PieceSet bit = cell_piece_bit(x);
  // Defended after the check is answered: by a defender other than the king and not pinned, or
  // by the king when nothing but the checker bears on the target.
  auto defended = [&](uint16_t t) {
    const PieceSet d = attackers_at(t, them);
    if (d & static_cast<PieceSet>(~kKingBit & ~pinned_of(them))) return true;
    return (d & kKingBit) && (attackers_at(t, us) & ~bit) == 0;
  };
  auto target_value = [&](uint16_t t, int deduction) {
    if (!on_board(t) || !holds_colour(t, them) || occupant_kind(t) == kKing) return 0;
    int v = cell_coarse_value(t) * 64;
    if (defended(t)) v -= deduction;
    return v;
  };
  int best = 0;
  auto keep = [&](int v) {
    if (v > best) best = v;
  };
  if (ck == kKnight) {
    static constexpr int jumps[8] = {0x210, 0x1F0, 0x120, 0xE0, -0x210, -0x1F0, -0x120, -0xE0};
    for (int j : jumps) keep(target_value(cell_add(x, j), kPieceValues[kKnight]));
  } else if (ck == kPawn) {
    for (int f = -1; f <= 1; f += 2) keep(target_value(cell_add(x, C::up + f * 0x10), kPieceValues[kPawn]));
  } else if (ck == kBishop || ck == kRook || ck == kQueen) {
    const int deduction = kPieceValues[ck];
    // A bishop's lines are the last four, a rook's the first four. Every cell next to a board
    // cell holds a piece word (the border's off the board): the walk stops at the first word.
    // (x is a board cell: the walk's cells are full-width offsets from the board's address.)
    const uint8_t* const board = board_base();
    for (int d = ck == kBishop ? 4 : 0, end = ck == kRook ? 4 : 8; d < end; ++d) {
      unsigned c = x + kDirSteps[d];
      while (read_u16(board + c) == 0) c += kDirSteps[d];
      if (on_board(static_cast<uint16_t>(c))) keep(target_value(static_cast<uint16_t>(c), deduction));
    }
  }
  return best;
}

// The table of rows of three cells that the escaping king leaves behind: for direction i the
// ring cells i + 3, i + 4 and i + 5, the cell opposite the escape and its two ring neighbours.
// From its new cell the king guards none of them any more (for a straight step the whole back
// row, for a diagonal one the far corner and the two cells beside it), so an undefended piece
// there is the price of that escape.
void escape_row(int dir, int rows[3]) {
  rows[0] = (dir + 3) & 7;
  rows[1] = (dir + 4) & 7;
  rows[2] = (dir + 5) & 7;
}

// When only the king can answer the check, the least the defender leaves unguarded behind it.
template <class C>
[[gnu::always_inline]] int check_escape_value() {
  constexpr int them = C::them;
  const CheckAnalysis& A = check_analysis;
  if (A.captures != 0 || A.interpositions != 0 || A.king_moves == 0) return 0;
  const uint16_t k = A.king_from;
  int smallest = -1;
  for (int dir = 0; dir < 8; ++dir) {
    if (!(A.escape_directions & (1u << dir))) continue;
    int rows[3];
    escape_row(dir, rows);
    int sum = 0;
    for (int r : rows) {
      const uint16_t c = cell_add(k, ring_step<C>(r));
      if (!on_board(c) || !holds_colour(c, them)) continue;
      if ((attackers_at(c, them) & ~kKingBit) == 0) sum += cell_coarse_value(c);
    }
    if (smallest < 0 || sum < smallest) smallest = sum;
    if (smallest == 0) break;
  }
  if (smallest <= 0) return 0;
  pending_win_test<C>(smallest * 64);
  return smallest;
}

// How strongly the checking side's pieces bear on the defending king's zone.
template <class C>
[[gnu::always_inline]] int check_attackers_value() {
  using O = typename C::Other;
  constexpr int us = C::us;
  CheckAnalysis& A = check_analysis;
  check_analysis_written = true;
  const uint16_t k = A.king_from;
  PieceSet z = 0;
  auto add = [&](uint16_t c) {
    if (on_board(c)) z |= static_cast<PieceSet>(attackers_at(c, us) | xrays_at(c, us));
  };
  for (int i = 0; i < 8; ++i) add(cell_add(k, ring_step<C>(i)));
  for (int f = -1; f <= 1; ++f) add(cell_add(k, 2 * O::up + f * 0x10));
  z &= static_cast<PieceSet>(~pinned_of(us) & ~kKingBit);
  if (A.checker != 0 && A.captures != 0) {
    z &= static_cast<PieceSet>(~cell_piece_bit(A.checker));
  } else {
    for (PieceSet s = z; s; s &= static_cast<PieceSet>(s - 1)) {
      const int b = __builtin_ctz(s);
      const uint16_t c = cell_of_piece(us, b);
      if (c && king_distance(c, k) == 1 && attackers_at(c, us) == 0) {
        z &= static_cast<PieceSet>(~(1u << b));
        break;
      }
    }
  }
  A.attack_zone = z;
  if (z == 0) {
    A.attackers_value = 0;
    return 0;
  }
  int v = attackers_pair_value(us, z);
  const uint16_t x = A.checker;
  if (x != 0) {
    const int ck = occupant_kind(x);
    if (ck == kRook || ck == kQueen) {
      v += kStraightChecker;
      if (ck == kQueen && king_distance(x, k) < 3 && A.safe_flag) v += kCloseQueen;
    } else {
      v -= kOtherChecker;
    }
  }
  if (z & knights_of(us)) v += kKnightInZone;
  if (v > 0) {
    if (count_bits(static_cast<PieceSet>(z & ~pawns_of(us))) <= 1) v -= kFewPieces;
    if (A.interpositions != 0) v -= kBlockable;
    if (x != 0 && occupant_kind(x) == kBishop && king_distance(x, k) == 1) {
      bool backed = false;
      for (PieceSet s = static_cast<PieceSet>(attackers_at(x, us) & (rooks_of(us) | queens_of(us)));
           s; s &= static_cast<PieceSet>(s - 1)) {
        const uint16_t c = cell_of_piece(us, __builtin_ctz(s));
        if (c && cell_file(c) == cell_file(x)) backed = true;
      }
      v += backed ? kBlockable : -kBlockable;
    }
  }
  A.attackers_value = v;
  return v;
}

template <class C>
[[gnu::always_inline]] int check_attack_bonus(int a) {
  constexpr int us = C::us;
  const CheckAnalysis& A = check_analysis;
  EvalState& E = eval_state;
  if (a < kBonusThreshold) return 0;
  int bonus = kBonus;
  const bool heavy = (A.attack_zone & (queens_of(us) | rooks_of(us))) != 0;
  if (switch_on(kSwCheckBonus) && (heavy || A.safe_flag)) {
    E.flags2 |= 0x2400;
    const int danger = a * 64 - kDangerBase;
    if (danger > 0)
      king_danger_black = static_cast<int16_t>(king_danger_black + (A.safe_flag ? danger / 2 : danger / 4));
    bonus = kBigBonus;
    if (switch_on(kSwCheckBonusFlag)) E.flags2 |= 0x2000;
  }
  return bonus;
}

template <class C>
[[gnu::always_inline]] int check_line_value(int a) {
  using O = typename C::Other;
  constexpr int us = C::us, them = C::them;
  const CheckAnalysis& A = check_analysis;
  check_analysis_written = true;
  EvalState& E = eval_state;
  const PlyRecord* node = E.node;
  const Move m = E.move ? *E.move : 0;
  const uint16_t k = A.king_from;

  // 1. Forcing marks.
  const bool discovered = A.checker != 0 && A.checker != move_to(m) && A.captures != 0;
  const uint16_t to = move_to(m);
  const bool series_capture = node != nullptr && current_ply >= 1 &&
                              ((node - 1)->flags & kFlagGivesCheck) && (move_from(m) & kMoveCapture) &&
                              is_board_cell(to) && (attackers_at(to, them) & kKingBit) &&
                              attackers_at(to, us) == 0;
  if (discovered || series_capture || A.king_moves <= 3) {
    if (switch_on(kSwForcingChecks))
      E.check_word |= 0x10002800;
    else if (switch_on(kSwCheckFlag))
      E.flags2 |= 0x2000;
  }
  if (A.captures == 0 && rel_rank_of<O>(k) == 0 && switch_on(kSwForcingChecks)) {
    const uint16_t p = cell_add(k, O::up);
    if (on_board(p) && holds_pawn(p, us) && attackers_at(p, us) != 0) {
      const int attackers = count_bits(static_cast<PieceSet>(attackers_at(p, us) | heavy_piece_behind_pawn<C>(p)));
      if (attackers > count_bits(attackers_at(p, them))) E.check_word |= 0x10002800;
    }
  }

  // 2.-3. The base value.
  int v = (A.checker != 0 && A.captures != 0) ? 0 : 86;
  if (A.king_moves == 0 && A.captures == 0) {
    v += 64;
    if (A.interpositions == 0) check_threat_word.low += kNoDefenceMark;
  }

  // 4. The number of defences.
  int n = A.king_moves - A.repeating_king_moves + A.captures + A.interpositions;
  if (A.captures) ++n;
  if (n > 1 && a < kWeakAttack) ++n;
  const bool hard = A.safe_flag || E.pending_win || (A.captures == 0 && A.interpositions == 0);
  if (n == 0 && hard) {
    E.check_word |= 0x10000800;
    return v;
  }
  if (n == 1 && hard) E.flags2 |= 0x0400;
  if (n == 2 && hard && (A.checker == 0 || (cell_piece(A.checker) & 0x17))) E.flags2 |= 0x01000000;

  // 5. A series of checks that keep coming from new cells. (The search keeps no move-series
  // control word, so nothing holds the test back.)
  if ((engine_switches[0] & kSwCheckSeries) && node != nullptr && current_ply >= 8) {
    bool all = true;
    for (int i = 1; i <= 7; i += 2) all = all && ((node - i)->flags & kFlagGivesCheck);
    if (all) {
      int differ = 0;
      for (int i = 1; i <= 7; i += 2)
        if (move_to((node - i)->move) != move_to((node - i - 1)->move)) ++differ;
      if (differ >= 3) E.flags2 |= 0x0800;
    }
  }
  return v;
}

// The seam of the evaluation driver.
template <class C>
int checking_moves_term() {
  return eval_check<C>();
}

#define INSTANTIATE_CHECKING_MOVES(C)                      \
  template int checking_moves_term<C>();                   \
  template int eval_check<C>();                            \
  template void gen_check_evasions<C>();                   \
  template int checker_fork_value<C>();                    \
  template int checker_threat_value<C>();                  \
  template int check_escape_value<C>();                    \
  template int check_attackers_value<C>();                 \
  template int check_attack_bonus<C>(int);                 \
  template int check_line_value<C>(int);                   \
  template bool repeats_in_check_sequence<C>(uint32_t, int); \
  template CheckSequenceWindow check_sequence_window<C>(int);
INSTANTIATE_CHECKING_MOVES(WhiteSide)
INSTANTIATE_CHECKING_MOVES(BlackSide)
