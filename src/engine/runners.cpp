#include "engine/runners.h"

#include <algorithm>

#include "engine/evaluation_state.h"
#include "engine/king_safety.h"
#include "engine/passed_pawns.h"
#include "engine/ply_record.h"
#include "engine/ray_tables.h"
#include "engine/tactical_tests.h"

RunnerEntry runner_lists[2][kRunnerSlots];

namespace {

constexpr int kRaceTable[7] = {by_set(3840, 4480), by_set(3840, 4480), by_set(4608, 5376),
                               by_set(3840, 4480), by_set(3456, 4032), by_set(3072, 3584),
                               by_set(2688, 3136)};
constexpr int kRunnerFileTable[8] = {0, 0, 58, 116, 174, 232, 290, 768};
constexpr uint8_t kKnightDistance[8][8] = {
    {0, 3, 2, 3, 2, 3, 4, 5}, {3, 2, 1, 2, 3, 4, 3, 4}, {2, 1, 4, 3, 2, 3, 4, 5},
    {3, 2, 3, 2, 3, 4, 3, 4}, {2, 3, 2, 3, 4, 3, 4, 5}, {3, 4, 3, 4, 3, 4, 5, 4},
    {4, 3, 4, 3, 4, 5, 4, 5}, {5, 4, 5, 4, 5, 4, 5, 6}};

// Knights against a runner, promotion defended on the seventh rank, king support.
constexpr int kKnightRunner = by_set(384, 448);
constexpr int kKnightDistanceUnit = by_set(51, 59);
constexpr int kKnightFarKing = by_set(256, 298);
constexpr int kSeventhHeld = by_set(128, 149);
constexpr int kSeventhFree = by_set(171, 199);
constexpr int kKingOnStop = by_set(384, 448);
constexpr int kKingBesideStop = by_set(768, 896);
constexpr int kKingSupport = by_set(288, 336);
constexpr int kKingBlock = by_set(288, 336);
constexpr int kKingNear = by_set(144, 168);
constexpr int kKnightRace = by_set(576, 672);
constexpr int kKnightRaceNear = by_set(192, 224);
constexpr int kLoneWon = by_set(3840, 4480);
// A lone queen against a rook pawn on its seventh rank: per step of the queen's king.
constexpr int kQueenKingStep = 768;
// Farther than this from the promotion cell the queen's king comes too late to win.
constexpr int kQueenWinningReach = 4;

constexpr int kNoMoves = 0x7FFF;

int runner_count(int colour) {
  int n = 0;
  for (const RunnerEntry& r : runner_lists[colour]) n += r.cell != 0;
  return n;
}
int sort_key(int moves, bool unstoppable) { return moves + (unstoppable ? 0 : 8); }

// The cannot-win flag of a colour (the mover's is [0]); 1 never lowers a 2.
void set_cannot_win(int colour, uint8_t value) {
  uint8_t& f = eval_state.cannot_win[colour == eval_state.mover ? 0 : 1];
  if (f < value) f = value;
}

bool gives_check() { return (eval_state.check_word & kFlagGivesCheck) != 0; }

// A runner of C is threatened when it is in the lost or even set of its side.
template <class C>
bool threatened(const RunnerEntry& r, int flag) {
  if (r.cell == 0) return false;
  const PieceSet bit = cell_piece_bit(r.cell);
  return (bit & (eval_state.lost_set[flag] | eval_state.even_set[flag])) != 0;
}

// The promotion cell of a pawn of C.
template <class C>
uint16_t promotion_cell(uint16_t cell) {
  return rel_cell<C>(cell_file(cell), 7);
}

// The enemy king of C can come with one step to a cell from which it attacks `target`, or
// attacks it already.
template <class C>
bool enemy_king_reaches(uint16_t target) {
  const uint16_t k = king_cell(C::them);
  if (k == 0) return false;
  const int d = king_distance(k, target);
  if (d <= 1) return true;
  return enemy_king_comes_to<C>(target);
}

// Enemy pieces of `pieces` (with the king bit for the king) that can come to attack `target`.
template <class C>
bool enemy_can_reach(uint16_t target, PieceSet pieces) {
  using O = typename C::Other;
  const PieceSet movers = static_cast<PieceSet>(pieces & ~kKingBit);
  if (movers && gen_moves_to_square<O>(target, movers, true, false, 0, 0, 0) != 0) return true;
  return (pieces & kKingBit) && enemy_king_reaches<C>(target);
}

// Takes a piece off its cell's piece word for a test and puts it back.
struct LiftedPiece {
  uint16_t cell, code;
  explicit LiftedPiece(uint16_t c) : cell(c), code(cell_piece(c)) {
    set_area_word(static_cast<uint16_t>(cell + kCellPiece), 0);
    set_cell_occupancy(cell, 0);
  }
  ~LiftedPiece() {
    set_area_word(static_cast<uint16_t>(cell + kCellPiece), code);
    set_cell_occupancy(cell, code);
  }
  LiftedPiece(const LiftedPiece&) = delete;
  LiftedPiece& operator=(const LiftedPiece&) = delete;
};

}  // namespace

void record_runner(int colour, uint16_t cell, int moves, bool unstoppable) {
  RunnerEntry* list = runner_lists[colour];
  const int key = sort_key(moves, unstoppable);
  for (int i = 0; i < kRunnerSlots; ++i) {
    if (list[i].cell != 0 && sort_key(list[i].moves, list[i].unstoppable) <= key) continue;
    for (int j = kRunnerSlots - 1; j > i; --j) list[j] = list[j - 1];
    list[i] = RunnerEntry{cell, static_cast<int16_t>(moves), static_cast<uint8_t>(unstoppable)};
    return;
  }
}

int race_value(int moves) {
  if (moves >= 1 && moves <= 7) return kRaceTable[moves - 1];
  if (moves >= 9 && moves <= 15) return race_value(moves - 8) >> 1;
  return 0;
}

int knight_distance(uint16_t a, uint16_t b) {
  const int fd = file_distance(a, b);
  const int rd = std::abs(cell_rank(a) - cell_rank(b));
  return kKnightDistance[rd][fd];
}

bool files_between(uint16_t a, uint16_t b, uint16_t c) {
  const int fa = cell_file(a), fb = cell_file(b), fc = cell_file(c);
  return (fa < fb && fb < fc) || (fc < fb && fb < fa);
}

template <class C>
bool king_reaches_file_end(uint16_t cell) {
  const uint16_t k = king_cell(C::them);
  if (k == 0) return false;
  const uint16_t promo = rel_cell<C>(cell_file(cell), 7);
  LiftedPiece lifted(cell);
  return line_step_cells(k, promo) != 0 && clear_line(k, promo, 0xFFFF);
}

// ---------------------------------------------------------------- runners of a side
template <class C>
int late_passed_pawns(PieceSet set, int flag) {
  constexpr int us = C::us, them = C::them;
  const uint16_t own_king = king_cell(us), enemy_king = king_cell(them);
  int s = 0;
  uint16_t cells[16];
  const int count = passed_pawn_cells<C>(set, cells);
  for (int i = 0; i < count; ++i) {
    const uint16_t cell = cells[i];
    if (cell == 0 || !holds_pawn(cell, us)) continue;
    const PieceSet bit = cell_piece_bit(cell);
    const int file = cell_file(cell);
    const int r = std::max(rel_rank_of<C>(cell), 2);  // the double step counts as one move
    const uint16_t promo = promotion_cell<C>(cell);
    const uint16_t stop = cell_add(cell, C::up);
    const uint16_t below = cell_add(cell, -C::up);

    // 1. The rule of the square, with the kings' help.
    int db = king_distance(enemy_king, promo);
    if (flag == 0 && db > 0) --db;
    bool runner = false;
    if (db > 7 - r) {
      runner = true;
    } else if (db == 7 - r) {
      // The enemy king on a diagonal through the promotion cell, its path cut.
      const int fd = file_distance(enemy_king, promo);
      const int rd = std::abs(cell_rank(enemy_king) - cell_rank(promo));
      if (fd == rd && fd > 1) {
        const int step = line_step_cells(enemy_king, promo) * 16;
        for (uint16_t x = cell_add(enemy_king, step); x != promo && !runner; x = cell_add(x, step))
          runner = (attackers_of(x, us) & ~bit) != 0 || holds_colour(x, them);
      }
    }
    if (!runner && db <= 7 - r) {
      const int dw = king_distance(own_king, promo);
      const int near = king_distance(own_king, cell);
      const int far = king_distance(enemy_king, cell) - (flag == 0 ? 1 : 0);
      runner = dw < db || (dw == db && ((attackers_of(promo, us) & kKingBit) || near <= far));
    }
    // 2. Record it; the own king ahead on the file costs a move.
    const bool king_ahead = cell_file(own_king) == file && rel_rank_of<C>(own_king) > rel_rank_of<C>(cell);
    record_runner(us, cell, 7 - r + (runner && king_ahead ? 1 : 0), runner);

    // 3. Knights alone against the pawn: the knight's distance counts more the longer the
    // pawn's way (the shift applies to the distance part).
    if (knights_of(them) && !sliders_of(them)) {
      if (runner) {
        const uint16_t knight = cell_of_piece(them, lowest_bit(knights_of(them)));
        s += kKnightRunner + ((kKnightDistanceUnit * king_distance(knight, promo)) << ((7 - r) / 2));
      } else if (file_distance(enemy_king, cell) >= 2) {
        s += kKnightFarKing;
      }
    }

    // 4. On the seventh rank: defenders against the pieces that can stop it.
    if (r == 6) {
      const int colour = square_colour(cell);
      PieceSet k = static_cast<PieceSet>(knights_of(them) | rooks_of(them) | queens_of(them));
      for (PieceSet bs2 = bishops_of(them); bs2; bs2 &= static_cast<PieceSet>(bs2 - 1)) {
        const int bb = __builtin_ctz(bs2);
        if (square_colour(cell_of_piece(them, bb)) == colour) k |= static_cast<PieceSet>(1u << bb);
      }
      if (!runner) k |= kKingBit;
      const PieceSet defenders = attackers_of(cell, us);
      if (defenders && count_bits(attackers_and_xrays(cell, us)) >= count_bits(k)) s += kSeventhHeld;
      if (k == 0) {
        s += kSeventhFree;
      } else if (defenders) {
        const int cheapest_def = coarse_of(us, cheapest_piece(us, defenders));
        if (cheapest_def < coarse_of(them, cheapest_piece(them, k))) {
          s += kSeventhFree;
        } else {
          const PieceSet att = attackers_of(cell, them);
          if (att == 0 || cheapest_def < coarse_of(them, cheapest_piece(them, att)))
            s += kSeventhHeld;
        }
      }
    }

    // 5. Control in front of the pawn.
    PieceSet w = attackers_of(cell, us), bl = attackers_of(cell, them);
    for (int rows = 0, row = stop; rows < 2; ++rows, row = cell_add(static_cast<uint16_t>(row), C::up)) {
      for (int df = -0x10; df <= 0x10; df += 0x10) {
        const uint16_t x = cell_add(static_cast<uint16_t>(row), df);
        if (!on_board(x)) continue;
        w |= attackers_of(x, us);
        bl |= attackers_of(x, them);
      }
    }
    // The pawn's own attacks are not counted for its side.
    const int nw = count_bits(w) - 1, nb = count_bits(bl);
    int v = nw > nb ? 145 : nw == nb ? 0 : -72;
    static constexpr int kByEnemyCount[5] = {72, 43, 29, 0, -43};
    v += nb < 5 ? kByEnemyCount[nb] : -87;
    if (r <= 4) v = asr(v, 1);
    if (r <= 3) v = asr(v, 1);
    s += v;

    // 6. The kings at the pawn.
    const PieceSet king_bit = kKingBit;
    if (own_king == stop || ((attackers_of(stop, us) & king_bit) && !(attackers_of(below, us) & king_bit))) {
      int k = own_king == stop ? kKingOnStop : kKingBesideStop;
      if (r == 3) k /= 2;
      else if (r <= 2) k /= 4;
      s += k;
    } else if (attackers_of(cell, us) & king_bit) {
      s += r >= 4 ? kKingSupport : r == 3 ? kKingSupport / 2 : kKingSupport / 4;
    }
    if (enemy_king == stop ||
        ((attackers_of(stop, them) & king_bit) && !(attackers_of(below, them) & king_bit))) {
      s -= r >= 5 ? kKingBlock : r == 4 ? kKingBlock / 2 : kKingBlock / 4;
    } else if (attackers_of(cell, them) & king_bit) {
      s -= r >= 5 ? kKingNear : r == 4 ? kKingNear / 2 : kKingNear / 4;
    }

    // 7. The enemy king's file distance.
    int f = kRunnerFileTable[file_distance(cell, enemy_king)];
    if (nb > 1) f /= nb;
    if (r <= 4) f /= 2;
    if (r <= 3) f /= 2;
    s += f;
  }
  // 8. Bishops of opposite colours.
  if (eval_state.opposite_bishops) {
    if (queens_of(kWhite) == 0 && queens_of(kBlack) == 0) {
      s = asr(s, 1);
      if (rooks_of(kWhite) == 0 && rooks_of(kBlack) == 0) s = asr(s, 1);
    }
  }
  return s;
}

// ---------------------------------------------------------------- the race
template <class C>
int pawn_race(int flag, int* moves) {
  constexpr int us = C::us, them = C::them;
  const RunnerEntry* R = runner_lists[us];
  const RunnerEntry* B = runner_lists[them];
  int m = kNoMoves;
  int score = 0;
  auto take = [&m](int v) { m = std::min(m, v); };
  *moves = -1;
  if (R[0].cell == 0) return 0;
  const bool t0 = threatened<C>(R[0], flag), t1 = threatened<C>(R[1], flag);
  const bool quiet = flag == 1 || (!t0 && !t1);

  // 1. Two runners on the seventh rank, one defending the other's promotion cell.
  if (R[1].cell != 0 && R[0].moves == 1 && R[1].moves == 1 &&
      pawn_attackers(promotion_cell<C>(R[0].cell), us)) {
    bool ok = true;
    if (flag == 0 && (t0 || t1)) {
      const PieceSet hitters = static_cast<PieceSet>(queens_of(them) | bishops_of(them) | kKingBit);
      ok = !((attackers_of(R[0].cell, them) | attackers_of(R[1].cell, them)) & hitters) &&
           ((t0 && attackers_of(cell_add(R[1].cell, -C::up), them) == 0) ||
            (t1 && attackers_of(cell_add(R[0].cell, -C::up), them) == 0));
    }
    if (ok) take(1);
  }

  // 2. By the enemy's pieces.
  const PieceSet n = minors_and_sliders_of(them);
  const uint16_t r0 = R[0].cell;
  const uint16_t stop = cell_add(r0, C::up);
  const uint16_t two = cell_add(stop, C::up);
  auto path_clear = [&]() {
    return on_board(two) && cell_empty(stop) && cell_empty(two) && attackers_of(stop, them) == 0 &&
           attackers_of(two, them) == 0;
  };
  if (n == 0) {
    // Outrun by the enemy: C's runner does not count. An unstoppable first enemy runner
    // decides by itself. A stoppable one ties C's king down, and then the second enemy runner
    // decides (its own moves, without the +8 of its key). With equal moves and C to move, C
    // queens first; a queen made with check keeps that lead.
    bool outrun = false;
    if (minors_and_sliders_of(us) == 0 && B[0].cell != 0 && B[0].moves <= R[0].moves) {
      const RunnerEntry* deciding = B[0].unstoppable ? &B[0] : B[1].cell != 0 ? &B[1] : nullptr;
      if (deciding != nullptr && deciding->moves <= R[0].moves)
        outrun = !(flag == 1 && deciding->moves == R[0].moves && king_reaches_file_end<C>(r0));
    }
    if (!outrun) take(R[0].moves);
  } else if (n == queens_of(them) && count_bits(n) == 1) {
    // A lone queen against a rook pawn one step from promotion, held by its king on the sixth
    // or seventh rank: stalemate saves it unless the queen's king is near. Each step of that
    // king counts against the queen; out of reach, the queen cannot win.
    const uint16_t own_king = king_cell(us);
    const int file = cell_file(r0);
    const int kr = rel_rank_of<C>(own_king);
    if (minors_and_sliders_of(us) == 0 && pawns_of(them) == 0 && (file == 0 || file == 7) &&
        R[0].moves == 1 && (kr == 5 || kr == 6) && (attackers_of(r0, us) & kKingBit)) {
      int d = king_distance(king_cell(them), promotion_cell<C>(r0));
      if (flag == 0 && d > 0) --d;
      if (d > kQueenWinningReach) set_cannot_win(them, 1);
      score = kQueenKingStep * std::max(d - 1, 0);
    }
  } else if (n == rooks_of(them)) {
    if (R[0].moves <= 2 && R[1].cell != 0 && R[1].moves <= 2 && quiet) {
      take(R[0].moves);
    } else {
      if (R[0].moves == 2 && (flag == 1 || !t0)) {
        const PieceSet behind = heavy_piece_behind_pawn<C>(r0);
        LiftedPiece lifted(r0);
        if (path_clear()) {
          const bool covered = (attackers_of(stop, us) && attackers_of(two, us)) || behind != 0;
          const PieceSet stoppers = static_cast<PieceSet>(rooks_of(them) | kKingBit);
          const bool blocked = enemy_can_reach<C>(two, stoppers) ||
                               (flag == 0 && enemy_can_reach<C>(stop, stoppers));
          if (covered && !blocked) take(2);
        }
      }
      if (count_bits(rooks_of(them)) == 1 && (attackers_of(r0, us) & kKingBit)) {
        const uint16_t promo = promotion_cell<C>(r0);
        int d = R[0].moves + king_distance(king_cell(us), promo) - king_distance(king_cell(them), promo);
        if (files_between(king_cell(us), king_cell(them), r0)) d -= 2;
        if (d < 0) {
          take(8 + std::min(2 * R[0].moves, 6));
          if (pawns_of(them) == 0) set_cannot_win(them, 1);
        }
      }
    }
  } else if (n == bishops_of(them) && count_bits(n) == 1) {
    const uint16_t bishop = cell_of_piece(them, lowest_bit(n));
    if (R[0].moves == 2 && (flag == 1 || !t0) && square_colour(bishop) != square_colour(r0) &&
        path_clear()) {
      const bool both = attackers_of(stop, us) != 0 && attackers_of(two, us) != 0;
      if (both || flag == 1 || !enemy_can_reach<C>(stop, static_cast<PieceSet>(n | kKingBit)))
        take(both ? R[0].moves + 8 : R[0].moves);
    }
    if (R[1].cell != 0 && R[1].unstoppable) {
      const int d = file_distance(r0, R[1].cell);
      if (R[1].moves == 1) {
        if (flag == 0 || d != 1) take(R[0].moves);
      } else if (R[1].moves == 2) {
        if (quiet || (d % 2 == 1 && d >= 3) || (R[0].moves == 1 && d >= 3) ||
            (t0 && !t1 && d % 2 == 0) || (t1 && !t0 && d != 2))
          take(2);
      } else if (R[1].moves == 3) {
        const int g = std::abs(cell_file(r0) - cell_file(R[1].cell) - 1);
        if (quiet && g % 2 == 1 && g >= 3) take(3);
      }
    }
  } else if (n == knights_of(them) && count_bits(n) == 1) {
    const uint16_t knight = cell_of_piece(them, lowest_bit(n));
    for (int i = 0; i < kRunnerSlots && R[i].cell != 0 && R[i].unstoppable; ++i) {
      if (flag == 0 && threatened<C>(R[i], flag)) continue;
      int k = flag == 0 ? 2 : 1;
      if (gives_check()) k = flag == 0 ? 1 : 2;
      uint16_t at = R[i].cell;
      for (;;) {
        if (rel_rank_of<C>(at) == 7) {
          take(R[i].moves);
          break;
        }
        const uint16_t ahead = cell_add(at, C::up);
        if (!cell_empty(ahead) || attackers_of(ahead, them) != 0) break;
        if (knight_distance(knight, ahead) <= k) break;  // caught
        ++k;
        at = ahead;
      }
    }
    if (R[1].cell != 0 && R[1].unstoppable) {
      const int d = file_distance(r0, R[1].cell);
      if (R[1].moves == 1) take(1);
      if (R[1].moves == 2 && (d == 3 || d >= 5)) take(2);
      if (d >= 5 && quiet) take(R[1].moves);
      score = d >= 5 ? kKnightRace : kKnightRaceNear;
    }
  }
  *moves = m == kNoMoves ? -1 : m;
  return score;
}

template <class C>
int pawn_race_term() {
  constexpr int us = C::us, them = C::them;
  using O = typename C::Other;
  const EvalState& e = eval_state;
  const bool mover_runs = runner_lists[us][0].cell != 0 && runner_lists[us][0].unstoppable;
  const bool other_runs = runner_lists[them][0].cell != 0 && runner_lists[them][0].unstoppable;
  int m = -1, mo = -1;
  if (mover_runs && !other_runs) {
    const int r = pawn_race<C>(0, &m);
    return m < 0 ? r : r + race_value(m);
  }
  if (!mover_runs && other_runs) {
    const int r = -pawn_race<O>(1, &mo);
    return mo < 0 ? r : r - race_value(mo);
  }
  if (mover_runs && other_runs) {
    const int r = pawn_race<C>(0, &m) - pawn_race<O>(1, &mo);
    if (m >= 0 && (mo < 0 || m < mo) && !e.unopposed_promotion[1]) return r + race_value(m);
    if (mo >= 0 && !e.unopposed_promotion[0]) return r - race_value(mo);
    return r;
  }
  const int mine = runner_count(us), theirs = runner_count(them);
  if (mine >= 2 || theirs >= 2) return 0;
  if (mine && !theirs && minors_and_sliders_of(them) == 0) return lone_pawn_ending<C>(0);
  if (theirs && !mine && minors_and_sliders_of(us) == 0) return -lone_pawn_ending<O>(1);
  return 0;
}

template <class C>
int lone_pawn_ending(int flag) {
  constexpr int us = C::us, them = C::them;
  EvalState& e = eval_state;
  if (count_bits(pawns_of(us)) != 1 || pawns_of(them) != 0) return 0;
  const uint16_t pawn = runner_lists[us][0].cell;
  if (pawn == 0 || minors_and_sliders_of(us) != 0) return 0;
  const uint16_t own_king = king_cell(us), enemy_king = king_cell(them);
  const int file = cell_file(pawn);
  if (file == 0 || file == 7) {
    // 1. A rook pawn: drawn when the defending king is nearer its stop cell.
    const uint16_t stop = cell_add(pawn, C::up);
    const int dw = king_distance(own_king, stop) - (flag == 1 ? 1 : 0);
    if (king_distance(enemy_king, stop) < dw) e.cannot_win[0] = e.cannot_win[1] = 2;
    return 0;
  }
  // 2. The kings in opposition on the pawn's file, the defending king in front. (Only there do
  // the kings' ranks decide; with the pawn on another file, or the defending king between the
  // king and its pawn, the ending is left to the search.)
  if (cell_file(own_king) != file || cell_file(enemy_king) != file) return 0;
  const int wr = rel_rank_of<C>(own_king), br = rel_rank_of<C>(enemy_king);
  const int pr = rel_rank_of<C>(pawn);
  if (br != wr + 2) return 0;
  bool won;
  if (wr > pr) {
    // Behind its king the pawn has a spare step to hand the move back, unless it stands
    // right behind it.
    won = flag == 0 || wr == 5 || wr - pr >= 2;
  } else {
    // The pawn between the kings: drawn, except on the sixth rank with the move (the king
    // steps aside and the pawn queens).
    if (flag == 1 && wr == 5) return 0;
    won = false;
  }
  if (!won) {
    e.cannot_win[0] = e.cannot_win[1] = 2;
    return 0;
  }
  if (e.node != nullptr && e.node->depth_word <= 12) e.final_score = true;
  return kLoneWon;
}

#define INSTANTIATE_RUNNERS(C)                       \
  template int late_passed_pawns<C>(PieceSet, int);  \
  template int pawn_race<C>(int, int*);              \
  template int pawn_race_term<C>();                  \
  template int lone_pawn_ending<C>(int);             \
  template bool king_reaches_file_end<C>(uint16_t);
INSTANTIATE_RUNNERS(WhiteSide)
INSTANTIATE_RUNNERS(BlackSide)
