#include "engine/threats.h"

#include "engine/candidate_moves.h"
#include "engine/evaluation.h"
#include "engine/evaluation_state.h"
#include "engine/ply_record.h"
#include "engine/ray_tables.h"
#include "engine/static_exchange.h"
#include "engine/tactical_tests.h"

PieceThreatSummary threat_summary[2];
uint16_t threatened_piece_cell = 0;
uint16_t answered_threat_cell = 0;
int threat_search_margin = 0;
int check_margin = 0;

namespace {
// Thresholds of the second parameter set: the "worth more than 9" test follows the pawn's
// coarse value (10 there, as in the driver's hanging threshold).
constexpr int kBigThreat = by_set(9, 10);
constexpr int kDefenceUnit = 14;
constexpr int kAttackUnit = 29, kAttackUnitPawnHeld = 21;
constexpr int kAttackUnitLate = 43, kAttackUnitPawnHeldLate = 31;
constexpr int kRookOnExchange = 29, kRookNeeded = 36;
constexpr int kOverloadScore = 192;

inline PieceSet bit_of(int b) { return static_cast<PieceSet>(1u << b); }
inline int pop_lowest(PieceSet& s) {
  const int b = __builtin_ctz(s);
  s &= static_cast<PieceSet>(s - 1);
  return b;
}
inline uint16_t cell_of_bit(int colour, int b) { return cell_of_piece(colour, b); }
bool check_given() { return (eval_state.check_word & kFlagGivesCheck) != 0; }

// Appends candidates: every piece of `pieces` (colour) moving to cell `to`.
void add_captures(int colour, PieceSet pieces, uint16_t to, int score, int sub_kind, int value) {
  while (pieces) {
    const int b = pop_lowest(pieces);
    add_move_entry(cell_of_bit(colour, b), to, score, score, 0, sub_kind, 2, value);
  }
}

// The pawns of E (the enemy of the piece on x) that can attack x by a safe pawn move; with
// `append`, a candidate for each of them (kind 2, sub-kind 3, both scores `score`).
template <class E>
PieceSet pawn_threats_on(uint16_t x, bool append, int score) {
  PieceSet all = 0;
  for (int side : {-16, 16}) {
    const uint16_t y = cell_add(x, side - E::up);  // where an E pawn attacks x from
    if (!on_board(y)) continue;
    PieceSet pawns = pawn_attack_in_one<E>(y);
    all |= pawns;
    while (append && pawns) {
      const int b = __builtin_ctz(pawns);
      pawns &= static_cast<PieceSet>(pawns - 1);
      add_move_entry(cell_of_piece(E::us, b), y, score, score, 0, 3, 2, score);
    }
  }
  return all;
}

// The cheapest piece of a set by number (the sets are numbered cheapest first).
inline int cheapest_value(int colour, PieceSet s) { return s ? coarse_of(colour, lowest_bit(s)) : 0; }
}  // namespace

void keep_largest(int* list, int n, int v) {
  for (int i = 0; i < n; ++i)
    if (v > list[i]) {
      for (int j = n - 1; j > i; --j) list[j] = list[j - 1];
      list[i] = v;
      return;
    }
}

template <class C>
PieceSet pawn_attack_in_one(uint16_t y) {
  constexpr int us = C::us, them = C::them;
  if (!on_board(y)) return 0;
  const PieceSet free_pawns = static_cast<PieceSet>(pawns_of(us) & ~pinned_of(us));
  if (cell_empty(y)) {
    const uint16_t below = cell_add(y, -C::up);
    if (on_board(below) && holds_pawn(below, us) && (free_pawns & cell_piece_bit(below)) &&
        safe_square<C>(y, SafeForm::Pawn, cell_piece_bit(below)))
      return cell_piece_bit(below);
    const uint16_t start = cell_add(y, -2 * C::up);
    if (rel_rank_of<C>(y) == 3 && on_board(start) && cell_empty(below) && holds_pawn(start, us) &&
        (free_pawns & cell_piece_bit(start))) {
      // No enemy pawn beside the destination may answer the double step en passant.
      const uint16_t left = cell_add(y, -16), right = cell_add(y, 16);
      const bool ep = (on_board(left) && holds_pawn(left, them)) ||
                      (on_board(right) && holds_pawn(right, them));
      if (!ep && safe_square<C>(y, SafeForm::Pawn, cell_piece_bit(start)))
        return cell_piece_bit(start);
    }
    return 0;
  }
  if (!holds_colour(y, them)) return 0;
  PieceSet capturers = static_cast<PieceSet>(pawn_attackers(y, us) & ~pinned_of(us));
  for (PieceSet s = capturers; s;) {
    const int b = pop_lowest(s);
    if (!safe_square<C>(y, SafeForm::Pawn, bit_of(b))) capturers &= static_cast<PieceSet>(~bit_of(b));
  }
  return capturers;
}

template <class C>
int exchange_threat(uint16_t x, PieceSet a, PieceSet d, int role) {
  constexpr int us = C::us, them = C::them;
  PieceThreatSummary& S = threat_summary[role];
  const PieceSet enemy_xray = xrays_of(x, them);
  if (count_bits(d) > count_bits(static_cast<PieceSet>(a | enemy_xray))) return 0;
  const int value = cell_coarse_value(x);
  // The defenders needed to hold x.
  PieceSet needed = 0;
  if (count_bits(d) < 3) {
    needed = d;
  } else {
    PieceSet att = static_cast<PieceSet>(a | enemy_xray), def = d;
    pop_lowest(att);  // the first capture
    while (att && def) {
      const int dv = coarse_of(us, lowest_bit(def));
      needed |= bit_of(pop_lowest(def));
      if (coarse_of(them, pop_lowest(att)) > dv) break;
    }
  }
  const bool candidates = role == 0 && !check_given();
  for (PieceSet s = needed; s;) {
    const int b = pop_lowest(s);
    const uint16_t dc = cell_of_bit(us, b);
    // A needed knight that an enemy pawn can attack by a safe pawn move.
    if ((knights_of(us) & bit_of(b)) && pawn_threats_on<typename C::Other>(dc, false, 0)) {
      const int v = value < 32 ? value : 32;
      keep_largest(S.pawn_fork, 2, v);
      if (candidates) pawn_threats_on<typename C::Other>(dc, true, v);
    }
    // A needed defender hit by another enemy piece: the overload.
    PieceSet hitters = static_cast<PieceSet>(attackers_of(dc, them) & ~a & ~pinned_of(them));
    while (hitters) {
      const int h = pop_lowest(hitters);
      const uint16_t hc = cell_of_bit(them, h);
      const int diff = coarse_of(us, b) - coarse_of(them, h);
      const int gain = diff + value;
      if (diff <= 0 && gain >= 0) {
        keep_largest(S.overload, 2, gain);
        if (role == 0) add_move_entry(hc, dc, gain, gain, 0, 2, 2, gain);
      }
    }
  }
  // Two threats of the side to move that need the same defender: a double threat.
  if (role == 1) {
    for (int i = 0; i < S.entry_count; ++i)
      if (S.entries[i].needed & needed) {
        const int g = S.entries[i].value < value ? S.entries[i].value : value;
        keep_largest(S.double_threat, 2, g);
      }
  }
  int score = 0;
  if (a & rooks_of(them)) {
    score -= kRookOnExchange;
    if (needed & rooks_of(us)) score += kRookNeeded;
  }
  if (S.entry_count < kExchangeEntries) {
    S.entries[S.entry_count++] = ExchangeEntry{x, needed, a, value};
    S.needed_union |= needed;
    S.attacker_union |= a;
  }
  return score;
}

namespace {
// The analysis of C's pieces; role 0: C has just moved, 1: C is to move.
template <class C>
int analyse_pieces(int role, uint16_t moved, PieceSet mask) {
  constexpr int us = C::us, them = C::them;
  EvalState& E = eval_state;
  PieceThreatSummary& S = threat_summary[role];
  S = PieceThreatSummary{};
  const bool check = check_given() && role == 0;
  const PieceSet enemy_pinned = pinned_of(them);
  const PieceSet own_pinners = pinners_against(them);  // C's sliders pinning enemy pieces
  const PieceSet own_pinned = pinned_of(us);
  const PieceSet enemy_pinners = pinners_against(us);
  const bool late = (board_state().phase_flags & 0x08) != 0;
  int score = 0;
  PieceSet pieces = static_cast<PieceSet>(0x7FFF);
  for (int b = 14; b >= 0; --b) {
    if (!(pieces & bit_of(b))) continue;
    const uint16_t x = cell_of_bit(us, b);
    if (x == 0) continue;
    // 1. Attackers and defenders.
    PieceSet a = static_cast<PieceSet>(attackers_of(x, them) & mask);
    PieceSet d = attackers_and_xrays(x, us);
    if (a == 0 || x == answered_threat_cell) continue;
    if ((a & enemy_pinned) && !(own_pinners & bit_of(b))) {
      a &= static_cast<PieceSet>(~enemy_pinned);
      if (a == 0) continue;
      d &= static_cast<PieceSet>(~own_pinners);
    }
    const int v = coarse_of(us, b);
    if (2 * v > threat_search_margin) threat_search_margin = 2 * v;
    // 2. The exchange value.
    const PieceSet direct = attackers_of(x, us);
    int ex;
    if (d == 0) {
      ex = v;
    } else if ((direct & ~kKingBit) && a == kKingBit) {
      continue;
    } else if (!(direct & ~kKingBit) && count_bits(a) >= 2) {
      ex = v;
    } else {
      const bool keep_pinned = (a & sliders_of(them) & enemy_pinners) &&
                               count_bits(static_cast<PieceSet>(a | xrays_of(x, them))) <= count_bits(d);
      if (!keep_pinned) d &= static_cast<PieceSet>(~own_pinned);
      if (d == 0) {
        ex = v;
      } else {
        ex = static_exchange<C>(x, v, d, a);
        const int limit = (check && a == kKingBit) ? 1 : 2;
        if ((ex > -6 && ex < 6) || (ex <= -6 && count_bits(d) <= 2 && (!(check && a == kKingBit) || count_bits(d) == limit)))
          score += exchange_threat<C>(x, a, d, role);
      }
    }
    // 3. Lost and even pieces.
    if (ex >= 0) {
      if (ex > 0) S.lost |= bit_of(b); else S.even |= bit_of(b);
      if (role == 0 && x == moved) {
        E.surviving_pieces &= static_cast<PieceSet>(~bit_of(b));
        E.check_word |= 0x04;
        if (ex > kBigThreat) E.check_word |= 0x02;
        ex += 1;
      }
      if (check && x != moved && (direct || a != kKingBit)) {
        if (64 * ex > check_margin) check_margin = 64 * ex;
        ex = -1;
        S.lost &= static_cast<PieceSet>(~bit_of(b));
        S.even &= static_cast<PieceSet>(~bit_of(b));
      }
    }
    // 4. The threat and the captures.
    if (ex >= 0 && !check) {
      if (ex > kBigThreat) ex += 2;
      S.exchange_value[b] = static_cast<int16_t>(ex);
      if (role == 0) {
        const int threat = ex > kBigThreat ? ex : v;
        const int limit = v + (direct ? cheapest_value(us, direct) : 0);
        for (PieceSet s = a; s;) {
          const int ab = pop_lowest(s);
          if (s != 0 && direct && coarse_of(them, ab) > limit) break;
          add_move_entry(cell_of_bit(them, ab), x, threat, threat, 0, 1, 2, v);
          if (!direct) break;
        }
      } else if (ex > 0 && cheapest_value(them, a) < v) {
        if (E.node) E.node->threatened_pieces |= bit_of(b);
      }
      if (ex > S.threats[0]) S.threat_cell = x;
      keep_largest(S.threats, 3, ex);
      if (role == 0 && S.threats[0] > kBigThreat) E.check_word |= 0x01;
    } else if (ex >= 0) {
      S.exchange_value[b] = static_cast<int16_t>(ex);
    } else if (ex == -1) {
      S.exchange_value[b] = -1;
    }
    // 5. The defence score.
    if (ex < 9) {
      const int cheapest = lowest_bit(a);
      if (!(pawns_of(them) & bit_of(cheapest))) {
        PieceSet cheaper = pawns_of(us);
        if (!(knights_of(them) & bit_of(cheapest)) && !(bishops_of(them) & bit_of(cheapest)))
          cheaper |= knights_of(us) | bishops_of(us);
        const int n = count_bits(static_cast<PieceSet>(direct & cheaper));
        score += kDefenceUnit * (n > 0 ? n : 1);
      }
      const bool pawn_held = (direct & pawns_of(us)) && !(a & pawns_of(them));
      const int unit = pawn_held ? (late ? kAttackUnitPawnHeldLate : kAttackUnitPawnHeld)
                                 : (late ? kAttackUnitLate : kAttackUnit);
      score -= unit * count_bits(a);
    }
    // 6. Skewers: the first piece behind x on each enemy slider's line.
    for (PieceSet s = static_cast<PieceSet>(a & sliders_of(them)); s;) {
      const int sb = pop_lowest(s);
      const uint16_t sc = cell_of_bit(them, sb);
      const int step = line_step_cells(sc, x);
      if (step == 0) continue;
      uint16_t t = cell_add(x, step * 16);
      while (on_board(t) && cell_empty(t)) t = cell_add(t, step * 16);
      if (!on_board(t) || !holds_colour(t, us)) continue;
      const PieceSet behind = cell_piece_bit(t);
      const int bb = lowest_bit(behind);
      HangingContext ctx{role == 1, static_cast<PieceSet>(threat_summary[0].lost |
                                                          threat_summary[0].needed_union)};
      const int sign = check ? -1 : 0;
      if (bb == 15) {
        score += hanging_piece_penalty<C>(x, b, a, direct, sign, false, ctx);
      } else if (!(pawns_of(us) & behind) &&
                 !((queens_of(us) & behind) && (queens_of(them) & bit_of(sb))) &&
                 (coarse_of(us, bb) > v) &&
                 !(attackers_of(t, them) && attackers_of(t, us))) {
        S.skewered |= bit_of(b);
        S.skewer_sliders |= bit_of(sb);
        score += hanging_piece_penalty<C>(x, b, a, direct, sign, true, ctx);
        int gain = coarse_of(us, bb);
        if (direct) gain -= v;
        if (gain <= 0) gain += cheapest_value(us, direct);
        if (gain > S.skewer_gain) S.skewer_gain = gain;
      }
    }
    // 7. Pawn attacks on pieces: the threat is the piece's value less the pawn's.
    if (!(pawns_of(us) & bit_of(b)) && pawn_threats_on<typename C::Other>(x, false, 0)) {
      const int pv = v - kCoarseValues[kPawn];
      keep_largest(S.pawn_fork, 2, pv);
      if (role == 0) {
        E.check_word |= 0x08;
        if (!check_given()) pawn_threats_on<typename C::Other>(x, true, pv);
      }
    }
  }
  // 8. An en-passant capture after a double step.
  if (role == 0 && E.move && *E.move) {
    const uint16_t from = move_from(*E.move), to = move_to(*E.move);
    if (holds_pawn(to, us) && (cell_rank(to) - cell_rank(from) == 2 || cell_rank(from) - cell_rank(to) == 2)) {
      for (int side : {-16, 16}) {
        const uint16_t c = cell_add(to, side);
        if (on_board(c) && holds_pawn(c, them)) {
          add_move_entry(c, cell_add(to, -C::up), 12, 12, 0, 1, 2, 12);
          E.check_word |= 0x04;
        }
      }
    }
  }
  return score;
}
}  // namespace

template <class C>
int threats_of_mover(uint16_t moved) {
  eval_state.surviving_pieces = 0xFFFF;
  return analyse_pieces<C>(0, moved, 0xFFFF);
}

template <class C>
int threats_of_opponent(PieceSet mask) {
  return analyse_pieces<C>(1, 0, mask);
}

// The pinned-piece and skewer steps need the generator of moves to a cell of the king-safety
// term; until it is part of the program they score nothing.
template <class C>
int pinned_piece_threats(int) {
  return 0;
}

template <class C>
int eval_tactics() {
  constexpr int us = C::us, them = C::them;
  EvalState& E = eval_state;
  threatened_piece_cell = 0;
  threat_search_margin = 0;
  check_margin = 0;
  const bool check = check_given();
  const uint16_t moved = (E.move && *E.move) ? move_to(*E.move) : 0;
  int s;
  if (!check) {
    s = threats_of_mover<C>(moved);
    if (E.check_word & 0x05) threatened_piece_cell = threat_summary[0].threat_cell;
  } else {
    // The checking piece that the king can take: attacked by the king, defended by nothing.
    uint16_t checker = 0;
    const uint16_t k = king_cell(them);
    for (PieceSet a = attackers_of(k, us); a;) {
      const int b = pop_lowest(a);
      const uint16_t c = cell_of_bit(us, b);
      if ((attackers_of(c, them) & kKingBit) && attackers_and_xrays(c, us) == 0) checker = c;
    }
    s = threats_of_mover<C>(checker);
    if (E.check_word & 0x04) threatened_piece_cell = checker;
    else if (E.check_word & 0x01) threatened_piece_cell = threat_summary[0].threat_cell;
  }
  // 2. The side to move's pieces, pins.
  PieceSet mask = 0xFFFF;
  if (moved && on_board(moved) && holds_colour(moved, us)) {
    const PieceSet mb = cell_piece_bit(moved);
    if ((E.surviving_pieces & mb) == 0 && coarse_of(us, lowest_bit(mb)) > kBigThreat)
      mask = static_cast<PieceSet>(~mb);
  }
  s -= threats_of_opponent<typename C::Other>(mask);
  s += pinned_piece_threats<C>(0);
  s -= pinned_piece_threats<typename C::Other>(1);
  // 3. A skewered piece of the side to move that is needed elsewhere.
  if (threat_summary[1].skewered & threat_summary[1].needed_union) s += kOverloadScore;
  // 4. Piece count of the surviving pieces (queens twice).
  auto count = [](int colour, PieceSet within) {
    const PieceSet set = static_cast<PieceSet>(minors_and_sliders_of(colour) & within);
    return count_bits(set) + count_bits(static_cast<PieceSet>(queens_of(colour) & within));
  };
  const int nw = count(us, E.surviving_pieces), nb = count(them, 0xFFFF);
  if (nw > nb) s += 256;
  if (nw < nb) s -= 256;
  // 5. Skewers of the mover's needed defenders.
  if (!check) {
    PieceThreatSummary& M = threat_summary[0];
    for (int i = 0; i < M.entry_count; ++i) {
      const ExchangeEntry& e = M.entries[i];
      if (!(e.needed & M.skewered) || (e.attackers & M.skewer_sliders)) continue;
      if (M.lost & cell_piece_bit(e.cell)) continue;
      int gain = M.skewer_gain + e.value - cheapest_value(them, e.attackers);
      if (gain <= 0) continue;
      if (gain > e.value) gain = e.value;
      keep_largest(M.overload, 2, gain);
      s -= kOverloadScore;
      PieceSet capturers = e.attackers;
      if (attackers_of(e.cell, us)) capturers &= static_cast<PieceSet>(~kKingBit);
      add_captures(them, capturers, e.cell, gain, 2, gain);
    }
  }
  E.lost_set[0] = threat_summary[0].lost;
  E.even_set[0] = threat_summary[0].even;
  E.lost_set[1] = threat_summary[1].lost;
  E.even_set[1] = threat_summary[1].even;
  return s;
}

// Whether the side to move can save its lost pieces needs the move generator to a cell and the
// escape tests; until they are part of the program nothing is added.
template <class C>
int threat_defence() {
  return 0;
}

template <class C>
int threats_against() {
  EvalState& E = eval_state;
  const PieceThreatSummary& M = threat_summary[0];
  const PieceThreatSummary& O = threat_summary[1];
  const int l1 = M.threats[0], l2 = M.threats[1];
  const int o1 = M.overload[0], o2 = M.overload[1];
  const int p1 = M.pawn_fork[0], p2 = M.pawn_fork[1];
  const int t1 = O.threats[0], t2 = O.threats[1];
  const int d1 = O.double_threat[0], d2 = O.double_threat[1];
  const int q1 = O.pawn_fork[0];
  const bool check = check_given();
  const bool two_threats = (t1 && (t2 || d1)) || (d1 && (t1 || d2));
  const int hanging = t1 > d1 ? t1 : d1;
  int s = 0;
  int margin = l1;
  hanging_total = 0;
  if (l1 < 10 && o1 < 10) {
    if (!check) {
      if (t1 || d1) {
        hanging_total = hanging;
        s += threat_defence<C>();
        E.flags2 |= 0x10;
        if (two_threats) E.flags2 |= 0x20;
      }
    } else {
      if ((E.check_word & 0x04) && (l2 || o2)) s = ((l2 > o2 ? l2 : o2) < 19) ? -384 : -768;
      hanging_total = hanging;
      s += threat_defence<C>();
      if (t1 || d1) {
        E.flags2 |= 0x10;
        if (two_threats) E.flags2 |= 0x20;
      }
    }
  } else {
    const bool threat_chosen = o1 < l1;
    margin = threat_chosen ? l1 : o1;
    const bool another = threat_chosen ? (o1 || l2) : (l1 || o2);
    if (another) s = -384;
    if (t1 || d1) {
      hanging_total = hanging;
      E.flags2 |= 0x10;
      s += 29 + threat_defence<C>();
      if (margin < hanging_total && two_threats) E.flags2 |= 0x20;
    }
  }
  if (p1) {
    if (p1 > margin && !check) {
      margin = p1 + p2 / 2;
      E.check_word |= 0x08;
    } else {
      margin += p1 / 2 + p2 / 4;
    }
  }
  if (q1) {
    const bool positive = E.node && static_cast<int16_t>(E.node->static_score - 0x8000) > 0;
    if (!check || (E.check_word & 0x04)) {
      E.hanging_material += 2;
      hanging_total += q1 - 2;
      if (!(E.check_word & 0x05) && positive) E.flags2 |= 0x10;
    } else {
      E.hanging_material += q1;
      if (positive) E.flags2 |= 0x10;
    }
  }
  E.threat_margin = margin;
  return s;
}

// The whole threat analysis: the tactics term and the threats term. Not yet called by the
// evaluation driver (its threat seam still holds the stand-in).
template <class C>
void full_threat_analysis() {
  EvalState& E = eval_state;
  E.tactics_term = eval_tactics<C>();
  E.threat_term = threats_against<C>();
}

#define INSTANTIATE_THREATS(C)                                           \
  template PieceSet pawn_attack_in_one<C>(uint16_t);                     \
  template int exchange_threat<C>(uint16_t, PieceSet, PieceSet, int);    \
  template int threats_of_mover<C>(uint16_t);                            \
  template int threats_of_opponent<C>(PieceSet);                         \
  template int pinned_piece_threats<C>(int);                             \
  template int eval_tactics<C>();                                        \
  template int threat_defence<C>();                                      \
  template int threats_against<C>();                                     \
  template void full_threat_analysis<C>();
INSTANTIATE_THREATS(WhiteSide)
INSTANTIATE_THREATS(BlackSide)
