#include "engine/passed_pawns.h"

#include <algorithm>
#include <array>

#include "engine/candidate_moves.h"
#include "engine/evaluation_state.h"
#include "engine/king_safety.h"
#include "engine/piece_walk.h"
#include "engine/ply_record.h"
#include "engine/ray_reach.h"
#include "engine/ray_tables.h"
#include "engine/runners.h"
#include "engine/style_words.h"
#include "engine/tactical_tests.h"
#include "engine/threats.h"

namespace {

constexpr PassedTables make_tables() {
  PassedTables t{
      {0, 84, 84, 254, 338, 424, 338, 0},
      {0, 124, 124, 372, 465, 558, 372, 0},
      {0, 24, 24, 72, 109, 157, 181, 0},
      {0, 19, 19, 58, 72, 90, 90, 0},
      {0, 20, 20, 60, 120, 242, 242, 0},
      {0, 10, 10, 30, 60, 121, 242, 0},
      {0, 40, 40, 120, 181, 242, 0, 0},
      {56, 56, 113, 151, 189, 207, 226},
      {218, 218, 218, 327, 370, 414, 435, 0},
  };
  if (kBuild.release) {
    constexpr int16_t supported[8] = {0, 72, 72, 218, 290, 363, 290, 0};
    for (int i = 0; i < 8; ++i) t.supported[i] = supported[i];
  }
  if (kBuild.param_set == 2) {
    constexpr int16_t edge[8] = {244, 244, 244, 353, 396, 440, 461, 0};
    for (int i = 0; i < 8; ++i) t.edge_file[i] = edge[i];
  }
  return t;
}

// Second word of the engine switches: the passed-pawn threat classes.
constexpr uint32_t kSwPasserClassCheck = 0x00020000;
constexpr uint32_t kSwPasserClassStrong = 0x00040000;

// Connected passed pawns.
constexpr int kConnected = 45;
constexpr int kConnectedStep = 36;
constexpr int kConnectedPairs = by_set(576, 672);
// Barrier and path control.
constexpr int kBarrier = by_set(48, 56);
constexpr int kPathNear = by_set(48, 56);
constexpr int kPathFar = by_set(72, 84);
constexpr int kPathFirst = by_set(12, 14);
constexpr int kPathBarrier = by_set(24, 28);
constexpr int kPathBase = by_set(51, 59);
constexpr int kPathCap = by_set(69, 81);
// Support bonus.
constexpr int kSupportUnit = by_set(128, 149);
constexpr int kSupportPieces = by_set(109, 128);
// Seventh rank.
constexpr int kSeventhRank = 130;
constexpr int kSeventhThreatStrong = by_set(132, 153);
constexpr int kSeventhThreat = by_set(44, 51);
constexpr int kSeventhOrder = by_set(12, 14);
// Late endgame candidates.
constexpr int kLateCandidate = by_set(6, 7);
constexpr int kLateCandidateStrong = by_set(12, 14);
// Promotion.
constexpr int kPromotionBase = by_set(384, 448);
constexpr int kPromotionCut = by_set(24, 28);
constexpr int kPromotionFree = by_set(108, 125);
constexpr int kPromotionFreeCheck = by_set(96, 111);
constexpr int kPromotionByCheck = by_set(1152, 1344);
constexpr int kPromotionWon = by_set(3840, 4480);
constexpr int kPromotionKnightNear = by_set(1536, 1792);
constexpr int kOverloadGain = by_set(132, 153);
// The advance term's late endgame part.
constexpr int kAdvanceKingBlock = by_set(268, 313);
constexpr int kAdvanceKingRace = by_set(288, 336);

EvalState& E() { return eval_state; }
bool check_given() { return (eval_state.check_word & kFlagGivesCheck) != 0; }
uint32_t current_flags() {
  return eval_state.check_word | eval_state.flags2 | eval_state.move_word;
}
uint32_t switches_word2() { return engine_switches[1]; }
uint32_t ply_flags() { return eval_state.node ? eval_state.node->flags : 0; }
bool ply_score_positive() {
  return eval_state.node != nullptr && eval_state.node->static_score > 0x8000;
}
int depth_word() { return eval_state.node ? eval_state.node->depth_word : 0; }
uint16_t move_to_cell() { return eval_state.move ? move_to(*eval_state.move) : 0; }
// The to-cell of the mover's previous move (the move that led to the previous ply record).
uint16_t previous_move_to_cell() {
  const PlyRecord* node = eval_state.node;
  return node ? move_to((node - 1)->move) : 0;
}
// The threat-class bits of the passed pawns go to the second flag word, the hanging-threat bit
// 0x08 to the check and threat word. Clears a bit in all three flag words.
void clear_flag(uint32_t bit) {
  eval_state.check_word &= ~bit;
  eval_state.flags2 &= ~bit;
  eval_state.move_word &= ~bit;
}
void raise_last_threat(int v) {
  if (eval_state.last_threat_value < v) eval_state.last_threat_value = v;
}

// The cells diagonally ahead of a cell for C: right (towards the h-file) and left.
template <class C>
uint16_t ahead_right(uint16_t cell) {
  return cell_add(cell, C::up + 0x10);
}
template <class C>
uint16_t ahead_left(uint16_t cell) {
  return cell_add(cell, C::up - 0x10);
}
// A cell and its two side cells, on the board.
template <class F>
void with_sides(uint16_t cell, F f) {
  if (!on_board(cell)) return;
  f(cell);
  if (on_board(cell_add(cell, -0x10))) f(cell_add(cell, -0x10));
  if (on_board(cell_add(cell, 0x10))) f(cell_add(cell, 0x10));
}


// Enemy pieces of the set (C's enemy's: knights, sliders, king) that can come with one move to
// a cell from which they attack `target`.
template <class C>
PieceSet enemy_pieces_coming_to(uint16_t target, PieceSet pieces) {
  using O = typename C::Other;
  PieceSet found = 0;
  const PieceSet movers = static_cast<PieceSet>(pieces & ~kKingBit);
  if (movers) found = movers_attacking<O>(target, movers);
  if ((pieces & kKingBit) && enemy_king_comes_to<C>(target)) found |= kKingBit;
  return found;
}

// Does a promoted queen of C on x hold against the enemy defenders `d` (the queen form of the
// safe-square test with the defenders given)?
template <class C>
bool promotion_holds(uint16_t x, PieceSet d) {
  if (d == 0) return true;
  if (d & ~kKingBit) return false;  // any piece but the king is cheaper than the queen
  const PieceSet own = static_cast<PieceSet>(attackers_and_xrays(x, C::us) & ~pinned_of(C::us));
  return count_bits(own) > count_bits(d);
}

// The cheapest coarse value of the pieces of `colour` in a set, 0x7FFF for none.
int cheapest_value(int colour, PieceSet s) {
  const int b = cheapest_piece(colour, s);
  return b < 0 ? 0x7FFF : coarse_of(colour, b);
}

// Is C's piece on `cell` safe there: no enemy attacker, or defended and worth less than the
// enemy's cheapest attacker.
template <class C>
bool piece_safe_on_cell(uint16_t cell) {
  const PieceSet a = attackers_of(cell, C::them);
  if (a == 0) return true;
  return attackers_of(cell, C::us) != 0 &&
         cell_coarse_value(cell) < cheapest_value(C::them, a);
}

// Can the enemy piece of kind `kind` on `from` hold both `from`-defended cells a and b: do a and b
// lie on one line of its kind with nothing between them but pieces moving along that line?
bool holds_both(int kind, uint16_t a, uint16_t b) {
  const int step = line_step_cells(a, b);
  if (step == 0) return false;
  const bool straight = step == 16 || step == -16 || step == 1 || step == -1;
  if (kind == kRook && !straight) return false;
  if (kind == kBishop && straight) return false;
  const uint16_t line_bit = straight ? kPcStraight : kPcDiagonal;
  for (uint16_t t = cell_add(a, step * 16); t != b; t = cell_add(t, step * 16)) {
    const uint16_t code = cell_piece(t);
    if (code == 0) continue;
    if ((code & kPcPawn) || !(code & line_bit)) return false;
  }
  return true;
}

// C's rooks attacking the pawn on `cell` that also attack one of the two cells below it. The
// words are read at their places in the area (the pawn's cell a full-width offset: the cells
// below a board cell are at most two border rows beyond).
template <class C, int Colour>
PieceSet rooks_behind(uint16_t cell) {
  const uint8_t* const w = board_base() + unsigned{cell} + attackers_word(Colour);
  const PieceSet r = static_cast<PieceSet>(read_u16(w) & rooks_of(Colour));
  if (r == 0) return 0;
  PieceSet below = read_u16(w - C::up);
  if (on_board(cell_add(cell, -2 * C::up))) below |= read_u16(w - 2 * C::up);
  return static_cast<PieceSet>(r & below);
}

// The rook-file condition of the path control: the pawn is alone on its file, or an adjacent
// file holds no pawn at all.
template <class C>
bool heavy_pieces_count(uint16_t cell) {
  const int f = cell_file(cell);
  if (count_bits(pawn_file_byte(C::us, f)) == 1 && pawn_file_byte(C::them, f) == 0) return true;
  for (int g = f - 1; g <= f + 1; g += 2)
    if (g >= 0 && g < 8 && pawn_file_byte(kWhite, g) == 0 && pawn_file_byte(kBlack, g) == 0)
      return true;
  return false;
}

}  // namespace

const PassedTables kPassedTables = make_tables();

TargetLines::TargetLines(uint16_t target)
    : square(static_cast<int>(cell_to_square(target))), occupancy(board_state().occupancy) {
  open_straight = open_straight_of(square, occupancy);
  open_diagonal = open_diagonal_of(square, occupancy);
}

namespace {
// A knight's jump squares by its cell's row in the area (cell >> 4; 0 off the board): read without
// the cell's square.
constexpr auto kKnightJumpsByCell = [] {
  std::array<uint64_t, 0x100> t{};
  for (int square = 0; square < 64; ++square) t[square_to_cell(square) >> 4] = kSquareTables.knight[square];
  return t;
}();
static_assert([] {
  for (int square = 0; square < 64; ++square)
    if (kKnightJumpsByCell[square_to_cell(square) >> 4] != kSquareTables.knight[square] ||
        kSquaresOfCells[board_index(square_to_cell(square))] != square)
      return false;
  return true;
}());

// Without `Limited` every piece is counted (a side has fewer than 16 pieces to count: the limit
// 16 is never reached). Without `KingRays` the caller knows that no slider of the set attacks the
// enemy king: no cover then passes through it, and a cell a slider covers has nothing between.
// With `AllPawns` every pawn of the side that can step to attack the target is counted, whatever
// `pieces` holds (of which only the knights and sliders are read): for a caller whose set leaves
// out no such pawn.
template <class C, bool Limited = true, bool KingRays = true, bool AllPawns = false>
[[gnu::always_inline]] inline int count_movers(uint16_t target, PieceSet pieces, int limit,
                                               const TargetLines& lines) {
  constexpr int us = C::us;
  int found = 0;
  const auto reached = [&]() __attribute__((always_inline)) {
    ++found;
    return Limited && found >= limit;
  };
  const int t = lines.square;
  // Whether the piece on an occupied board cell is the side's: its colour bit (the same answer
  // as holds_colour, which also rules out an empty or border cell).
  const auto occupant_is_ours = [](uint16_t cell) __attribute__((always_inline)) {
    return ((cell_piece(cell) & kPcBlack) != 0) == (us == kBlack);
  };
  // Pawns: onto an empty cell from which they attack the target, by a step or a double step
  // (looked for on a side only when a pawn stands two or three ranks behind it on that file).
  if (AllPawns || (pieces & pawns_of(us))) {
    const uint64_t pawns = pawns_by_file(us);
    for (int side = 0; side < 2; ++side) {
      const int from = pawn_step_source<C>(t, side, pawns, lines.occupancy);
      if (from < 0) continue;
      if (AllPawns) {
        if (reached()) return found;
        continue;
      }
      const uint16_t pawn = static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(from)));
      if ((pieces & cell_piece_bit(pawn)) && reached()) return found;
    }
  }
  // Knights (between the queens and the other sliders: a knight's jumps are few, and one found
  // may end a limited count before the rook and bishop scans): onto a cell a jump away from both.
  const auto knights = [&]() __attribute__((always_inline)) {
    const uint64_t near_target = kSquareTables.knight[t];
    for (unsigned s = pieces & knights_of(us); s; s &= s - 1) {
      const uint64_t jumps = kKnightJumpsByCell[cell_of_piece(us, __builtin_ctz(s)) >> 4];
      for (uint64_t cells = jumps & near_target; cells; cells &= cells - 1) {
        const int square = __builtin_ctzll(cells);
        const uint16_t to = static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(square)));
        // The piece word is read only for an occupied cell.
        if (((lines.occupancy >> square) & 1) && occupant_is_ours(to)) continue;
        if (!safe_square<C>(to, SafeForm::Minor)) continue;
        if (reached()) return true;
        break;
      }
    }
    return false;
  };
  // Sliders: onto a cell they attack (their cover) with nothing between, that sees the target
  // along a line of their kind with nothing between.
  const PieceSet sliders = static_cast<PieceSet>(pieces & sliders_of(us));
  if (sliders) {
    const uint64_t occupancy = lines.occupancy;
    const PieceSet queens = static_cast<PieceSet>(sliders & queens_of(us));
    const PieceSet rooks = static_cast<PieceSet>(sliders & rooks_of(us));
    const PieceSet bishops = static_cast<PieceSet>(sliders & bishops_of(us));
    // One kind at a time (the count does not depend on the order; the queens' wide covers first,
    // which reach a limit soonest, then the knights): an open cell of the target's lines of the
    // kind that the slider attacks with nothing between (the cover passes through the enemy king).
    // (Inlined at each use, so that each kind's safe-square test is worked out for its form.)
    // The cover test first (most sliders reach no open cell), on a 32-bit set walked by index.
    const SliderCover* const covers = slider_covers() + 16 * us;
    const auto scan = [&](unsigned group, uint64_t open, SafeForm form) __attribute__((always_inline)) {
      for (unsigned s = group; s; s &= s - 1) {
        const unsigned b = static_cast<unsigned>(__builtin_ctz(s));
        uint64_t cells = covers[b].direct & open;
        if (!cells) continue;
        const int from =
            KingRays ? static_cast<int>(square_of_cell(cell_of_piece(us, static_cast<int>(b)))) : 0;
        do {
          const int square = __builtin_ctzll(cells);
          const uint16_t to = static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(square)));
          if (((occupancy >> square) & 1) && occupant_is_ours(to)) continue;
          if (KingRays && (kBetweenMasks.mask[from][square] & occupancy)) continue;
          if (safe_square<C>(to, form)) {
            if (reached()) return true;
            break;
          }
        } while ((cells &= cells - 1) != 0);
      }
      return false;
    };
    if (scan(queens, lines.open_straight | lines.open_diagonal, SafeForm::Queen)) return found;
    if (knights()) return found;
    if (scan(rooks, lines.open_straight, SafeForm::Rook)) return found;
    if (scan(bishops, lines.open_diagonal, SafeForm::Minor)) return found;
  } else {
    knights();
  }
  return found;
}
}  // namespace

template <class C>
int count_movers_attacking(uint16_t target, PieceSet pieces, int limit, TargetLines& lines) {
  if (holds_colour(target, C::us)) pieces &= static_cast<PieceSet>(~cell_piece_bit(target));
  return count_movers<C>(target, pieces, limit, lines);
}

uint16_t checking_piece_cell() {
  if (!check_given()) return 0;
  const int mover = eval_state.mover;
  const PieceSet a = attackers_of(king_cell(1 - mover), mover);
  if (count_bits(a) != 1) return 0;
  return cell_of_piece(mover, __builtin_ctz(a));
}

template <class C>
bool pawn_can_advance_to(uint16_t cell) {
  return safe_square<C>(cell, SafeForm::Pawn);
}

template <class C>
bool pawn_capture_is_safe(uint16_t target, PieceSet pawn) {
  return safe_square<C>(target, SafeForm::Pawn, pawn);
}

template <class C>
bool piece_kinds_reach(uint16_t from, uint16_t to, unsigned kinds) {
  if (attackers_of(from, C::them) != 0) kinds &= ~(1u << kKing);
  const DeltaEntry& d = delta_entry(from, to);
  const int fd = file_distance(from, to);
  const int rd = std::abs(cell_rank(from) - cell_rank(to));
  if ((kinds & (1u << kKnight)) && ((fd == 1 && rd == 2) || (fd == 2 && rd == 1))) return true;
  if ((kinds & (1u << kKing)) && d.king_distance == 1) return true;
  const bool straight = (fd == 0) != (rd == 0);
  const bool diagonal = fd == rd && fd != 0;
  const bool line = (straight && (kinds & ((1u << kRook) | (1u << kQueen)))) ||
                    (diagonal && (kinds & ((1u << kBishop) | (1u << kQueen))));
  return line && clear_line(from, to, 0xFFFF);
}

// ---------------------------------------------------------------- the move of a passed pawn
namespace {
// The promotion part (r 6), out of line: the move to a lower rank is in line at its callers.
template <class C>
[[gnu::noinline]] int promotion_move(uint16_t pawn, uint16_t target, int flag, PieceSet extra,
                                     bool forced) {
  constexpr int them = C::them;
  using O = typename C::Other;
  const PassedTables& T = kPassedTables;
  EvalState& e = E();
  const uint8_t phase = board_state().phase_flags;
  const uint32_t word2 = switches_word2();
  const bool on_move_cell = pawn == move_to_cell();

  // 3. Promotion.
  int v = T.move[6] + T.move_safe[6] / 2 + kPromotionBase;
  PieceSet d = static_cast<PieceSet>((attackers_of(target, them) & ~pinned_of(them)) | extra);
  int t = d ? cheapest_value(them, d) - kPromotionCut : 0;
  const bool check = check_given();
  const uint16_t checker = checking_piece_cell();

  if (flag == 1) {
    e.check_word |= kFlagHangingThreat;
    clear_flag(0x040000);
    if (!check) {
      if (d == 0) {
        t = kPromotionFree;
        e.unopposed_promotion[1] = true;
      }
      add_move_entry(pawn, target, t, t, 0, 8, 3, 0);
      t -= t / 4;
      keep_largest(threat_summary[0].threats, 2, t);
      return v;
    }
    if (d == 0) t = kPromotionFreeCheck;
    if (checker == 0) return v + 16 * t;
    if (occupant_kind(checker) == kQueen) return v + 32 * t;
    return v + 64 * t;
  }

  const bool positive = ply_score_positive();
  if (check) {
    const uint32_t before[3] = {e.check_word, e.flags2, e.move_word};
    e.flags2 |= 0x20;
    if (checker == pawn) {
      v = T.move[6] + T.move_safe[6] / 2 + kPromotionBase + kPromotionByCheck;
    } else {
      if (positive) {
        e.check_word = before[0];
        e.flags2 = before[1] | 0x0200;
        e.move_word = before[2];
      }
      if (d == 0) {
        v += kPromotionWon;
        e.unopposed_promotion[0] = true;
      } else {
        const int w = 64 * t;
        v += w - w / 4;
      }
    }
  } else if (!forced) {
    // The pawn's cell emptied: enemy pieces that could come to the promotion cell.
    const PieceSet through = heavy_piece_behind_pawn<O>(pawn);
    const PieceSet others = static_cast<PieceSet>(
        (knights_of(them) | sliders_of(them) | kKingBit) & ~d & ~through);
    const uint16_t saved = cell_piece(pawn);
    set_area_word(static_cast<uint16_t>(pawn + kCellPiece), 0);
    set_cell_occupancy(pawn, 0);
    const PieceSet coming = enemy_pieces_coming_to<C>(target, others);
    PieceSet with = d;
    bool holds = true;
    if (coming) {
      const int b = (coming & ~kKingBit) ? cheapest_piece(them, static_cast<PieceSet>(coming & ~kKingBit))
                                          : 15;
      with = static_cast<PieceSet>(d | (1u << b));
      holds = promotion_holds<C>(target, with);
    }
    if (holds) {
      e.flags2 |= positive ? 0x0200 : 0x20;
      int w;
      if (with == 0) {
        w = kPromotionWon;
        e.unopposed_promotion[0] = true;
      } else {
        const int tw = cheapest_value(them, with) - kPromotionCut;
        w = 64 * tw - 16 * tw;
      }
      v += w / 2;
      // The second half when the mover's pieces do not bear on the enemy king's zone.
      if (e.king_attack_set[0] == 0) v += w / 2;
    }
    set_area_word(static_cast<uint16_t>(pawn + kCellPiece), saved);
    set_cell_occupancy(pawn, saved);
    for (uint16_t x : {ahead_right<C>(pawn), ahead_left<C>(pawn)})
      if (on_board(x) && holds_kind(x, them, kKnight)) v += kPromotionKnightNear;
  }

  // The threat classes of a promoting pawn of the mover.
  const bool s2 = (word2 & kSwPasserClassCheck) != 0;
  const bool s3 = (word2 & kSwPasserClassStrong) != 0;
  const bool quiet = (phase & 0x08) && queens_of(them) == 0;
  const uint32_t pf = ply_flags();
  uint32_t cls;
  if (!(pf & 0x80) && (pf & 0x08))
    cls = s2 ? 0x10 : 0;
  else
    cls = s2 ? (quiet ? 0x0200 : 0x20) : 0x10;
  if (positive) cls |= s3 ? (quiet ? 0x0200 : 0x20) : 0x10;
  if (s3 && quiet) cls |= 0x30;
  if (on_move_cell)
    e.flags2 |= cls | (s3 ? 0x220 : 0x30);
  else if (pawn == previous_move_to_cell() && positive)
    e.flags2 |= cls;
  if ((phase & 0x08) && (word2 & kSwPasserRank5) && on_move_cell)
    e.flags2 |= (word2 & kSwPasserRank5Strong) ? 0x0200 : 0x10;
  return v;
}

template <class C>
[[gnu::always_inline]] inline int passed_pawn_move_body(uint16_t pawn, uint16_t target, int r,
                                                       int flag, PieceSet extra, bool forced) {
  constexpr int them = C::them;
  const PassedTables& T = kPassedTables;
  if (r >= 6) return promotion_move<C>(pawn, target, flag, extra, forced);
  int v = T.move[r];
  // 1-2. A push must leave the pawn safe on the cell beyond.
  if (!forced) {
    const uint16_t beyond = cell_add(target, C::up);
    if (!cell_empty(beyond) || !pawn_can_advance_to<C>(beyond)) return v;
  }
  v += T.move_safe[r];
  if (flag == 0 && r == 5) {
    const uint32_t word2 = switches_word2();
    if ((board_state().phase_flags & 0x08) && (word2 & kSwPasserRank5) && queens_of(them) == 0 &&
        pawn == move_to_cell())
      E().flags2 |= (word2 & kSwPasserRank5Strong) ? 0x0200 : 0x10;
  }
  for (uint16_t x : {ahead_right<C>(target), ahead_left<C>(target)}) {
    if (!on_board(x) || !holds_colour(x, them)) continue;
    const int k = occupant_kind(x);
    if (k >= kKnight && k <= kQueen) v += T.capture[r];
  }
  return v;
}
}  // namespace

template <class C>
int passed_pawn_move(uint16_t pawn, uint16_t target, int r, int flag, PieceSet extra,
                     bool forced) {
  return passed_pawn_move_body<C>(pawn, target, r, flag, extra, forced);
}

// ---------------------------------------------------------------- promotion overload
template <class C>
void promotion_overload(PieceSet attackers, uint16_t x, PieceSet defenders) {
  constexpr int us = C::us, them = C::them;
  PieceThreatSummary& m = threat_summary[0];
  const uint16_t checker = checking_piece_cell();
  const bool check = check_given();
  if (defenders & m.needed_union) {
    const int count = std::min(m.entry_count, kExchangeEntries);
    for (int i = 0; i < count; ++i) {
      const ExchangeEntry& entry = m.entries[i];
      const PieceSet shared = static_cast<PieceSet>(entry.needed & defenders);
      if (shared == 0 || entry.attackers == attackers) continue;
      for (PieceSet s = shared; s; s &= static_cast<PieceSet>(s - 1)) {
        const int b = __builtin_ctz(s);
        const int kind = kind_of_piece(them, b);
        bool overloaded;
        if (kind == kKing)
          overloaded = king_distance(entry.cell, x) != 1;
        else if (kind == kBishop || kind == kRook || kind == kQueen)
          overloaded = !holds_both(kind, x, entry.cell);
        else
          overloaded = true;
        if (!overloaded) continue;
        if (check && x != checker && entry.cell != checker) continue;
        const int a1 = cheapest_piece(us, attackers);
        const int a2 = cheapest_piece(us, entry.attackers);
        const bool safe = (a1 >= 0 && piece_safe_on_cell<C>(cell_of_piece(us, a1))) ||
                          (a2 >= 0 && piece_safe_on_cell<C>(cell_of_piece(us, a2)));
        if (!safe) continue;
        const int gain = std::max<int>(kOverloadGain, cell_coarse_value(entry.cell));
        keep_largest(m.overload, 2, gain);
        for (PieceSet a = attackers_of(entry.cell, us); a; a &= static_cast<PieceSet>(a - 1))
          add_move_entry(cell_of_piece(us, __builtin_ctz(a)), entry.cell, gain, gain, 0, 2, 2, 0);
      }
    }
  }
  if (m.entry_count < kExchangeEntries) {
    m.entries[m.entry_count++] = ExchangeEntry{x, defenders, attackers, 0};
    m.needed_union |= defenders;
  }
}

// ---------------------------------------------------------------- the passed pawns of a side
namespace {
// The body, in line in the passed-pawn score.
template <class C>
[[gnu::always_inline]] inline int passed_pawn_moves_body(const PawnHashEntry& entry, uint16_t cell,
                                                        PieceSet bit, int r, int flag,
                                                        PieceSet rooks_behind_pawn, bool* scored) {
  constexpr int us = C::us, them = C::them;
  const PassedTables& T = kPassedTables;
  const bool pinned = (bit & pinned_of(us)) != 0;
  const bool check = check_given();
  int s = 0;
  *scored = false;

  // Captures: right first, then left. (A pawn passed by a capture has the enemy pawn it would
  // take on that cell, so the entry's capture sets add nothing to the occupant test.) The king
  // is never a capture target.
  const uint16_t targets[2] = {ahead_right<C>(cell), ahead_left<C>(cell)};
  for (int i = 0; i < 2 && !*scored; ++i) {
    const uint16_t x = targets[i];
    if (!on_board(x)) continue;
    const bool enemy = holds_colour(x, them) && occupant_kind(x) != kKing;
    bool consider = enemy && !pinned;
    // On the seventh rank a pinned pawn may still take the slider that pins it.
    if (!consider && r == 6 && flag == 1 && enemy)
      consider = (cell_piece_bit(x) & pinners_against(us)) != 0;
    if (consider && pawn_capture_is_safe<C>(x, bit)) {
      s += passed_pawn_move_body<C>(cell, x, r, flag, 0, true);
      *scored = true;
    }
  }
  if (*scored) return s;

  // The push.
  if (!(entry.passed_sets[us][kPassedByPosition] & bit)) return s;
  if (pinned) {
    const int first = lowest_bit(pinners_against(us));
    if (first < 0 || cell_file(cell_of_piece(them, first)) != cell_file(cell)) return s;
  }
  const uint16_t stop = cell_add(cell, C::up);
  if (cell_empty(stop)) {
    bool tried;
    const PieceSet stop_attackers = static_cast<PieceSet>(attackers_of(stop, them) & ~pinned_of(them));
    if (flag == 1) {
      tried = true;
    } else if (!check) {
      tried = stop_attackers == 0 ||
              (stop_attackers == kKingBit && heavy_piece_behind_pawn<C>(cell) != 0);
    } else {
      tried = (board_state().phase_flags & 0x08) && r == 6;
      if (tried && (attackers_of(stop, them) & kKingBit) && attackers_of(stop, us) == 0)
        tried = false;
      if (tried && (current_flags() & 0x04)) {
        const uint16_t checker = checking_piece_cell();
        bool answered = checker == 0;
        if (!answered) {
          const PieceSet direct = static_cast<PieceSet>(attackers_and_xrays(stop, them));
          for (PieceSet q = static_cast<PieceSet>(attackers_of(checker, them) & ~pinned_of(them) &
                                                  ~direct);
               q && !answered; q &= static_cast<PieceSet>(q - 1)) {
            const int k = kind_of_piece(them, __builtin_ctz(q));
            answered = k >= 0 && piece_kinds_reach<typename C::Other>(checker, stop, 1u << k);
          }
        }
        if (answered) tried = false;
      }
      if (tried && king_distance(king_cell(them), stop) == 2 && attackers_of(stop, us) == 0)
        tried = false;
    }
    if (tried && pawn_can_advance_to<C>(stop)) {
      s += passed_pawn_move_body<C>(cell, stop, r, flag, rooks_behind_pawn, false);
      *scored = true;
    } else if (flag == 1 && r == 6 && !check) {
      // A promotion cell the enemy holds with exactly as many defenders as there are attackers:
      // its defenders may be overloaded.
      const PieceSet a = static_cast<PieceSet>(
          (attackers_and_xrays(stop, us) & ~pinned_of(us)) | bit);
      const PieceSet d = static_cast<PieceSet>(
          (attackers_and_xrays(stop, them) & ~pinned_of(them)) |
          heavy_piece_behind_pawn<typename C::Other>(cell));
      if (d != 0 && count_bits(d) == count_bits(a)) promotion_overload<C>(a, stop, d);
    }
  } else if (holds_colour(stop, them)) {
    // A blockader that can be driven off.
    const PieceSet a = static_cast<PieceSet>(attackers_and_xrays(stop, us) & ~pinned_of(us));
    if (a != 0) {
      const PieceSet d = static_cast<PieceSet>(attackers_and_xrays(stop, them) & ~pinned_of(them));
      if (cell_coarse_value(stop) > cheapest_value(us, a) || count_bits(a) > count_bits(d))
        s += T.move_safe[r];
    }
  }
  return s;
}
}  // namespace

template <class C>
int passed_pawn_moves(const PawnHashEntry& entry, uint16_t cell, PieceSet bit, int r, int flag,
                      PieceSet rooks_behind_pawn, bool* scored) {
  return passed_pawn_moves_body<C>(entry, cell, bit, r, flag, rooks_behind_pawn, scored);
}

template <class C>
bool pawn_supported(uint16_t cell) {
  // The words at their places in the area (the pawn's cell a full-width offset).
  const uint8_t* const w = board_base() + unsigned{cell};
  return pawn_attackers_at(w, C::us) != 0 || holds_pawn_at(w - 0x10, C::us) || holds_pawn_at(w + 0x10, C::us);
}

namespace {
// The body, in line in the passed-pawn score (its call cost more than its usual path), with the
// pawn's support and the enemy rooks behind it, which the score reads once for its later parts.
template <class C>
[[gnu::always_inline]] inline int passed_pawn_base_body(uint16_t cell, int r, bool supported,
                                                       PieceSet enemy_behind) {
  constexpr int us = C::us, them = C::them;
  const PassedTables& T = kPassedTables;
  const uint16_t stop = cell_add(cell, C::up);
  const int file = cell_file(cell);
  int s = 0;
  // Rooks behind and in front.
  if (rooks_behind<C, us>(cell)) s += T.rook_behind[r];
  const PieceSet enemy_rooks = static_cast<PieceSet>(attackers_of(cell, them) & rooks_of(them));
  if (enemy_rooks) {
    PieceSet ahead = attackers_of(stop, them);
    const uint16_t two = cell_add(stop, C::up);
    if (on_board(two)) ahead |= attackers_of(two, them);
    if (enemy_rooks & ahead) s -= 72;
    if (enemy_behind) s -= 123;
  }
  if (file == 0 || file == 7) s += T.edge_file[r];
  else if (file == 1 || file == 6) s += T.edge_file[r] / 2;
  if (supported) {
    s += T.supported[r];
    if (minors_and_sliders_of(them) == 0) s += T.pure[r];
  } else {
    s += T.free_pawn[r];
    if (attackers_of(cell, us) & ~pawns_of(us)) s += T.piece[r];
  }
  return s;
}
}  // namespace

template <class C>
int passed_pawn_base(uint16_t cell, int r) {
  return passed_pawn_base_body<C>(cell, r, pawn_supported<C>(cell),
                                  rooks_behind<C, C::them>(cell));
}

template <class C>
bool barrier_against_king(uint16_t cell, uint16_t t_cell) {
  const uint16_t king = king_cell(C::them);
  const int file = cell_file(cell), kf = cell_file(king);
  if (std::abs(kf - file) < 2) return false;
  const int dir = kf > file ? 1 : -1;
  const int t_rank = rel_rank_of<C>(t_cell);
  for (int g = file + dir; g != kf; g += dir) {
    bool wall = true;
    for (int rr = t_rank; rr >= t_rank - 2 && wall; --rr) {
      const uint16_t x = rel_cell<C>(g, rr);
      wall = attackers_of(x, C::us) != 0 || holds_colour(x, C::them);
    }
    if (wall) return true;
  }
  return false;
}

template <class C>
int seventh_rank_cells(uint16_t cell, int flag) {
  constexpr int us = C::us, them = C::them;
  EvalState& e = E();
  int s = 0;
  for (uint16_t x : {ahead_right<C>(cell), ahead_left<C>(cell)}) {
    if (!on_board(x) || !cell_empty(x)) continue;
    const PieceSet heavy = static_cast<PieceSet>(attackers_of(x, us) & (rooks_of(us) | queens_of(us)));
    if (heavy == 0) continue;
    if (count_bits(static_cast<PieceSet>(attackers_and_xrays(x, them) & ~pinned_of(them))) >= 2)
      continue;
    s += kSeventhRank;
    if (flag == 0) {
      const uint32_t pf = ply_flags();
      if ((switches_word2() & kSwPasserThreat) && (pf & 0x80) && !(pf & 0x08)) {
        raise_last_threat(kSeventhThreatStrong);
        e.flags2 |= 0x0200;
      }
      raise_last_threat(kSeventhThreat);
      e.flags2 |= 0x10;
    } else {
      e.check_word |= kFlagHangingThreat;
      clear_flag(0x040000);
      if (!check_given())
        add_move_entry(cell_of_piece(us, cheapest_piece(us, heavy)), x, kSeventhThreat,
                       kSeventhOrder, 0, 8, 3, 0);
    }
  }
  return s;
}

template <class C>
int passed_pawn_cells(PieceSet set, uint16_t* cells) {
  int n = 0;
  for (; set; set &= static_cast<PieceSet>(set - 1)) {
    const uint16_t cell = cell_of_piece(C::us, __builtin_ctz(set));
    int i = n++;
    for (; i > 0 && cell_file(cells[i - 1]) > cell_file(cell); --i) cells[i] = cells[i - 1];
    cells[i] = cell;
  }
  return n;
}

template <class C>
int connected_passed_pawns(const uint16_t* cells, int n, int* counted) {
  constexpr int us = C::us, them = C::them;
  int total = 0, c = 0, pairs = 0;
  for (int i = 0; i + 1 < n; ++i) {
    const uint16_t p1 = cells[i];
    if (p1 == 0 || pawn_attackers(cell_add(p1, C::up), them)) continue;
    ++c;
    for (int j = i + 1; j < n; ++j) {
      const uint16_t p2 = cells[j];
      if (p2 == 0 || pawn_attackers(cell_add(p2, C::up), them) || file_distance(p1, p2) != 1)
        continue;
      const int r1 = rel_rank_of<C>(p1), r2 = rel_rank_of<C>(p2);
      const bool k1 = (attackers_of(p1, us) & kKingBit) != 0;
      const bool k2 = (attackers_of(p2, us) & kKingBit) != 0;
      total += kConnected;
      if (std::abs(r1 - r2) <= 2) {
        total += kConnectedStep;
        ++pairs;
      }
      if (r1 >= 3 && r2 >= 3 && (k1 || k2)) total += kConnectedStep;
      if (r1 == r2 || (r1 > r2 ? k1 : k2)) total += kConnectedStep;
    }
  }
  // No endgame bonus by the rank of a pair: the pairs bonus is the whole endgame part.
  if ((board_state().phase_flags & 0x04) && pairs >= 2) total += kConnectedPairs;
  *counted = c;
  return total;
}

template <class C, int Flag>
int passed_pawns_term_for(const PawnHashEntry& entry) {
  constexpr int us = C::us, them = C::them;
  constexpr int flag = Flag;
  EvalState& e = E();
  const uint8_t phase = board_state().phase_flags;
  const PieceSet passed = entry.passed_sets[us][kPassed];
  const PieceSet lost = e.lost_set[0];
  const PieceSet mask_us = flag == 0 ? static_cast<PieceSet>(~lost) : PieceSet{0xFFFF};
  const PieceSet mask_them = flag == 1 ? static_cast<PieceSet>(~lost) : PieceSet{0xFFFF};
  // The kings' cells and the check flag, read where a part needs them.
  const auto own_king = [] { return king_cell(us); };
  const auto enemy_king = [] { return king_cell(them); };
  int total = 0;

  // The passed pawns in file order (as passed_pawn_cells); an entry that does not match the board
  // scores nothing.
  uint16_t cells[16];
  int count = 0;
  // The set walked in 64 bits, the cells read from C's own row.
  for (uint64_t set = passed; set; set &= set - 1) {
    const uint16_t cell = cell_of_bit(us, __builtin_ctzll(set));
    if (cell == 0 || !holds_pawn(cell, us)) return 0;
    int i = count++;
    for (; i > 0 && cell_file(cells[i - 1]) > cell_file(cell); --i) cells[i] = cells[i - 1];
    cells[i] = cell;
  }

  // 1. Connected passed pawns (a lone passed pawn has none).
  int c = 0;
  if (count >= 2) total += connected_passed_pawns<C>(cells, count, &c);

  // 2-8. Each passed pawn.
  for (int i = 0; i < count; ++i) {
    const uint16_t cell = cells[i];
    // The pawn's and its stop cell's words at their places in the area (the cell a full-width
    // offset: a board cell, the stop cell at most a border row beyond).
    const uint8_t* const cw = board_base() + unsigned{cell};
    const uint8_t* const sw = cw + C::up;
    const PieceSet bit = read_u16(cw + kCellPieceBit);
    const int r = rel_rank_of<C>(cell);
    const uint16_t stop = cell_add(cell, C::up);
    int s = 0;
    bool scored = false;

    bool skipped = false;
    if (flag == 0) {
      if (bit & lost) {
        skipped = true;
      } else if (bit & e.even_set[0]) {
        const PieceSet att = static_cast<PieceSet>(pawn_attackers_at(cw, them) & ~pinned_of(them));
        const PieceSet def = static_cast<PieceSet>(pawn_attackers_at(cw, us) & ~pinned_of(us));
        skipped = att != 0 && (def == 0 || count_bits(def) < count_bits(att));
      }
    }

    if (!skipped) {
      const PieceSet enemy_behind = rooks_behind<C, them>(cell);
      const bool supported = pawn_supported<C>(cell);
      s += passed_pawn_base_body<C>(cell, r, supported, enemy_behind);

      if (r >= 3) {
        // 3. The race to the cell two ahead, a barrier against the enemy king, the path.
        const uint16_t t_cell = r == 6 ? stop : cell_add(stop, C::up);
        const int dw = king_distance(own_king(), t_cell);
        const int db = king_distance(enemy_king(), t_cell) - (flag == 0 ? 1 : 0);
        const bool barrier = r >= 5 && barrier_against_king<C>(cell, t_cell);
        if (barrier) s += kBarrier;
        const PieceSet enemy_pawn_att =
            static_cast<PieceSet>(pawn_attackers_at(cw, them) & ~pinned_of(them));
        const bool path = flag == 0 && minors_and_sliders_of(us) != 0 &&
                          (enemy_pawn_att == 0 ||
                           count_bits(static_cast<PieceSet>(pawn_attackers_at(cw, us) & ~pinned_of(us))) >=
                               count_bits(enemy_pawn_att));
        if (path) {
          PieceSet w = 0;
          for (int rows = 0, x = t_cell; rows < 3; ++rows, x = cell_add(static_cast<uint16_t>(x), -C::up))
            with_sides(static_cast<uint16_t>(x), [&](uint16_t y) { w |= attackers_and_xrays(y, us); });
          int k;
          if (w & kKingBit)
            k = kPathNear;
          else if (dw <= 7 - r)
            k = dw <= 1 ? kPathNear : kPathFar >> (dw - 1);
          else
            k = 0;
          if (k != 0 && db >= dw) k += kPathFirst;
          const bool heavy = heavy_pieces_count<C>(cell);
          w = static_cast<PieceSet>(
              ((w & minors_and_sliders_of(us)) | pawn_attackers(t_cell, us) |
               pawn_attackers(cell_add(t_cell, -C::up), us) | queens_of(us) |
               (heavy ? rooks_of(us) : 0)) &
              mask_us);
          PieceSet bl =
              static_cast<PieceSet>(read_u16(cw + attackers_word(them)) | read_u16(cw + xray_word(them)));
          with_sides(stop, [&](uint16_t y) { bl |= attackers_and_xrays(y, them); });
          if (r < 6) with_sides(cell_add(stop, C::up), [&](uint16_t y) { bl |= attackers_and_xrays(y, them); });
          if (barrier)
            k += kPathBarrier;
          else if (bl & kKingBit)
            k -= kPathNear;
          else if (db <= 7 - r)
            k -= db <= 1 ? kPathNear : kPathFar >> (db - 1);
          bl = static_cast<PieceSet>(((bl & minors_and_sliders_of(them)) | queens_of(them) |
                                      (heavy ? rooks_of(them) : 0)) &
                                     mask_them);
          k += coarse_sum(us, w) - coarse_sum(them, bl);
          if (k > 0) {
            const int capped = 3 * std::min(k, kPathCap);
            const int by_rank = r == 3 ? capped / 4 : r == 4 ? capped / 2 : r == 5 ? capped : 2 * capped;
            s += k / 8 + kPathBase + by_rank;
          }
        }

        // 4. Support bonus.
        if (r >= 4) {
          const int dwk = dw > db ? 8 : dw;
          int n = 2, m = 0;
          if ((queens_of(us) & mask_us) == 0) {
            n = count_bits(static_cast<PieceSet>(rooks_of(us) & mask_us));
            if (n == 1) m = count_bits(static_cast<PieceSet>((knights_of(us) | bishops_of(us)) & mask_us));
          }
          const bool none = (n == 0 || (n == 1 && m == 0)) && dwk >= 3;
          if (!none) {
            if (n == 1 && (m == 1 || dwk < 3)) n = 0;
            const PieceSet minors = static_cast<PieceSet>((knights_of(us) | bishops_of(us)) & mask_us);
            int bonus = supported ? 2 * kSupportUnit : kSupportUnit;
            if (dwk < 3) bonus += (3 - dwk) * kSupportUnit / (n + 1);
            if (read_u16(cw + attackers_word(us)) & minors) bonus += kSupportUnit;
            if (read_u16(sw + kCellPiece) == 0) {
              if (read_u16(sw + attackers_word(us)) & (minors | (kKingBit & mask_us))) bonus += kSupportUnit;
              const uint16_t two = cell_add(stop, C::up);
              if (on_board(two) && cell_empty(two) &&
                  (attackers_of(two, us) & (minors | ((kKingBit | pawns_of(us)) & mask_us))))
                bonus += kSupportUnit;
            }
            if (file_distance(enemy_king(), cell) >= 2) bonus += kSupportUnit;
            const int q = count_bits(minors_and_sliders_of(us)) + count_bits(queens_of(us));
            if (q >= 3) bonus += (std::min(q, 5) - 2) * kSupportPieces;
            if (r == 6) bonus += bonus / 2;
            else if (r == 4) bonus /= 2;
            if (read_u16(sw + kCellPiece) != 0) bonus /= 2;
            const int d = file_distance(cell, enemy_king());
            if (d < 2 || d > 5) {
              bonus -= bonus / 4;
              if (d < 1 || d > 6) bonus -= bonus / 4;
            }
            int add = bonus;
            if (n == 1) {
              add = bonus / 2;
              if (dwk < 3) add = bonus / 2 + bonus / 4;
              if (dwk < 2) add += add / 2;
            } else if (n == 0) {
              add = bonus / 4;
              if (dwk < 3) add = bonus / 2;
              if (dwk < 2) add += add / 2;
            }
            s += add;
          }
        }
      }

      // 5. The pawn's own moves.
      s += passed_pawn_moves_body<C>(entry, cell, bit, r, flag, enemy_behind, &scored);
    }

    // 6. The eighth-rank cells beside the promotion cell.
    if (r == 6) s += seventh_rank_cells<C>(cell, flag);

    // 7. The late endgame.
    if (phase & 0x08) {
      const int depth = depth_word();
      if (flag == 0) {
        if (cell == move_to_cell() || ((ply_flags() & 0x80) && cell == previous_move_to_cell())) {
          e.flags2 |= 0x080000;
          if ((c >= 1 || scored) && (switches_word2() & kSwPasserFlags) && depth > 2 * r - 11) {
            if (r == 4) e.flags2 |= 0x04000000;
            else if (r == 5) e.flags2 |= 0x08000000;
            else if (r == 6) e.flags2 |= 0x0200;
          }
        }
      } else {
        auto candidates = [&](int sub_kind, int score) {
          if (cell_empty(stop)) add_move_entry(cell, stop, score, 0, 0, sub_kind, 3, 0);
          for (uint16_t x : {ahead_right<C>(cell), ahead_left<C>(cell)})
            if (on_board(x) && holds_colour(x, them) && occupant_kind(x) != kKing)
              add_move_entry(cell, x, score, 0, 0, sub_kind, 3, 0);
        };
        if ((c == 0 && !scored) || depth <= 2 * r - 10) {
          if (!check_given()) candidates(0, kLateCandidate);
        } else {
          e.check_word |= kFlagHangingThreat;
          if (switches_word2() & kSwPasserFlags) {
            e.flags2 |= 0x200000;
            if (!check_given()) candidates(10, kLateCandidateStrong);
          }
        }
      }
    }

    // 8. A pawn whose stop cell an enemy pawn attacks counts half.
    if (pawn_attackers_at(sw, them)) s = asr(s, 1);
    total += s;
  }

  if (phase & 0x02) {
    int late = late_passed_pawns<C>(passed, flag);
    if (!(phase & 0x04)) late = asr(late, 1);
    total += late;
  }
  return total;
}

template <class C>
int passed_pawns_term(const PawnHashEntry& entry, int flag) {
  return flag == 0 ? passed_pawns_term_for<C, 0>(entry) : passed_pawns_term_for<C, 1>(entry);
}

// ---------------------------------------------------------------- the advance term
// The advance term's parts out of line (its body is in line in the pawn term): the penalty keeps
// the body's usual path to few registers, the late endgame part is seldom needed.
template <class C, int Flag>
int pawn_exchange_penalty(uint16_t cell, PieceSet held_by, PieceSet attacked_by, int held,
                          int attacked) {
  constexpr int us = C::us, them = C::them;
  using O = typename C::Other;
  // The pieces that can come, as masks: the counts read only their knights and sliders, and
  // count every pawn that can step to attack the pawn (the pawn itself cannot, and one that
  // attacks it now stands a rank nearer it).
  const PieceSet own_pieces = static_cast<PieceSet>(~held_by);
  const PieceSet enemy_pieces = static_cast<PieceSet>(~attacked_by);
  // Both sides' queries share the lines through the pawn.
  TargetLines lines(cell);
  // Only the comparison of the two counts matters (without an attacker nothing applies), so one
  // side is counted in full and the other only up to one more than that side (the queries have
  // no side effects). Where the pawn's attackers already outnumber its holders (by two after
  // C's move), the defenders are counted in full: the attackers then seldom need counting far.
  // Where no slider of a side attacks the other king (as after a move of that other side), the
  // side's covers pass through no king.
  // The kings' words read with the cell a full-width offset (a board cell, or 0 without a king).
  // `limited`: std::true_type to count up to `limit` only.
  const auto own_movers = [&](auto limited, int limit) __attribute__((always_inline)) {
    constexpr bool kLimited = decltype(limited)::value;
    return (attackers_at(king_cell(them), us) & sliders_of(us))
               ? count_movers<C, kLimited, true, true>(cell, own_pieces, limit, lines)
               : count_movers<C, kLimited, false, true>(cell, own_pieces, limit, lines);
  };
  const auto enemy_movers = [&](auto limited, int limit) __attribute__((always_inline)) {
    constexpr bool kLimited = decltype(limited)::value;
    return (attackers_at(king_cell(us), them) & sliders_of(them))
               ? count_movers<O, kLimited, true, true>(cell, enemy_pieces, limit, lines)
               : count_movers<O, kLimited, false, true>(cell, enemy_pieces, limit, lines);
  };
  int att, def;
  if (attacked - held >= (Flag == 0 ? 2 : 1)) {
    def = held + own_movers(std::false_type{}, 16);
    // At least one attacker: none to count when they outnumber the defenders already.
    const int need = def - attacked + 1;
    att = need > 0 ? attacked + enemy_movers(std::true_type{}, need) : attacked;
  } else {
    att = attacked + enemy_movers(std::false_type{}, 16);
    if (att == 0) return 0;
    def = held + own_movers(std::true_type{}, att - held + 1);
  }
  constexpr bool enemy_to_move = Flag == 0;
  if (att > def) return enemy_to_move ? 159 : 58;
  if (att == def) return enemy_to_move ? 62 : 29;
  return 0;
}

template <class C>
int advance_king_penalty(const PawnHashEntry& entry, uint16_t cell, uint16_t stop, int p,
                         int flag) {
  constexpr int us = C::us, them = C::them;
  int v = 0;
  const PieceSet at_pawn = attackers_of(cell, them);
  if ((at_pawn & kKingBit) && ((attackers_of(stop, them) & kKingBit) || !cell_empty(stop)))
    v += kAdvanceKingBlock;
  if (p == 0) {
    const int db = king_distance(king_cell(them), cell);
    const int dw = king_distance(king_cell(us), cell);
    if (db + 1 < dw + (flag == 0 ? 1 : 0)) {
      int pen = kAdvanceKingRace + (8 - db) * kAdvanceKingRace / 8;
      if (entry.passed_sets[us][kPassed]) pen /= 4;
      v += pen;
    }
  }
  return v;
}

namespace {
// The advance term's file test on the cell agrees with the files.
constexpr bool advance_file_test_holds() {
  for (int square = 0; square < 64; ++square) {
    const uint16_t cell = square_to_cell(square);
    if (advance_detail::on_wing_file(cell) != (cell_file(cell) <= 1 || cell_file(cell) >= 6)) return false;
  }
  return true;
}
static_assert(advance_file_test_holds());
}  // namespace

template <class C>
int pawn_advance_term(const PawnHashEntry& entry, int flag) {
  return flag == 0 ? advance_detail::advance_term<C, 0>(entry)
                   : advance_detail::advance_term<C, 1>(entry);
}

#define INSTANTIATE_PASSED_PAWNS(C)                                                   \
  template int passed_pawns_term<C>(const PawnHashEntry&, int);                       \
  template int passed_pawns_term_for<C, 0>(const PawnHashEntry&);                     \
  template int passed_pawns_term_for<C, 1>(const PawnHashEntry&);                     \
  template int passed_pawn_move<C>(uint16_t, uint16_t, int, int, PieceSet, bool);     \
  template void promotion_overload<C>(PieceSet, uint16_t, PieceSet);                  \
  template int pawn_advance_term<C>(const PawnHashEntry&, int);                       \
  template int pawn_exchange_penalty<C, 0>(uint16_t, PieceSet, PieceSet, int, int);   \
  template int pawn_exchange_penalty<C, 1>(uint16_t, PieceSet, PieceSet, int, int);   \
  template int advance_king_penalty<C>(const PawnHashEntry&, uint16_t, uint16_t, int, int); \
  template bool piece_kinds_reach<C>(uint16_t, uint16_t, unsigned);                   \
  template int count_movers_attacking<C>(uint16_t, PieceSet, int, TargetLines&);      \
  template bool pawn_can_advance_to<C>(uint16_t);                                     \
  template bool pawn_capture_is_safe<C>(uint16_t, PieceSet);                         \
  template int passed_pawn_moves<C>(const PawnHashEntry&, uint16_t, PieceSet, int, int,  \
                                    PieceSet, bool*);                                 \
  template int passed_pawn_base<C>(uint16_t, int);                                    \
  template bool barrier_against_king<C>(uint16_t, uint16_t);                          \
  template int seventh_rank_cells<C>(uint16_t, int);                                  \
  template int passed_pawn_cells<C>(PieceSet, uint16_t*);                             \
  template int connected_passed_pawns<C>(const uint16_t*, int, int*);
INSTANTIATE_PASSED_PAWNS(WhiteSide)
INSTANTIATE_PASSED_PAWNS(BlackSide)
