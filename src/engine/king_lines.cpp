#include "engine/king_lines.h"

#include "engine/evaluation_state.h"
#include "engine/king_safety.h"
#include "engine/tactical_tests.h"

namespace {
constexpr int kBatteryOwn = by_set(3080, 3592);
constexpr int kBatteryEnemy = by_set(1540, 1796);
constexpr int kBatteryBonus = by_set(96, 112);
}  // namespace

template <class K>
int mate_threat_step(uint16_t k, uint16_t x, uint16_t from, PieceSet a) {
  constexpr int them = K::them;
  KingSafetyScratch& S = king_scratch;
  const PieceSet z = static_cast<PieceSet>((king_zone_attackers<K>() | a) & ~kKingBit);
  int m = 0;
  if (S.cover_count <= 0) {
    int zc = 0;
    const int v = attackers_pair_value(them, z, &zc);
    const bool rook = (z & rooks_of(them)) != 0;
    const bool queen = (z & queens_of(them)) != 0;
    if (S.interposition_count <= 0 && zc >= 2) {
      if (!S.enemy_flag) {
        if (zc > 4 && rook) m = by_set(5701, 6700);
        else if (zc == 2 && queen) m = by_set(158, 184);
        else if (zc >= 3 && queen && !(S.threat_flags & 0x2000))
          m = rook ? by_set(5263, 6184) : by_set(1386, 1616);
      } else {
        if (zc > 4 && rook) m = by_set(3693, 4275);
        else if (zc == 2 && queen) m = by_set(140, 163);
        else if (zc >= 3 && queen && !(S.threat_flags & 0x2000) && (rook || (z & knights_of(them))))
          m = (queens_of(them) | rooks_of(them)) & ~a ? by_set(2556, 2959) : by_set(1278, 1479);
      }
    }
    int t = v - by_set(12, 14);
    if (S.threat_flags & 0x40) {
      m += by_set(1540, 1796);
      t = v + by_set(264, 306);
    }
    (void)t;
    S.full_scale = true;
    if (!S.enemy_flag) S.own_step_ran = true;
  }
  S.mate_threat = m;
  if (m != 0) {
    if (S.danger < m) S.danger = m;
    S.attack_bonus = S.enemy_flag ? by_set(64, 74) : by_set(77, 89);
  }
  (void)k;
  (void)x;
  (void)from;
  return S.enemy_flag ? 0 : -asr(m, 3);
}

template <class K>
int check_threat_value(uint16_t k, uint16_t x, int dir, PieceSet set) {
  constexpr int us = K::us, them = K::them;
  KingSafetyScratch& S = king_scratch;
  const PieceSet line_kind = dir < 4 ? rooks_of(them) : bishops_of(them);
  set &= static_cast<PieceSet>(queens_of(them) | line_kind |
                               (rel_rank_of<K>(x) == 0 ? pawns_of(them) : PieceSet{0}));
  int total = 0;
  for (PieceSet s = set; s; s &= static_cast<PieceSet>(s - 1)) {
    const int b = __builtin_ctz(s);
    const PieceSet abit = static_cast<PieceSet>(1u << b);
    const uint16_t from = cell_of_piece(them, b);
    const int kind = kind_of_piece(them, b);
    S.threat_flags = 0;
    S.attacker_bit = abit;
    S.route_count = 0;
    S.other_route_count = 0;
    S.interposition_count = 0;
    const PieceSet excluded = (pinners_against(us) & abit) ? PieceSet{0} : pinned_of(us);
    const PieceSet d = static_cast<PieceSet>(attackers_of(x, us) & ~excluded);
    int cost = (kind == kRook || kind == kBishop) ? 28 : 34;
    const PieceSet others = static_cast<PieceSet>(attackers_of(x, them) & ~abit & ~pinned_of(them));
    if (d & ~kKingBit) {
      const int n_def = count_bits(d);
      const int n_line = count_bits(static_cast<PieceSet>(((attackers_and_xrays(x, them)) &
                                                           (queens_of(them) | line_kind)) | abit));
      if (n_line > n_def) {
        cost += (kind == kRook || kind == kBishop) ? 324 : 216;
        S.threat_flags |= 0x0100;
        S.cover_count = 0;
      } else {
        S.cover_count = n_def - ((n_def > 1 && (d & kKingBit)) ? 1 : 0);
      }
    } else if (d & kKingBit) {
      if (others == 0) {
        S.cover_count = 1;
      } else {
        S.cover_count = 0;
        cost += kind == kQueen ? 237 : kind == kRook ? 228 : 97;
      }
    } else {
      S.cover_count = 0;
      cost += 97;
    }
    if (kind == kPawn && cell_empty(x)) S.threat_flags |= 0x40;
    // Flight cells: the king's neighbours that are free and not attacked.
    for (int i = 0; i < 8; ++i) {
      const uint16_t y = cell_add(k, kLineSteps[i]);
      if (!on_board(y) || holds_colour(y, us) || y == from) continue;
      if (attackers_of(y, them) == 0 && delta_entry(y, x).step != delta_entry(k, x).step) ++S.route_count;
    }
    cost -= mate_threat_step<K>(k, x, from, abit);
    total -= cost;
  }
  (void)dir;
  return total;
}

template <class K>
int king_line_threats(uint16_t k) {
  constexpr int us = K::us, them = K::them;
  KingSafetyScratch& S = king_scratch;
  int sum = 0;
  for (int dir = 0; dir < 8; ++dir) {
    // Rank part mirrored for Black, file part kept.
    const int raw = kLineSteps[dir];
    const int file_part = ((raw % 0x100) + 0x100) % 0x100 == 0x10 ? 0x10
                          : ((raw % 0x100) + 0x100) % 0x100 == 0xF0 ? -0x10 : 0;
    const int step = (raw - file_part) * (K::up / 0x100) + file_part;
    const uint16_t n = cell_add(k, step);
    if (!on_board(n)) continue;
    sum += zone_cell<K>(n);
    for (uint16_t x = n; on_board(x); x = cell_add(x, step)) {
      if (cell_empty(x)) {
        if (x == n) continue;  // the king itself holds its neighbours
        PieceSet a = static_cast<PieceSet>(attackers_of(x, them) & sliders_of(them) & ~pinned_of(them));
        if (a) sum += check_threat_value<K>(k, x, dir, a);
        continue;
      }
      if (attackers_of(x, them)) {
        if (holds_colour(x, them)) {
          const PieceSet pb = cell_piece_bit(x);
          const PieceSet behind = xray_line_scan<typename K::Other>(x, step);
          const bool fits = dir < 4 ? (behind & (rooks_of(them) | queens_of(them)))
                                    : (behind & (bishops_of(them) | queens_of(them)));
          if (!(pinned_of(them) & pb) && fits && occupant_kind(x) == kRook && dir >= 4) {
            const int floor = S.enemy_flag ? kBatteryEnemy : kBatteryOwn;
            if (S.danger < floor) S.danger = floor;
            S.attack_bonus = kBatteryBonus;
          }
        } else {
          const PieceSet a = static_cast<PieceSet>(attackers_of(x, them) & sliders_of(them) &
                                                   ~pin_exclusion<typename K::Other>(x));
          if (a) sum += check_threat_value<K>(k, x, dir, a);
        }
      }
      break;
    }
  }
  (void)us;
  return sum;
}

#define INSTANTIATE_KING_LINES(C)                                        \
  template int king_line_threats<C>(uint16_t);                           \
  template int check_threat_value<C>(uint16_t, uint16_t, int, PieceSet); \
  template int mate_threat_step<C>(uint16_t, uint16_t, uint16_t, PieceSet);
INSTANTIATE_KING_LINES(WhiteSide)
INSTANTIATE_KING_LINES(BlackSide)
