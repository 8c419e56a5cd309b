#include "engine/threats.h"

#include <array>
#include <cstring>

#include "engine/candidate_moves.h"
#include "engine/centre_masks.h"
#include "engine/evaluation.h"
#include "engine/evaluation_state.h"
#include "engine/evaluation_terms.h"
#include "engine/king_lines.h"
#include "engine/king_safety.h"
#include "engine/ply_record.h"
#include "engine/ray_reach.h"
#include "engine/ray_tables.h"
#include "engine/static_exchange.h"
#include "engine/style_words.h"
#include "engine/tactical_tests.h"
#include "system/compiler_hints.h"

PieceThreatSummary threat_summary[2];
uint16_t threatened_piece_cell = 0;
uint16_t answered_threat_cell = 0;
int threat_search_margin = 0;
int check_margin = 0;

namespace {
// Thresholds of the second parameter set: the "worth more than 9" test follows the pawn's
// coarse value (10 there, as in the driver's hanging threshold).
constexpr int kBigThreat = by_set(9, 10);
// Coarse-unit thresholds follow the second set's coarse values (7/6 of the first); the score
// constants are scaled like every other score.
constexpr int kPawnCoarse = kCoarseValues[kPawn];
constexpr int kQueenCoarse = kCoarseValues[kQueen];
constexpr int kRookCoarse = kCoarseValues[kRook];
constexpr int kMinorCoarse = kCoarseValues[kKnight];
constexpr int kEvenBand = by_set(6, 7);           // exchanges within it count as balanced
constexpr int kSmallThreat = by_set(10, 11);      // L1 and O1 below it: no real threat
constexpr int kSecondThreat = by_set(19, 22);     // a second threat of this size costs double
constexpr int kForkValue = by_set(25, 29);        // a knight fork on a rook or queen
constexpr int kNeededKnightCap = by_set(32, 37);  // a pawn attack on a needed knight
constexpr int kDefenceUnit = by_set(14);
constexpr int kAttackUnit = by_set(29), kAttackUnitPawnHeld = by_set(21);
constexpr int kAttackUnitLate = by_set(43), kAttackUnitPawnHeldLate = by_set(31);
// The defence score by the count of cheaper direct defenders (none counts as one).
constexpr std::array<int, 17> kDefenceByCount = [] {
  std::array<int, 17> t{};
  for (int n = 0; n <= 16; ++n) t[n] = kDefenceUnit * (n > 0 ? n : 1);
  return t;
}();
// The attack unit by phase (late) and by whether a pawn holds the piece against no pawn.
constexpr int kAttackUnits[2][2] = {{kAttackUnit, kAttackUnitPawnHeld},
                                    {kAttackUnitLate, kAttackUnitPawnHeldLate}};
constexpr int kRookOnExchange = by_set(29), kRookNeeded = by_set(36);
constexpr int kPawnDefenderAlone = by_set(106);
constexpr int kThreatenedDefender = by_set(3);
constexpr int kCheckThreat = by_set(384), kCheckThreatBig = by_set(768);
constexpr int kTwoThreats = by_set(384);
constexpr int kThreatAnswered = by_set(29);
constexpr int kPieceCount = by_set(256);
constexpr int kOverloadScore = by_set(192);
// Skewered pieces that cannot step aside: the even exchange, then the rest; the larger values
// when the attacking moves are at least as many as the escapes.
constexpr int kSkewerEven = by_set(36), kSkewerEvenMany = by_set(73);
constexpr int kSkewer = by_set(72), kSkewerMany = by_set(184);
// Threat defence: a held piece or an unsaved piece whose loss adds nothing to the hanging
// material.
constexpr int kHeldBonus = by_set(384), kUnsavedBonus = by_set(256);

inline PieceSet bit_of(int b) { return static_cast<PieceSet>(1u << b); }
inline int pop_lowest(PieceSet& s) {
  const int b = __builtin_ctz(s);
  s &= static_cast<PieceSet>(s - 1);
  return b;
}
// A board cell's coarse value, read without a 16-bit wrap of the offset (a board cell's words
// lie far below 0x10000).
inline int coarse_value_at(uint16_t cell) { return read_u16(board_base() + cell + kCellCoarse); }
// attackers_and_xrays of a board cell, its two neighbouring words read as one.
static_assert(xray_word(kWhite) == attackers_word(kWhite) + 2 &&
              xray_word(kBlack) == attackers_word(kBlack) + 2);
// (A board cell's words lie far below 0x10000: the offset needs no 16-bit wrap.)
inline PieceSet attackers_and_xrays_at(uint16_t cell, int colour) {
  const uint32_t words = read_u32(board_base() + cell + attackers_word(colour));
  return static_cast<PieceSet>(words | (words >> 16));
}
bool check_given() { return (eval_state.check_word & kFlagGivesCheck) != 0; }

// Appends candidates: every piece of `pieces` (colour) moving to cell `to`.
void add_captures(int colour, PieceSet pieces, uint16_t to, int score, int sub_kind, int value) {
  for (uint64_t s = pieces; s; s &= s - 1) {
    const int b = __builtin_ctzll(s);
    add_move_entry(cell_of_bit(colour, b), to, score, score, 0, sub_kind, 2, value);
  }
}

// pawn_threats_on past its pre-test.
// (By `append` as a constant: without candidates only the first side's answer may be needed.)
template <class E, bool append>
[[gnu::noinline]] PieceSet pawn_threats_near(uint16_t x, int score) {
  PieceSet all = 0;
  // (The two sides written out, the file to the left first.)
  const auto side = [&](int step) __attribute__((always_inline)) {
    const uint16_t y = cell_add(x, step - E::up);  // where an E pawn attacks x from
    if (!on_board(y)) return;
    PieceSet pawns = pawn_attack_in_one<E>(y);
    all |= pawns;
    while (append && pawns) {
      const int b = __builtin_ctz(pawns);
      pawns &= static_cast<PieceSet>(pawns - 1);
      add_move_entry(cell_of_bit(E::us, b), y, score, score, 0, 3, 2, score);
    }
  };
  side(-16);
  // (Without candidates the callers only ask whether there is one: the left one answers.)
  if (!append && all) return all;
  side(16);
  return all;
}

// The pawns of E (the enemy of the piece on x) that can attack x by a safe pawn move; with
// `append`, a candidate for each of them (kind 2, sub-kind 3, both scores `score`); without,
// only whether there is one counts (a non-empty answer may leave some out).
template <class E, bool append>
inline PieceSet pawn_threats_on(uint16_t x, int score) {
  // No pawn of E stands where one move could bring it to attack x.
  const unsigned square = square_of_cell(x);
  const uint64_t near = pawns_by_file(E::us) & kPawnSourceMasks.mask[E::us][square];
  if (!near) return 0;
  // A pawn that can step onto an empty cell beside x's front (the cell is on the board when the
  // side has source squares).
  const uint64_t occupancy = board_state().occupancy;
  constexpr int back = E::us == kWhite ? -8 : 8;  // one rank towards E's side
  for (int side = 0; side < 2; ++side)
    if ((near & kPawnStepSourcesBySide[side].mask[E::us][square]) &&
        !((occupancy >> (static_cast<int>(square) + back + 2 * side - 1)) & 1))
      return pawn_threats_near<E, append>(x, score);
  // Else only pawns that capture, on a piece of x's side beside x's front.
  if (!(near & kPawnCaptureSources.mask[E::us][square])) return 0;
  const uint16_t left = cell_add(x, -16 - E::up), right = cell_add(x, 16 - E::up);
  if (!(on_board(left) && holds_colour(left, E::them)) &&
      !(on_board(right) && holds_colour(right, E::them)))
    return 0;
  return pawn_threats_near<E, append>(x, score);
}

// A mirror-invariant order of C's pieces of equal value: the higher coarse value first, then the
// lower relative rank, then the lower file. Piece numbers differ between a position and its
// colour-flipped twin, so they must not break ties. (Out of line: only ties reach it.)
template <class C>
[[gnu::noinline]] bool ranks_before(int a, int b) {
  const int va = value_of_bit(C::us, a), vb = value_of_bit(C::us, b);
  if (va != vb) return va > vb;
  const uint16_t ca = cell_of_bit(C::us, a), cb = cell_of_bit(C::us, b);
  const int ra = rel_rank_of<C>(ca), rb = rel_rank_of<C>(cb);
  if (ra != rb) return ra < rb;
  return cell_file(ca) < cell_file(cb);
}

// The cheapest of C's pieces in a set, ties broken by ranks_before (not by number).
template <class C>
int cheapest_invariant(PieceSet s) {
  int best = -1;
  for (; s;) {
    const int b = pop_lowest(s);
    if (best < 0 || value_of_bit(C::us, b) < value_of_bit(C::us, best) ||
        (value_of_bit(C::us, b) == value_of_bit(C::us, best) && !ranks_before<C>(b, best)))
      best = b;
  }
  return best;
}

// A knight of the enemy that can jump, safely, to a cell from which it attacks C's rook on x and
// another rook or the queen of C: the fork's value enters the pawn-and-fork list; for the mover
// the flag and the candidates follow.
template <class C>
int knight_forks(uint16_t x, int role) {
  using E = typename C::Other;
  constexpr int us = C::us, them = C::them;
  static constexpr int kJumps[8] = {0x210, 0x1F0, 0x120, 0xE0, -0x210, -0x1F0, -0x120, -0xE0};
  const PieceSet knights = static_cast<PieceSet>(knights_of(them) & ~pinned_of(them));
  if (!knights) return 0;
  // The fork cells: a jump from x, from another rook or the queen of C, and from a knight.
  uint64_t reach = 0;
  for (PieceSet s = knights; s;)
    reach |= kSquareTables.knight[square_of_cell(cell_of_bit(them, pop_lowest(s)))];
  uint64_t cells = kSquareTables.knight[square_of_cell(x)] & reach;
  if (!cells) return 0;
  uint64_t second = 0;
  for (PieceSet s = static_cast<PieceSet>((rooks_of(us) | queens_of(us)) & ~piece_bit_at(x)); s;)
    second |= kSquareTables.knight[square_of_cell(cell_of_bit(us, pop_lowest(s)))];
  cells &= second;
  if (!cells) return 0;
  PieceSet found_any = 0;
  for (int j : kJumps) {
    const uint16_t y = cell_add(x, j);
    if (!on_board(y) || !((cells >> square_of_cell(y)) & 1) || holds_colour(y, them)) continue;
    const uint64_t from_y = kSquareTables.knight[square_of_cell(y)];
    PieceSet jumpers = 0;
    for (PieceSet s = knights; s;) {
      const int b = pop_lowest(s);
      if ((from_y >> square_of_cell(cell_of_bit(them, b))) & 1) jumpers |= bit_of(b);
    }
    if (!safe_square<E>(y, SafeForm::Minor, jumpers)) continue;
    found_any |= jumpers;
    if (role == 0 && !check_given()) add_captures(them, jumpers, y, kForkValue, 3, kForkValue);
  }
  if (!found_any) return 0;
  keep_largest(threat_summary[role].pawn_fork, 2, kForkValue);
  if (role == 0) eval_state.check_word |= 0x08;
  return 0;
}

// The cheapest piece of a set by number (the sets are numbered cheapest first).
inline int cheapest_value(int colour, PieceSet s) { return s ? value_of_bit(colour, lowest_bit(s)) : 0; }
}  // namespace

void keep_largest(int* list, int n, int v) {
  for (int i = 0; i < n; ++i)
    if (v > list[i]) {
      for (int j = n - 1; j > i; --j) list[j] = list[j - 1];
      list[i] = v;
      return;
    }
}

namespace {
// movers_attacking, inlined where a lost piece's rescue is looked for.
template <class C>
[[gnu::always_inline]] inline PieceSet pieces_attacking(uint16_t target, PieceSet pieces,
                                                        bool any_one) {
  constexpr int us = C::us;
  if (holds_colour(target, us)) pieces &= static_cast<PieceSet>(~piece_bit_at(target));
  PieceSet found = 0;
  const int t = static_cast<int>(square_of_cell(target));
  // Pawns: onto an empty cell from which they attack the target, by a step or a double step
  // (looked for only when a pawn stands two or three ranks behind it on a file beside it).
  if ((pieces & pawns_of(us)) && (pawns_by_file(us) & kPawnStepSources.mask[us][t])) {
    for (int f = -1; f <= 1; f += 2) {
      const uint16_t pawn = pawn_stepping_to_attack<C>(target, f);
      if (pawn && (pieces & piece_bit_at(pawn))) {
        found |= piece_bit_at(pawn);
        if (any_one) return found;
      }
    }
  }
  // Knights: onto a cell a jump away from both.
  for (PieceSet s = static_cast<PieceSet>(pieces & knights_of(us)); s; s &= static_cast<PieceSet>(s - 1)) {
    const int b = __builtin_ctz(s);
    const unsigned from = square_of_cell(cell_of_bit(us, b));
    for (uint64_t cells = kSquareTables.knight[from] & kSquareTables.knight[t]; cells; cells &= cells - 1) {
      const uint16_t to = static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(__builtin_ctzll(cells))));
      if (holds_colour(to, us) || !safe_square<C>(to, SafeForm::Minor)) continue;
      found |= bit_of(b);
      if (any_one) return found;
      break;
    }
  }
  // Sliders: onto a cell they attack (their cover, the cells whose attack words hold them) with
  // nothing between, that sees the target along a line of their kind with nothing between (an
  // open cell of the target's lines).
  const PieceSet sliders = static_cast<PieceSet>(pieces & sliders_of(us));
  if (!sliders) return found;
  const uint64_t occupancy = board_state().occupancy;
  const PieceSet queens = static_cast<PieceSet>(sliders & queens_of(us));
  const PieceSet rooks = static_cast<PieceSet>(sliders & rooks_of(us));
  const PieceSet bishops = static_cast<PieceSet>(sliders & bishops_of(us));
  // The target's lines; a cell on them sees the target when nothing stands between.
  const uint64_t diagonal_lines = kLineMasks.diagonal[t], straight_lines = kLineMasks.straight[t];
  // By kind, each with its own lines and safe-square form (the cheapest kind first).
  for (PieceSet s = bishops; s; s &= static_cast<PieceSet>(s - 1)) {
    const int b = __builtin_ctz(s);
    if (!slider_comes_to_attack<C>(b, t, diagonal_lines, occupancy, SafeForm::Minor)) continue;
    found |= bit_of(b);
    if (any_one) return found;
  }
  for (PieceSet s = rooks; s; s &= static_cast<PieceSet>(s - 1)) {
    const int b = __builtin_ctz(s);
    if (!slider_comes_to_attack<C>(b, t, straight_lines, occupancy, SafeForm::Rook)) continue;
    found |= bit_of(b);
    if (any_one) return found;
  }
  const uint64_t queen_lines = straight_lines | diagonal_lines;
  for (PieceSet s = queens; s; s &= static_cast<PieceSet>(s - 1)) {
    const int b = __builtin_ctz(s);
    if (!slider_comes_to_attack<C>(b, t, queen_lines, occupancy, SafeForm::Queen)) continue;
    found |= bit_of(b);
    if (any_one) return found;
  }
  return found;
}
}  // namespace

template <class C>
PieceSet movers_attacking(uint16_t target, PieceSet pieces, bool any_one) {
  return pieces_attacking<C>(target, pieces, any_one);
}

namespace {
// The move finder's scores of a route (value -1): the target's coarse value less a unit, a
// minor's for a knight and a pawn's for the others.
constexpr int kRoutePawnUnit = by_set(12, 14);
constexpr int kRouteMinorUnit = by_set(44, 51);
// The line directions (kLineSteps order: straight 0-3, diagonal 4-7) as directions of the
// square tables.
constexpr std::array<int, 8> kLineSquareDirections = [] {
  std::array<int, 8> dirs{};
  for (int d = 0; d < 8; ++d)
    for (int i = 0; i < 8; ++i)
      if (kDirectionSteps[i] == kLineRankSteps[d] * 16 + kLineFileSteps[d]) dirs[d] = i;
  return dirs;
}();

// append_attacking_moves, inlined where the defenders' raiders and the pinned pieces' attackers
// are looked for (its most frequent callers).
// (Found as movers_attacking finds them; the routes appended in the move finder's order: pawns,
// knights, then the sliders by number, each one's directions in line order, nearest cell first.)
// `enemy_target`: the target holds a piece of C's enemy (none of `pieces` stands there); `open`:
// the target's open lines worked out first, which pays where many sliders are looked at.
template <class C, bool enemy_target = false, bool open = false>
[[gnu::always_inline]] inline PieceSet attacking_moves(uint16_t target, PieceSet pieces, int sub_kind) {
  constexpr int us = C::us;
  if (!enemy_target && holds_colour(target, us)) pieces &= static_cast<PieceSet>(~piece_bit_at(target));
  PieceSet found = 0;
  const int t = static_cast<int>(square_of_cell(target));
  const uint16_t* const places = board_state().piece_cells + 16 * us;  // C's row of cells
  // The finder's score: the target's coarse value less a unit, a minor's for a knight.
  const auto append = [target, sub_kind](uint16_t from, uint16_t to, int unit) {
    const int value = coarse_value_at(target);
    add_move_entry(from, to, value > unit ? value - unit : 0, 0, 0, sub_kind, 2, 0);
  };
  if ((pieces & pawns_of(us)) && (pawns_by_file(us) & kPawnStepSources.mask[us][t])) {
    for (int f = -1; f <= 1; f += 2) {
      const uint16_t pawn = pawn_stepping_to_attack<C>(target, f);
      if (pawn && (pieces & piece_bit_at(pawn))) {
        found |= piece_bit_at(pawn);
        append(pawn, cell_add(target, -C::up + f * 0x10), kRoutePawnUnit);
      }
    }
  }
  // Knights: onto a cell a jump away from both; a knight that has one gives each of its routes.
  for (uint64_t s = static_cast<PieceSet>(pieces & knights_of(us)); s; s &= s - 1) {
    const int b = __builtin_ctzll(s);
    const uint16_t from = places[b];
    bool comes = false;
    for (uint64_t cells = centre_masks_detail::kLeapersByCell.knight[from >> 4] & kSquareTables.knight[t]; cells; cells &= cells - 1) {
      const uint16_t to = static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(__builtin_ctzll(cells))));
      if (holds_colour(to, us) || !safe_square<C>(to, SafeForm::Minor)) continue;
      comes = true;
      break;
    }
    if (!comes) continue;
    found |= bit_of(b);
    const DeltaEntry& e = delta_entry(target, from);
    for (int slot = 0; slot < 2; ++slot) {
      if (!e.knight_route[slot]) continue;
      const uint16_t to = cell_add(from, e.knight_route[slot] * 16);
      if (on_board(to) && !holds_colour(to, us) && safe_square<C>(to, SafeForm::Minor))
        append(from, to, kRouteMinorUnit);
    }
  }
  const PieceSet sliders = static_cast<PieceSet>(pieces & sliders_of(us));
  if (!sliders) return found;
  const uint64_t occupancy = board_state().occupancy;
  const PieceSet queens = static_cast<PieceSet>(sliders & queens_of(us));
  const PieceSet rooks = static_cast<PieceSet>(sliders & rooks_of(us));
  const PieceSet bishops = static_cast<PieceSet>(sliders & bishops_of(us));
  // With `open`, only the open cells of the target's lines (those that see it with nothing
  // between).
  const uint64_t diagonal_lines = !open ? kLineMasks.diagonal[t] : (bishops | queens) ? open_diagonal_of(t, occupancy) : 0;
  const uint64_t straight_lines = !open ? kLineMasks.straight[t] : (rooks | queens) ? open_straight_of(t, occupancy) : 0;
  // By kind, each slider's safe cells kept; then the movers' routes by number. A cell it covers
  // on the target's lines counts when nothing stands between it and either.
  uint64_t safe_cells[16];
  PieceSet slider_movers = 0;
  const SliderCover* const covers = slider_covers() + 16 * us;
  // A slider's cover stops at the first piece but the enemy king: only a slider whose cover
  // holds that king (one that attacks it) can have something between it and a cell of its
  // cover. (Without a king the cell's word read is no board cell's: any slider it holds is
  // only tested in full.)
  // (Read for a slider with cells on the lines only.)
  const auto king_attackers = [] { return attackers_at(king_cell(C::them), us); };
  // (Each set walked in 64 bits: its bit numbers need no widening.)
  const auto look = [&](PieceSet set, uint64_t lines, SafeForm form) __attribute__((always_inline)) {
    for (uint64_t s = set; s; s &= s - 1) {
      const int b = __builtin_ctzll(s);
      uint64_t cells = covers[b].direct & lines;
      if (!cells) continue;
      if (king_attackers() & bit_of(b)) [[unlikely]] {
        const int from = static_cast<int>(square_of_cell(places[b]));
        for (uint64_t c = cells; c; c &= c - 1)
          if (kBetweenMasks.mask[from][__builtin_ctzll(c)] & occupancy) cells &= ~(c & (0 - c));
        if (!cells) continue;
      }
      uint64_t safe = 0;
      for (; cells; cells &= cells - 1) {
        const int square = __builtin_ctzll(cells);
        const uint16_t to = static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(square)));
        // (The path to the target first: it rules out most cells.)
        if ((!open && (kBetweenMasks.mask[square][t] & occupancy)) || holds_colour(to, us)) continue;
        if (safe_square<C>(to, form)) safe |= uint64_t{1} << square;
      }
      if (!safe) continue;
      safe_cells[b] = safe;
      slider_movers |= bit_of(b);
    }
  };
  look(bishops, diagonal_lines, SafeForm::Minor);
  look(rooks, straight_lines, SafeForm::Rook);
  look(queens, straight_lines | diagonal_lines, SafeForm::Queen);
  found |= slider_movers;
  for (uint64_t s = slider_movers; s; s &= s - 1) {
    const int b = __builtin_ctzll(s);
    const uint16_t from = places[b];
    const uint64_t safe = safe_cells[b];
    if (!(safe & (safe - 1))) {
      append(from, static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(__builtin_ctzll(safe)))), kRoutePawnUnit);
      continue;
    }
    const int from_square = static_cast<int>(square_of_cell(from));
    // (Unrolled: each direction's ray and its nearest-square test are then constants.)
#pragma GCC unroll 8
    for (int d = 0; d < 8; ++d) {
      const int dir = kLineSquareDirections[d];
      for (uint64_t ahead = safe & kSquareTables.rays[dir][from_square]; ahead;) {
        const int square = nearest_square(ahead, dir);
        ahead &= ~(uint64_t{1} << square);
        append(from, static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(square))), kRoutePawnUnit);
      }
    }
  }
  return found;
}
}  // namespace

template <class C>
PieceSet append_attacking_moves(uint16_t target, PieceSet pieces, int sub_kind) {
  return attacking_moves<C>(target, pieces, sub_kind);
}

namespace {
// The enemy knights or sliders of the kind of C's piece on x (when it is not pinned): every cell
// from which one of them would attack x, x's piece attacks too, so none can come there safely
// and movers_attacking never finds them for x on the board as it stands.
template <class C>
PieceSet struck_back(uint16_t x) {
  constexpr int us = C::us, them = C::them;
  const PieceSet piece = piece_bit_at(x);
  if (pinned_of(us) & piece) return 0;
  if (knights_of(us) & piece) return knights_of(them);
  if (bishops_of(us) & piece) return bishops_of(them);
  if (rooks_of(us) & piece) return rooks_of(them);
  if (queens_of(us) & piece) return queens_of(them);
  return 0;
}
// The capturers (C's pawns that take on y) for which y is safe. Out of line: few cells have any.
template <class C>
[[gnu::noinline]] PieceSet safe_pawn_captures(uint16_t y, PieceSet capturers) {
  for (PieceSet s = capturers; s;) {
    const int b = pop_lowest(s);
    if (!safe_square<C>(y, SafeForm::Pawn, bit_of(b))) capturers &= static_cast<PieceSet>(~bit_of(b));
  }
  return capturers;
}
}  // namespace

// (Inlined into pawn_threats_near, its one caller.)
template <class C>
[[gnu::always_inline]] PieceSet pawn_attack_in_one(uint16_t y) {
  constexpr int us = C::us, them = C::them;
  if (!on_board(y)) return 0;
  // (Read where a pawn of C is found: most cells have none.)
  const auto free_pawns = [] { return static_cast<PieceSet>(pawns_of(us) & ~pinned_of(us)); };
  if (cell_empty(y)) {
    const uint16_t below = cell_add(y, -C::up);
    if (on_board(below) && holds_pawn(below, us) && (free_pawns() & piece_bit_at(below)) &&
        safe_square<C>(y, SafeForm::Pawn, piece_bit_at(below)))
      return piece_bit_at(below);
    const uint16_t start = cell_add(y, -2 * C::up);
    if (rel_rank_of<C>(y) == 3 && on_board(start) && cell_empty(below) && holds_pawn(start, us) &&
        (free_pawns() & piece_bit_at(start))) {
      // No enemy pawn beside the destination may answer the double step en passant.
      const uint16_t left = cell_add(y, -16), right = cell_add(y, 16);
      const bool ep = (on_board(left) && holds_pawn(left, them)) ||
                      (on_board(right) && holds_pawn(right, them));
      if (!ep && safe_square<C>(y, SafeForm::Pawn, piece_bit_at(start)))
        return piece_bit_at(start);
    }
    return 0;
  }
  if (!holds_colour(y, them)) return 0;
  const PieceSet capturers = static_cast<PieceSet>(attackers_at(y, us) & pawns_of(us) & ~pinned_of(us));
  return capturers ? safe_pawn_captures<C>(y, capturers) : PieceSet{0};
}

namespace {
// The overload of C's needed defender b (on dc) of a piece worth `value` by the enemy pieces
// `hitters` that hit it. (Out of line: few needed defenders are hit.)
template <class C>
[[gnu::noinline]] void overloads(PieceSet hitters, int b, uint16_t dc, int value, int role) {
  constexpr int us = C::us, them = C::them;
  PieceThreatSummary& S = threat_summary[role];
  for (uint64_t s = hitters; s; s &= s - 1) {
    const int h = __builtin_ctzll(s);
    const uint16_t hc = cell_of_bit(them, h);
    const int diff = value_of_bit(us, b) - value_of_bit(them, h);
    const int gain = diff + value;
    if (diff <= 0 && gain >= 0) {
      keep_largest(S.overload, 2, gain);
      if (role == 0) add_move_entry(hc, dc, gain, gain, 0, 2, 2, gain);
    }
  }
}

// The exchange-list entry and overload test for a balanced exchange on x (C's piece), with the
// enemy's x-rays of x; `role` 0 for the mover's pieces, 1 for the side to move's; `check` as in
// the analysis. Inlined where the analysis calls it. `lone`: a lone attacker without x-rays and
// a lone defender, the counts already tested by the caller.
template <class C, bool check, bool lone = false>
[[gnu::always_inline]] inline int exchange_entry(uint16_t x, PieceSet a, PieceSet d,
                                                 PieceSet enemy_xray, int role) {
  constexpr int us = C::us, them = C::them;
  PieceThreatSummary& S = threat_summary[role];
  // (Else the attackers, more than a lone one without x-rays, are counted with their x-rays.)
  if (!lone && count_bits(d) > count_bits(static_cast<PieceSet>(a | enemy_xray))) return 0;
  const int value = coarse_value_at(x);
  // The defenders needed to hold x.
  PieceSet needed = 0;
  if (lone || count_bits(d) < 3) {
    needed = d;
  } else {
    PieceSet att = static_cast<PieceSet>(a | enemy_xray), def = d;
    pop_lowest(att);  // the first capture
    while (att && def) {
      const int db = cheapest_invariant<C>(def);
      const int dv = value_of_bit(us, db);
      needed |= bit_of(db);
      def &= static_cast<PieceSet>(~bit_of(db));
      if (value_of_bit(them, pop_lowest(att)) > dv) break;
    }
  }
  const bool candidates = role == 0 && !check;
  // Each needed defender b.
  const auto defender = [&](int b) __attribute__((always_inline)) {
    const uint16_t dc = cell_of_bit(us, b);
    // A needed knight that an enemy pawn can attack by a safe pawn move.
    // (One look: with candidates they are appended as the pawns are found.)
    if (knights_of(us) & bit_of(b)) {
      const int knight_threat = value < kNeededKnightCap ? value : kNeededKnightCap;
      if (candidates ? pawn_threats_on<typename C::Other, true>(dc, knight_threat)
                     : pawn_threats_on<typename C::Other, false>(dc, knight_threat))
        keep_largest(S.pawn_fork, 2, knight_threat);
    }
    // A needed defender hit by another enemy piece: the overload.
    if (role == 1) return;
    if (const PieceSet hitters = static_cast<PieceSet>(attackers_at(dc, them) & ~a & ~pinned_of(them)))
      overloads<C>(hitters, b, dc, value, role);
  };
  // (The side to move's overloads are never read: for it only the needed knights count. A lone
  // defender is the one needed: no loop.)
  if constexpr (lone) {
    if (role == 0 || (needed & knights_of(us))) defender(__builtin_ctz(needed));
  } else {
    for (uint64_t s = role == 0 ? needed : static_cast<PieceSet>(needed & knights_of(us)); s; s &= s - 1)
      defender(__builtin_ctzll(s));
  }
  // Two threats of the side to move that need the same defender: a double threat. (The union
  // holds the needed defenders of every entry so far.)
  if (role == 1 && (S.needed_union & needed)) {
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
    // (Of the side to move's entries only the needed defenders and the value are read.)
    ExchangeEntry& entry = S.entries[S.entry_count++];
    if (role == 0) entry = ExchangeEntry{x, needed, a, value};
    else entry.needed = needed, entry.value = value;
    S.needed_union |= needed;
  }
  return score;
}
}  // namespace

namespace {
// The mover's gain by a skewer of its piece worth `value`, defended by `direct`, with `behind`
// (a piece of C) behind it. (Out of line: worked out in the loop, its cheapest defender would
// be found for every piece.)
template <class C>
[[gnu::noinline]] int skewer_gain(PieceSet behind, PieceSet direct, int value) {
  int gain = value_of_bit(C::us, __builtin_ctz(behind));
  if (direct) gain -= value;
  if (gain <= 0) gain += cheapest_value(C::us, direct);
  return gain;
}

// Word k of v replaced by the 16-bit word at p.
// (pinsrw from memory: the compiler builds the vector with a load, a move and an unpack.)
template <int k>
[[gnu::always_inline]] inline __m128i insert_word(__m128i v, const uint8_t* p) {
  asm("pinsrw %2, %1, %0" : "+x"(v) : "m"(*reinterpret_cast<const uint16_t*>(p)), "i"(k));
  return v;
}

// The context of the mover's hanging-piece penalties (the first half's).
constexpr HangingContext kFirstHalfContext{};

// The cell of the piece the mover's analysis treats as moved. (Read where it is compared: kept
// in a local it only takes a stack slot.)
uint16_t analysed_move_cell = 0;

// The analysis of C's pieces; role 0: C has just moved (every enemy piece counts as an
// attacker), 1: C is to move (no piece has just moved). `check`: C's move gives check (role 0
// only).

template <class C, int role, bool check>
int analyse_pieces(PieceSet mask) {
  constexpr int us = C::us, them = C::them;
  if constexpr (role == 0) mask = 0xFFFF;
  const auto moved = [] { return role == 0 ? analysed_move_cell : uint16_t{0}; };
  EvalState& E = eval_state;
  PieceThreatSummary& S = threat_summary[role];
  S.clear();
  // (The pin sets are read where they are needed: kept in locals they only take stack slots.)
  const auto enemy_pinned = [] { return pinned_of(them); };
  const auto own_pinners = [] { return pinners_against(them); };  // C's sliders pinning enemy pieces
  const auto own_pinned = [] { return pinned_of(us); };
  const auto enemy_pinners = [] { return pinners_against(us); };
  const auto late = [] { return (board_state().phase_flags & 0x08) != 0; };
  int score = 0;
  // The pieces on the board (the king aside) with an attacker of the mask, the answered one
  // left out, found first without branching; the loop then visits them highest number first.
  // Each piece's guard word holds the enemy's attackers of its cell (a captured piece's is
  // stale: the kind sets leave it out).
  // (The words go into two vectors, pieces 0-7 and 8-14, and are tested together.)
  const BoardState& state = board_state();
  const uint8_t* const B = board_base();
  const uint16_t* const guard = &state.piece_guard_word[16 * us];
  // (Each word inserted straight from the board: two instructions a word.)
  __m128i low = _mm_cvtsi32_si128(read_u16(B + guard[0]));
  __m128i high = _mm_cvtsi32_si128(read_u16(B + guard[8]));
  low = insert_word<1>(low, B + guard[1]);
  low = insert_word<2>(low, B + guard[2]);
  low = insert_word<3>(low, B + guard[3]);
  low = insert_word<4>(low, B + guard[4]);
  low = insert_word<5>(low, B + guard[5]);
  low = insert_word<6>(low, B + guard[6]);
  low = insert_word<7>(low, B + guard[7]);
  high = insert_word<1>(high, B + guard[9]);
  high = insert_word<2>(high, B + guard[10]);
  high = insert_word<3>(high, B + guard[11]);
  high = insert_word<4>(high, B + guard[12]);
  high = insert_word<5>(high, B + guard[13]);
  high = insert_word<6>(high, B + guard[14]);
  // The words kept for the loop, limited to the mask: piece b's enemy attackers are word b.
  // (Only a mask that leaves a piece out changes them.)
  if (role == 1 && mask != 0xFFFF) {
    const __m128i keep = _mm_set1_epi16(static_cast<short>(mask));
    low = _mm_and_si128(low, keep);
    high = _mm_and_si128(high, keep);
  }
  alignas(16) uint16_t hit_by[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(hit_by), low);
  _mm_store_si128(reinterpret_cast<__m128i*>(hit_by + 8), high);
  const __m128i zero = _mm_setzero_si128();
  const __m128i unhit = _mm_packs_epi16(_mm_cmpeq_epi16(low, zero), _mm_cmpeq_epi16(high, zero));
  // (Walked in 64 bits: its bit numbers need no widening.)
  uint64_t attacked = static_cast<PieceSet>(~_mm_movemask_epi8(unhit));
  attacked &= static_cast<PieceSet>(pawns_of(us) | minors_and_sliders_of(us));
  const uint16_t answered = answered_threat_cell;
  if (answered != 0 && holds_colour(answered, us))
    attacked &= ~uint64_t{piece_bit_at(answered)};
  // C's rows of cells and coarse values, by piece number.
  const uint16_t* const own_cells = state.piece_cells + 16 * us;
  const uint16_t* const own_values = state.piece_coarse_values + 16 * us;
  const uint16_t* const enemy_cells = state.piece_cells + 16 * them;
  while (attacked) {
    const int b = 63 - __builtin_clzll(attacked);
    attacked ^= uint64_t{1} << b;
    // (The piece's cell is read where it is used.)
    const auto cell = [b, own_cells] { return own_cells[b]; };
    // 1. Attackers and defenders.
    PieceSet a = hit_by[b];
    // (The attackers and x-ray words of a side are neighbours: read as one.)
    static_assert(xray_word(us) == attackers_word(us) + 2);
    const uint32_t words = read_u32(board_base() + cell() + attackers_word(us));
    PieceSet d = static_cast<PieceSet>(words | (words >> 16));
    if ((a & enemy_pinned()) && !(own_pinners() & bit_of(b))) {
      a &= static_cast<PieceSet>(~enemy_pinned());
      if (a == 0) continue;
      d &= static_cast<PieceSet>(~own_pinners());
    }
    // (The piece is attacked: its word was not zero, and emptied by the pins it was passed over.)
    CHESS_ASSUME(a != 0);
    // (The piece's value is read where it is used.)
    const auto value = [b, own_values] { return static_cast<int>(own_values[b]); };
    if (2 * value() > threat_search_margin) threat_search_margin = 2 * value();
    // 2. The exchange value.
    const PieceSet direct = static_cast<PieceSet>(words);
    int ex;
    // (Defended by more than the king: tested once for the two cases below.)
    const bool held = (direct & ~kKingBit) != 0;
    if (d == 0) {
      ex = value();
    } else if (held ? a == kKingBit : (a & (a - 1)) != 0) {
      // Only the king attacks a piece held by others: nothing to count. Several attackers of a
      // piece that no more than the king defends directly: it is lost.
      if (held) continue;
      ex = value();
    } else {
      const PieceSet enemy_xray = xrays_at(cell(), them);
      // (Only a pinned defender can be dropped: without one there is nothing to test.)
      if (d & own_pinned()) {
        const bool keep_pinned = (a & sliders_of(them) & enemy_pinners()) &&
                                 count_bits(static_cast<PieceSet>(a | enemy_xray)) <= count_bits(d);
        if (!keep_pinned) d &= static_cast<PieceSet>(~own_pinned());
      }
      if (d == 0) {
        ex = value();
      } else {
        if (!(a & (a - 1)) && !enemy_xray) {
          // A lone attacker without x-rays behind it: its capture ends the exchange. Its entry
          // needs a lone defender (with more the exchange is not balanced), and then every
          // value below the even band's top counts.
          ex = lone_attacker_exchange<C>(cell(), value(), d, __builtin_ctz(a));
          if (ex < kEvenBand && at_most_one(d)) score += exchange_entry<C, check, true>(cell(), a, d, 0, role);
        } else {
          ex = static_exchange_here<C>(cell(), value(), d, a);
          // (With check and the king as the only attacker, only a lone defender counts here.)
          if ((ex > -kEvenBand && ex < kEvenBand) || (ex <= -kEvenBand && count_bits(d) <= 2 && (!(check && a == kKingBit) || count_bits(d) == 1)))
            score += exchange_entry<C, check>(cell(), a, d, enemy_xray, role);
        }
      }
    }
    // 3. Lost and even pieces.
    if (ex >= 0) {
      if (ex > 0) S.lost |= bit_of(b); else S.even |= bit_of(b);
      if (role == 0 && cell() == moved()) {
        // (The set starts full and each piece comes once: its bit is still set.)
        E.surviving_pieces ^= bit_of(b);
        E.check_word |= 0x04;
        if (ex > kBigThreat) E.check_word |= 0x02;
        ex += 1;
      }
      if (check && cell() != moved() && (direct || a != kKingBit)) {
        if (64 * ex > check_margin) check_margin = 64 * ex;
        ex = -1;
        S.lost &= static_cast<PieceSet>(~bit_of(b));
        S.even &= static_cast<PieceSet>(~bit_of(b));
      }
    }
    // 4. The threat and the captures.
    if (ex >= 0 && !check) {
      if (ex > kBigThreat) ex += 2;
      if (role == 1) S.exchange_value[b] = static_cast<int16_t>(ex);
      if (role == 0) {
        int threat = ex > kBigThreat ? ex : value();
        if (cell() == moved() && (engine_switches[2] & kSwMateThreats)) threat += threat / 2;
        // One capture by the first attacker when it is alone or x undefended; else the
        // attackers by number up to one worth more than x and its cheapest defender (the last
        // one always).
        if (!direct || at_most_one(a)) {
          add_move_entry(enemy_cells[__builtin_ctz(a)], cell(), threat, threat, 0, 1, 2, value());
        } else {
          const int limit = value() + cheapest_value(us, direct);
          for (PieceSet s = a; s;) {
            const int ab = pop_lowest(s);
            if (s != 0 && value_of_bit(them, ab) > limit) break;
            add_move_entry(enemy_cells[ab], cell(), threat, threat, 0, 1, 2, value());
          }
        }
      } else if (ex > 0 && cheapest_value(them, a) < value()) {
        if (E.node) E.node->threatened_pieces |= bit_of(b);
      }
      // The two largest threats (keep_largest written out: the threat cell goes with the first).
      // (Only the mover's threat cell is read.)
      if (ex > S.threats[0]) {
        if (role == 0) S.threat_cell = cell();
        S.threats[1] = S.threats[0];
        S.threats[0] = ex;
      } else {
        if (role == 0 && ex == S.threats[0] && S.threat_cell &&
            ranks_before<C>(b, lowest_bit(piece_bit_at(S.threat_cell))))
          S.threat_cell = cell();
        if (ex > S.threats[1]) S.threats[1] = ex;
      }
    }
    // 5. The defence score.
    if (ex < kBigThreat) {
      const PieceSet cheapest = static_cast<PieceSet>(a & -a);
      // (Most pieces have one attacker: it alone is counted.)
      const int attackers = a & (a - 1) ? count_bits(a) : 1;
      if (pawns_of(them) & cheapest) {
        // The cheapest attacker a pawn: no defence counts, and no pawn holds the piece against
        // no pawn.
        score -= kAttackUnits[late()][0] * attackers;
      } else {
        const bool minor = ((knights_of(them) | bishops_of(them)) & cheapest) != 0;
        const PieceSet cheaper =
            static_cast<PieceSet>(pawns_of(us) | (minor ? 0 : knights_of(us) | bishops_of(us)));
        // (At most one such defender counts one unit.)
        const PieceSet counted = static_cast<PieceSet>(direct & cheaper);
        score += counted & (counted - 1) ? kDefenceByCount[count_bits(counted)] : kDefenceUnit;
        // (A lone attacker, the cheapest, is no pawn.)
        const bool pawn_held = (direct & pawns_of(us)) && (attackers == 1 || !(a & pawns_of(them)));
        score -= kAttackUnits[late()][pawn_held] * attackers;
      }
    }
    // 6. Skewers: the first piece behind x on each enemy slider's line.
    for (PieceSet s = static_cast<PieceSet>(a & sliders_of(them)); s;) {
      const int sb = pop_lowest(s);
      // (Walked cell by cell on the board's words: the first piece is mostly near, and a line
      // that runs off the board ends on a border cell's code.)
      const int bytes = delta_entry(enemy_cells[sb], cell()).step * 16;
      if (bytes == 0) continue;
      unsigned t = cell();
      uint16_t code;
      do {
        t += bytes;
        code = read_u16(board_base() + t + kCellPiece);
      } while (code == 0);
      // A piece of C (the code not empty: its border and colour bits decide).
      if ((code & (kBorderCode | kPcBlack)) != (us == kBlack ? kPcBlack : 0)) continue;
      const PieceSet behind = piece_bit_at(t);
      // (The king by its set: its bit alone. The number's test on a set that is not empty: a
      // mask of the bits up to b would be worked out on entering the loop, for every piece.)
      const bool king = behind == kKingBit;
      const bool skewer = !king && !(pawns_of(us) & behind) &&
                          !((queens_of(us) & behind) && (queens_of(them) & bit_of(sb))) &&
                          // more valuable, or of equal value and numbered higher
                          behind != 0 && __builtin_ctz(behind) > b &&
                          !(attackers_at(t, them) && attackers_at(t, us));
      // (The context is made only where a penalty reads it: most analyses have none.)
      if (!king && !skewer) continue;
      // The skewers' context: only the second half reads the mover's sets, which are final by
      // then. (The first half's is read no further than its flag: a constant one serves.)
      HangingContext second{};
      if constexpr (role == 1) {
        const PieceThreatSummary& M = threat_summary[0];
        second = HangingContext{true, static_cast<PieceSet>(M.lost | M.needed_union), bit_of(sb),
                                M.skewered, partially_pinned_of(them)};
      }
      const HangingContext& ctx = role == 1 ? second : kFirstHalfContext;
      if (!skewer) {
        score += hanging_piece_penalty_as<C, false, check>(cell(), b, a, direct, ctx);
      } else {
        S.skewered |= bit_of(b);
        S.skewer_sliders |= bit_of(sb);
        score += hanging_piece_penalty_as<C, true, check>(cell(), b, a, direct, ctx);
        // (Only the mover's skewer gain is read.)
        if (role == 1) continue;
        const int gain = skewer_gain<C>(behind, direct, value());
        if (gain > S.skewer_gain) S.skewer_gain = gain;
      }
    }
    // 7. Pawn attacks on pieces: the threat is the piece's value less the pawn's.
    // (One look: the mover's candidates are appended as the pawns are found.)
    const int pv = value() - kPawnCoarse;
    if (!(pawns_of(us) & bit_of(b)) &&
        pawn_threats_on<typename C::Other, role == 0 && !check>(cell(), pv)) {
      keep_largest(S.pawn_fork, 2, pv);
      if (role == 0) E.check_word |= 0x08;
    }
    // A rook forked by an enemy knight together with a rook or queen.
    if (rooks_of(us) & bit_of(b)) score += knight_forks<C>(cell(), role);
  }
  // (The largest threat only grows: its flag is set once.)
  if (role == 0 && S.threats[0] > kBigThreat) E.check_word |= 0x01;
  // 8. An en-passant capture after a double step. (Without check the analysed cell is the
  // move's destination: the move is read only where a pawn of C stands there.)
  if (role == 0 && (check || holds_pawn(moved(), us)) && E.move && *E.move) {
    const uint16_t from = move_from(*E.move), to = move_to(*E.move);
    if (holds_pawn(to, us) && (cell_rank(to) - cell_rank(from) == 2 || cell_rank(from) - cell_rank(to) == 2)) {
      for (int side : {-16, 16}) {
        const uint16_t c = cell_add(to, side);
        if (on_board(c) && holds_pawn(c, them)) {
          add_move_entry(c, cell_add(to, -C::up), kPawnCoarse, kPawnCoarse, 0, 1, 2, kPawnCoarse);
          E.check_word |= 0x04;
        }
      }
    }
  }
  return score;
}
}  // namespace

// (Inlined into eval_tactics, its one caller: there each call site knows whether the move
// gives check.)
template <class C>
[[gnu::always_inline]] inline int threats_of_mover(uint16_t moved) {
  eval_state.surviving_pieces = 0xFFFF;
  analysed_move_cell = moved;
  return check_given() ? analyse_pieces<C, 0, true>(0xFFFF) : analyse_pieces<C, 0, false>(0xFFFF);
}

// (Inlined into eval_tactics, its one caller.)
template <class C>
[[gnu::always_inline]] inline int threats_of_opponent(PieceSet mask) {
  return analyse_pieces<C, 1, false>(mask);
}

namespace {
// The directions of cell differences are the line steps' (the first occupied cell beyond is
// found by its direction's ray).
static_assert([] {
  for (int i = 0; i < 239; ++i)
    if (kDirectionOfDifference[i] < 0 ? kLineStepByDifference[i] != 0
                                      : kLineStepByDifference[i] != kDirectionSteps[kDirectionOfDifference[i]])
      return false;
  return true;
}());
// The first occupied cell beyond x on the line from `from` through x, 0 when none.
uint16_t first_beyond(uint16_t from, uint16_t x) {
  const int dir = direction_between(from, x);
  if (dir < 0) return 0;
  const uint64_t beyond = kSquareTables.rays[dir][square_of_cell(x)] & board_state().occupancy;
  return beyond ? static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(nearest_square(beyond, dir)))) : 0;
}
// Marks candidates [from, end) taken when `drop` says so.
template <class F>
void mark_taken(MoveListEntry* from, F drop) {
  if (candidate_ply == nullptr || from == nullptr) return;
  for (MoveListEntry* e = from; e < candidate_ply->candidate_end; ++e)
    if (drop(*e)) {
      e->from = static_cast<int16_t>(static_cast<uint16_t>(e->from) | kCandidateTaken);
      e->to = 0;
      e->score = -100;
      e->order = -100;
    }
}
MoveListEntry* candidate_mark() { return candidate_ply ? candidate_ply->candidate_end : nullptr; }
}  // namespace

namespace {
// (By summary as a constant: the side to move's has no candidates to give.)
template <class C, int flag>
[[gnu::noinline]] int pinned_piece_threats_of() {
  using E = typename C::Other;
  constexpr int us = C::us, them = C::them;
  const PieceThreatSummary& S = threat_summary[flag];
  const PieceThreatSummary& T = threat_summary[1 - flag];  // the enemy's pieces
  const bool generate = flag == 0 && !check_given();
  // The enemy pieces that can come to attack: not the king, not pinned.
  const PieceSet raiders = static_cast<PieceSet>(~kKingBit & ~pinned_of(them));
  int s = 0;
  // 1. Pinned pieces: the enemy's moves that attack them become candidates (unless a pinner can
  // be taken). They score nothing, so without candidates there is nothing to do.
  if (generate && !(pinners_against(us) & (T.lost | T.even))) {
    const uint16_t k = king_cell(us);
    for (uint64_t p = static_cast<PieceSet>(pinned_of(us) & ~S.lost); p; p &= p - 1) {
      const int b = __builtin_ctzll(p);
      const uint16_t x = cell_of_bit(us, b);
      if (x == 0) continue;
      // Only the pieces that have a route give candidates.
      MoveListEntry* start = candidate_mark();
      if (!attacking_moves<E, true, true>(x, raiders, 3)) continue;
      // A piece stepping onto the pin line between x and the pinner blocks its own pin.
      const uint16_t pinner = first_beyond(k, x);
      if (pinner == 0) continue;
      // (The cells between, read once: a pinner next to x leaves none, and nothing to mark.)
      const uint64_t line = kBetweenMasks.mask[square_of_cell(x)][square_of_cell(pinner)];
      if (!line) continue;
      const int pin_step = line_step_cells(x, pinner);
      mark_taken(start, [&](const MoveListEntry& e) {
        const uint16_t to = static_cast<uint16_t>(e.to), from = static_cast<uint16_t>(e.from);
        if (!((line >> square_of_cell(to)) & 1)) return false;
        const int move_step = line_step_cells(from, to);
        return move_step != pin_step && move_step != -pin_step;
      });
    }
  }
  // 2. Skewered pieces, while none of the sliders doing it can be taken itself (the enemy's own
  // lost and even sets decide).
  if (S.skewered && !(S.skewer_sliders & (T.lost | T.even))) {
    for (uint64_t p = static_cast<PieceSet>(S.skewered & ~S.lost & ~pinned_of(us)); p; p &= p - 1) {
      const int b = __builtin_ctzll(p);
      const uint16_t x = cell_of_bit(us, b);
      if (x == 0) continue;
      const int v = value_of_bit(us, b);
      const PieceSet a = static_cast<PieceSet>(attackers_at(x, them) & ~pinned_of(them));
      const PieceSet d = static_cast<PieceSet>(attackers_at(x, us) & ~pinned_of(us));
      const int cheapest_attacker = a ? value_of_bit(them, lowest_bit(a)) : 0;
      // Outnumbered once the further attack (the move or the x-ray) comes in: as many defenders
      // as attackers no longer hold it.
      const bool weak = d == 0 || count_bits(d) <= count_bits(a) || (a && cheapest_attacker < v);
      const bool held_back = d == 0 || value_of_bit(us, lowest_bit(d)) >= cheapest_attacker;
      const bool may_score = a && weak && held_back;
      // Without candidates the movers only matter to a piece that can score.
      if (!generate && !may_score) continue;
      MoveListEntry* start = candidate_mark();
      const PieceSet comers = static_cast<PieceSet>(raiders & ~struck_back<C>(x));
      const PieceSet movers = generate ? attacking_moves<E, true, true>(x, comers, 3)
                                       : movers_attacking<E>(x, comers);
      int moves = count_bits(movers);
      if (generate && movers) ++moves;
      const bool attacked = movers != 0 || xrays_at(x, them) != 0;
      bool scored = false;
      if (attacked && may_score) {
        // The piece stays on its line (it is treated as pinned): its escapes only count.
        int escapes = 0;
        escape_square<C>(x, &escapes, nullptr);
        const bool many = moves >= escapes;
        if (d && v <= cheapest_attacker && count_bits(a) == count_bits(d))
          s -= many ? kSkewerEvenMany : kSkewerEven;
        else
          s -= many ? kSkewerMany : kSkewer;
        scored = true;
      }
      if (!scored && generate && movers)
        mark_taken(start, [](const MoveListEntry& e) { return cell_empty(static_cast<uint16_t>(e.to)); });
    }
  }
  return s;
}
}  // namespace

template <class C>
int pinned_piece_threats(int flag) {
  // Nothing skewered, and no pinned piece to give candidates for: nothing to do.
  if (!threat_summary[flag].skewered && (flag != 0 || !pinned_of(C::us) || check_given())) return 0;
  return flag == 0 ? pinned_piece_threats_of<C, 0>() : pinned_piece_threats_of<C, 1>();
}

namespace {
// Which enemy pieces could exploit C's needed defender d (on dc) of entry e, and the routes of
// those that do not already bear on d or on the entry's cell: the generator appends them as
// candidates and returns their pieces.
template <class C>
PieceSet raiders_of_defender(const ExchangeEntry& e, int d, uint16_t dc) {
  using E = typename C::Other;
  constexpr int us = C::us, them = C::them;
  // (The enemy's kind sets are read in the branches that use them.)
  const auto pawns = [] { return pawns_of(them); };
  const auto knights = [] { return knights_of(them); };
  const auto bishops = [] { return bishops_of(them); };
  const auto rooks = [] { return rooks_of(them); };
  const PieceSet defenders = static_cast<PieceSet>(attackers_at(dc, us) & ~pinned_of(us));
  PieceSet raiders;
  if (defenders == 0 || defenders == kKingBit) {  // nothing but the king holds it
    raiders = static_cast<PieceSet>(0xFFFF);
  } else if (defenders & ~e.needed & attackers_and_xrays_at(e.cell, us)) {
    // Another defender can take back on the entry's cell: only cheaper raiders pay.
    if (d == 15) raiders = static_cast<PieceSet>(knights() | sliders_of(them) | pawns());
    else if (queens_of(us) & bit_of(d)) raiders = static_cast<PieceSet>(rooks() | bishops() | knights() | pawns());
    else if (rooks_of(us) & bit_of(d)) raiders = static_cast<PieceSet>(bishops() | knights() | pawns());
    else raiders = pawns();
  } else {
    const int both = value_of_bit(us, d) + e.value;
    if (both > kQueenCoarse) raiders = static_cast<PieceSet>(knights() | sliders_of(them) | pawns());
    else if (both > kRookCoarse) raiders = static_cast<PieceSet>(rooks() | bishops() | knights() | pawns());
    else if (both > kMinorCoarse) raiders = static_cast<PieceSet>(bishops() | knights() | pawns());
    else raiders = pawns();
  }
  raiders &= static_cast<PieceSet>(~pinned_of(them) & ~kKingBit);
  if (!raiders) return 0;
  raiders &= static_cast<PieceSet>(~attackers_and_xrays_at(dc, them) & ~attackers_and_xrays_at(e.cell, them));
  // (The pieces struck back are looked up only while some raider is left.)
  if (!raiders) return 0;
  raiders &= static_cast<PieceSet>(~struck_back<C>(dc));
  if (!raiders) return 0;
  // Only the pieces that have a route give candidates.
  return attacking_moves<E, true>(dc, raiders, 2);
}
}  // namespace

// (Inlined into threat_analysis, its one caller in the engine.)
template <class C>
[[gnu::always_inline]] inline int eval_tactics() {
  constexpr int us = C::us, them = C::them;
  EvalState& E = eval_state;
  threatened_piece_cell = 0;
  threat_search_margin = 0;
  check_margin = 0;
  // (Read where they are used: kept in locals across the analyses they only take registers.)
  const auto check = [] { return check_given(); };
  const auto moved = [] {
    const EvalState& e = eval_state;
    return (e.move && *e.move) ? move_to(*e.move) : uint16_t{0};
  };
  int s;
  if (!check()) {
    s = threats_of_mover<C>(moved());
    if (E.check_word & 0x05) threatened_piece_cell = threat_summary[0].threat_cell;
  } else {
    // The checking piece that the king can take: attacked by the king, defended by nothing.
    uint16_t checker = 0;
    const uint16_t k = king_cell(them);
    for (PieceSet a = attackers_at(k, us); a;) {
      const int b = pop_lowest(a);
      const uint16_t c = cell_of_bit(us, b);
      if ((attackers_at(c, them) & kKingBit) && attackers_and_xrays_at(c, us) == 0) checker = c;
    }
    s = threats_of_mover<C>(checker);
    if (E.check_word & 0x04) threatened_piece_cell = checker;
    else if (E.check_word & 0x01) threatened_piece_cell = threat_summary[0].threat_cell;
  }
  // 2. The side to move's pieces, pins.
  PieceSet mask = 0xFFFF;
  // (Only a piece the analysis has taken off the surviving set can be left out.)
  if (E.surviving_pieces != 0xFFFF && moved() && on_board(moved()) && holds_colour(moved(), us)) {
    const PieceSet mb = piece_bit_at(moved());
    if ((E.surviving_pieces & mb) == 0 && value_of_bit(us, lowest_bit(mb)) > kBigThreat)
      mask = static_cast<PieceSet>(~mb);
  }
  s -= threats_of_opponent<typename C::Other>(mask);
  s += pinned_piece_threats<C>(0);
  s -= pinned_piece_threats<typename C::Other>(1);
  // 3. A skewered piece of the side to move that is needed elsewhere.
  if (threat_summary[1].skewered & threat_summary[1].needed_union) s += kOverloadScore;
  // 4. Piece count of the surviving pieces (queens twice).
  // (The two sides' sets counted at once: a kind's white and black words are neighbours, read
  // as one, and the knights and sliders with the queens make one 64-bit word whose bytes are
  // counted together.)
  {
    static_assert(kWhite == 0 && kBlack == 1);  // White's word the low one
    const BoardState& b = board_state();
    uint32_t knights, sliders, queens;
    std::memcpy(&knights, &b.kind_sets[kSetKnights], sizeof knights);
    std::memcpy(&sliders, &b.kind_sets[kSetSliders], sizeof sliders);
    std::memcpy(&queens, &b.kind_sets[kSetQueens], sizeof queens);
    // The mover's pieces limited to the surviving ones.
    const uint32_t within = us == kWhite ? 0xFFFF0000u | E.surviving_pieces
                                         : 0x0000FFFFu | uint32_t{E.surviving_pieces} << 16;
    const uint64_t word = ((knights | sliders) & within) | uint64_t{queens & within} << 32;
    // (The word changes only where a piece is taken or a pawn promotes: the term is kept with the
    // word it was counted from. No word holds a king's bit, so none equals the first one kept.)
    static uint64_t counted_word = ~uint64_t{0};
    static int count_term = 0;
    if (word != counted_word) {
      counted_word = word;
      uint64_t v = word;
      v -= (v >> 1) & 0x5555555555555555u;
      v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
      v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;  // each byte's count
      v += v >> 32;
      v += v >> 8;  // byte 0: White's count, byte 2: Black's
      const int white = static_cast<int>(v & 0xFF), black = static_cast<int>((v >> 16) & 0xFF);
      const int nw = us == kWhite ? white : black, nb = us == kWhite ? black : white;
      count_term = nw > nb ? kPieceCount : nw < nb ? -kPieceCount : 0;
    }
    s += count_term;
  }
  // 5. Skewers of the mover's needed defenders.
  if (!check()) {
    PieceThreatSummary& M = threat_summary[0];
    // (Only an entry whose needed defenders are skewered counts: the union says whether any is.)
    for (int i = 0; (M.needed_union & M.skewered) && i < M.entry_count; ++i) {
      const ExchangeEntry& e = M.entries[i];
      if (!(e.needed & M.skewered) || (e.attackers & M.skewer_sliders)) continue;
      if (M.lost & piece_bit_at(e.cell)) continue;
      int gain = M.skewer_gain + e.value - cheapest_value(them, e.attackers);
      if (gain <= 0) continue;
      if (gain > e.value) gain = e.value;
      keep_largest(M.overload, 2, gain);
      s -= kOverloadScore;
      PieceSet capturers = e.attackers;
      if (attackers_at(e.cell, us)) capturers &= static_cast<PieceSet>(~kKingBit);
      add_captures(them, capturers, e.cell, gain, 2, gain);
    }
    // The enemy pieces that could come to attack a needed defender.
    for (int i = 0; i < M.entry_count; ++i) {
      const ExchangeEntry& e = M.entries[i];
      for (uint64_t n = e.needed; n; n &= n - 1) {
        const int d = __builtin_ctzll(n);
        const uint16_t dc = cell_of_bit(us, d);
        if (dc == 0) continue;
        s -= kThreatenedDefender * (raiders_of_defender<C>(e, d, dc) != 0);
      }
    }
  }
  // (Each summary's lost and even sets are neighbours, as are the state's two lost sets and its
  // two even sets: the four words interleaved in one step.)
  static_assert(offsetof(PieceThreatSummary, even) == offsetof(PieceThreatSummary, lost) + 2 &&
                offsetof(EvalState, even_set) == offsetof(EvalState, lost_set) + 4);
  {
    uint32_t mover_sets, other_sets;
    std::memcpy(&mover_sets, &threat_summary[0].lost, sizeof mover_sets);
    std::memcpy(&other_sets, &threat_summary[1].lost, sizeof other_sets);
    const __m128i sets = _mm_unpacklo_epi16(_mm_cvtsi32_si128(static_cast<int>(mover_sets)),
                                            _mm_cvtsi32_si128(static_cast<int>(other_sets)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(E.lost_set), sets);
  }
  return s;
}

namespace {
// Can O (the side to move) save its piece on x, attacked by C's set a? The defence moves are
// tried when O's cheapest defender is worth no more than C's cheapest attacker and C has at most
// one attacker more than O has defenders; then an escape (unpinned pieces) or an interposition
// against a sliding cheapest attacker. (Inlined at its two calls in threat_defence.)
template <class O>
[[gnu::always_inline]] inline bool can_save(uint16_t x, PieceSet a, bool common_defence) {
  constexpr int us = O::us, them = O::them;
  // (The tests only read: the escape, most often found, is looked for first, and the sets the
  // others need are read after it.)
  if (!(pinned_of(us) & piece_bit_at(x))) {
    if (escape_square<O>(x, nullptr, nullptr)) return true;
  }
  const PieceSet d = static_cast<PieceSet>(attackers_at(x, us) & ~pinned_of(us));
  const int ab = lowest_bit(a);
  const int av = value_of_bit(them, ab);
  const uint16_t ac = cell_of_bit(them, ab);
  const PieceSet helpers = static_cast<PieceSet>(~kKingBit & ~pinned_of(us));
  // (A lone attacker is never more than one above the defenders: counted only when there are more.)
  if ((d == 0 || value_of_bit(us, lowest_bit(d)) <= av) &&
      (!(a & (a - 1)) || count_bits(a) <= count_bits(d) + 1) &&
      pieces_attacking<O>(x, helpers, true))
    return true;
  if (common_defence && defender_routes<O>(x, ac, helpers)) return true;
  if ((sliders_of(them) & (1u << ab)) && king_distance(x, ac) > 1 &&
      defender_routes<O>(x, ac, helpers))
    return true;
  return false;
}
}  // namespace

template <class C>
int threat_defence() {
  using O = typename C::Other;
  constexpr int us = C::us, them = C::them;
  EvalState& E = eval_state;
  const PieceThreatSummary& M = threat_summary[0];
  const PieceThreatSummary& S = threat_summary[1];
  const bool check = check_given();
  // (The depth, read last, only where the king is attacked: most calls go on without it.)
  if (!check && E.king_attack_set[0] != 0 && (E.node == nullptr || (E.node->depth_word & 1) == 0))
    return 0;
  const PieceSet mover_taken = static_cast<PieceSet>(M.lost | M.even);
  auto raise = [&](int v, int bonus) {
    if (v > E.hanging_material) E.hanging_material = v;
    else return bonus;
    return 0;
  };
  int s = 0;
  // 1-2. Lost pieces held by a pin or a skewer: `holders` are C's sliders doing it.
  // (Inlined at both calls: out of line, its captures were laid out on every call.)
  auto held = [&](PieceSet pieces, PieceSet holders) __attribute__((always_inline)) {
    for (uint64_t p = pieces; p; p &= p - 1) {
      const int b = __builtin_ctzll(p);
      const uint16_t x = cell_of_bit(them, b);
      if (x == 0) continue;
      const PieceSet a = static_cast<PieceSet>(attackers_at(x, us) & ~pinned_of(us));
      if (a == 0 || (a & mover_taken)) continue;
      const int v = value_of_bit(them, b);
      const int av = value_of_bit(us, lowest_bit(a));
      const PieceSet d = static_cast<PieceSet>(attackers_at(x, them) & ~pinned_of(them));
      // (Without a gain nothing is counted: the answers are not looked for.)
      const int gain = d ? v - av : v;
      if (gain <= 0) continue;
      const bool answered =
          (d && value_of_bit(them, lowest_bit(d)) < av) ||
          movers_attacking<O>(x, static_cast<PieceSet>(~kKingBit & ~pinned_of(them)), true);
      if (answered) continue;
      bool exploited = false;
      for (PieceSet h = static_cast<PieceSet>(a & holders); h && !exploited;) {
        const int hb = pop_lowest(h);
        exploited = value_of_bit(us, hb) < v ||
                    !defender_routes<O>(x, cell_of_bit(us, hb),
                                        static_cast<PieceSet>(~kKingBit & ~pinned_of(them)));
      }
      if (!exploited) continue;
      E.check_word |= 0x400000;
      s += raise(gain, kHeldBonus);
    }
  };
  // (Most analyses have neither: each set is tested before the walk is called.)
  if (const PieceSet p = static_cast<PieceSet>(pinned_of(them) & S.lost)) held(p, pinners_against(them));
  if (const PieceSet p = static_cast<PieceSet>(S.skewered & S.lost & ~pinned_of(them)))
    held(p, S.skewer_sliders);
  if (check) return s;
  // 3. Every lost piece of the side to move: can it be saved?
  auto attackers_taken = [&](uint16_t x) {
    return (attackers_at(x, us) & mover_taken) != 0;
  };
  for (uint64_t p = S.lost; p; p &= p - 1) {
    const int b = __builtin_ctzll(p);
    const uint16_t x = cell_of_bit(them, b);
    if (x == 0 || attackers_taken(x)) continue;
    const PieceSet a = attackers_at(x, us);
    if (a == 0 || can_save<O>(x, a, false)) continue;
    int v = S.exchange_value[b];
    // Taking the piece may cost the attacker: the answer recaptures it.
    const uint16_t ac = cell_of_bit(us, lowest_bit(a));
    if (v >= value_of_bit(them, b) &&
        (attackers_at(ac, them) & ~pinned_of(them) & ~piece_bit_at(x)))
      v -= value_of_bit(us, lowest_bit(a));
    s += raise(v, kUnsavedBonus);
  }
  // 4. Two lost pieces cannot both be saved when each is hit by something cheaper.
  if (S.lost & (S.lost - 1)) {
    int first = -1, second = -1;
    for (uint64_t p = S.lost; p; p &= p - 1) {
      const int b = __builtin_ctzll(p);
      auto above = [&](int o) {
        return o < 0 || S.exchange_value[b] > S.exchange_value[o] ||
               (S.exchange_value[b] == S.exchange_value[o] && ranks_before<O>(b, o));
      };
      if (above(first)) {
        second = first;
        first = b;
      } else if (above(second)) {
        second = b;
      }
    }
    const uint16_t x1 = cell_of_bit(them, first), x2 = cell_of_bit(them, second);
    if (x1 && x2 && !attackers_taken(x1) && !attackers_taken(x2)) {
      auto cheaper_hit = [&](int b, uint16_t x) {
        const PieceSet a = attackers_at(x, us);
        return a && value_of_bit(us, lowest_bit(a)) < value_of_bit(them, b);
      };
      const bool h1 = cheaper_hit(first, x1), h2 = cheaper_hit(second, x2);
      if (h1 && h2) {
        raise(S.exchange_value[second], 0);
      } else if (h1 != h2) {
        const int other = h1 ? second : first;
        const uint16_t xo = h1 ? x2 : x1;
        const PieceSet a = attackers_at(xo, us);
        // (The rescue is looked for only when the value would raise the hanging material.)
        if (a && S.exchange_value[other] > E.hanging_material && !can_save<O>(xo, a, true))
          raise(S.exchange_value[other], 0);
      }
    }
  }
  return s;
}

namespace {
// The mover's knights and sliders held even by a lone pawn: each one that has an unpinned
// defender other than a pawn, whose exchange entry needs exactly one pawn, that pawn alone on its
// file, and whose own file holds a pawn of the mover.
template <class C>
int pawn_held_pieces() {
  constexpr int us = C::us;
  const PieceThreatSummary& M = threat_summary[0];
  // Only even pieces count: without an even knight or slider there is nothing to look for.
  if (!(M.even & minors_and_sliders_of(us))) return 0;
  int s = 0;
  for (int i = 0; i < M.entry_count; ++i) {
    const ExchangeEntry& e = M.entries[i];
    const PieceSet piece = piece_bit_at(e.cell);
    if (!(M.even & piece) || !(minors_and_sliders_of(us) & piece)) continue;
    if (!(attackers_at(e.cell, us) & ~pawns_of(us) & ~pinned_of(us))) continue;
    if (count_bits(e.needed) != 1 || !(e.needed & pawns_of(us))) continue;
    const int pawn_file = cell_file(cell_of_bit(us, lowest_bit(e.needed)));
    if (count_bits(static_cast<PieceSet>(pawn_file_byte(us, pawn_file))) != 1) continue;
    if (!file_has_pawn(us, cell_file(e.cell))) continue;
    s += kPawnDefenderAlone;
  }
  return s;
}
}  // namespace

template <class C>
[[gnu::always_inline]] inline int threats_against() {
  constexpr int us = C::us, them = C::them;
  EvalState& E = eval_state;
  const PieceThreatSummary& M = threat_summary[0];
  const PieceThreatSummary& O = threat_summary[1];
  int l1 = M.threats[0];
  // (The summaries' other values are read where they are used: kept in locals they only take
  // stack slots.)
  const int& l2 = M.threats[1];
  const int &o1 = M.overload[0], &o2 = M.overload[1];
  const int &p1 = M.pawn_fork[0], &p2 = M.pawn_fork[1];
  const int &t1 = O.threats[0], &t2 = O.threats[1];
  const int &d1 = O.double_threat[0], &d2 = O.double_threat[1];
  const int& q1 = O.pawn_fork[0];
  const auto check = [] { return check_given(); };
  // (Worked out only where a threat of the side to move is found.)
  const auto two_threats = [&] { return (t1 && (t2 || d1)) || (d1 && (t1 || d2)); };
  const auto hanging = [&] { return t1 > d1 ? t1 : d1; };
  int s = 0;
  int margin = l1;
  hanging_total = 0;
  // 1. A knight of the mover that can come to defend the most threatened piece with check.
  if (l1 && (E.check_word & 0x05) && (engine_switches[0] & kSwForcingChecks) && M.threat_cell) {
    const uint16_t m = M.threat_cell, k = king_cell(them);
    const DeltaEntry& route = delta_entry(k, m);
    // Most cells have no route: the sets below are worked out only when one does.
    if (route.knight_route[0] || route.knight_route[1]) {
      const PieceSet piece = piece_bit_at(m);
      const PieceSet enemy_free = static_cast<PieceSet>(~pinned_of(them));
      const PieceSet a = static_cast<PieceSet>(attackers_at(m, them) & enemy_free);
      const PieceSet cheapest = a ? bit_of(lowest_bit(a)) : PieceSet{0};
      for (int slot = 0; slot < 2; ++slot) {
        if (!route.knight_route[slot]) continue;
        const uint16_t y = cell_add(m, route.knight_route[slot] * 16);
        if (!on_board(y)) continue;
        const PieceSet knights = static_cast<PieceSet>(attackers_at(y, us) & knights_of(us) &
                                                       ~pinned_of(us) & ~piece);
        const PieceSet guards = static_cast<PieceSet>(attackers_at(y, them) & enemy_free & ~cheapest);
        if (!knights || guards) continue;
        E.check_word |= 0x10;
        l1 /= 2;
        if (slot == 0) margin = l1;
      }
    }
  }
  if (l1 < kSmallThreat && o1 < kSmallThreat) {
    if (!check()) {
      s -= pawn_held_pieces<C>();
      if (t1 || d1) {
        hanging_total = hanging();
        s += threat_defence<C>();
        E.flags2 |= 0x10;
        if (two_threats()) E.flags2 |= 0x20;
      }
    } else {
      if ((E.check_word & 0x04) && (l2 || o2)) s = ((l2 > o2 ? l2 : o2) < kSecondThreat) ? -kCheckThreat : -kCheckThreatBig;
      hanging_total = hanging();
      s += threat_defence<C>();
      if (t1 || d1) {
        E.flags2 |= 0x10;
        if (two_threats()) E.flags2 |= 0x20;
      }
    }
  } else {
    const bool threat_chosen = o1 < l1;
    margin = threat_chosen ? l1 : o1;
    const bool another = threat_chosen ? (o1 || l2) : (l1 || o2);
    if (another) s = -kTwoThreats;
    if (t1 || d1) {
      hanging_total = hanging();
      E.flags2 |= 0x10;
      s += kThreatAnswered + threat_defence<C>();
      if (margin < hanging_total && two_threats()) E.flags2 |= 0x20;
    }
  }
  if (p1) {
    if (p1 > margin && !check()) {
      margin = p1 + p2 / 2;
      E.check_word |= 0x08;
    } else {
      margin += p1 / 2 + p2 / 4;
    }
  }
  if (q1) {
    const bool positive = E.node && static_cast<int16_t>(E.node->static_score - 0x8000) > 0;
    if (!check() || (E.check_word & 0x04)) {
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

// The whole threat analysis, the evaluation's threat seam: the tactics term, the threats term,
// the threat margin and the pending material it stands for (kept negative: what the mover
// stands to lose, which the knight checks of the king safety may lower further).
template <class C>
void threat_analysis() {
  EvalState& E = eval_state;
  E.tactics_term = eval_tactics<C>();  // (threats_of_mover starts the surviving pieces afresh)
  E.threat_term = threats_against<C>();
  if (-E.threat_margin < E.pending_count) E.pending_count = -E.threat_margin;
}

#define INSTANTIATE_THREATS(C)                                           \
  template PieceSet pawn_attack_in_one<C>(uint16_t);                     \
  template PieceSet movers_attacking<C>(uint16_t, PieceSet, bool);       \
  template PieceSet append_attacking_moves<C>(uint16_t, PieceSet, int);  \
  template int threats_of_mover<C>(uint16_t);                            \
  template int threats_of_opponent<C>(PieceSet);                         \
  template int pinned_piece_threats<C>(int);                             \
  template int eval_tactics<C>();                                        \
  template int threat_defence<C>();                                      \
  template int threats_against<C>();                                     \
  template void threat_analysis<C>();
INSTANTIATE_THREATS(WhiteSide)
INSTANTIATE_THREATS(BlackSide)
