#include "engine/pawn_structure.h"

#include <emmintrin.h>

#include <array>
#include <cstring>

#include "engine/eval_colour.h"
#include "engine/eval_weights.h"
#include "engine/evaluation_state.h"
#include "engine/evaluation_terms.h"
#include "engine/passed_pawns.h"

namespace {
constexpr int kCompressionThreshold = by_set(230, 268);
constexpr int kPawnEndingFiles = by_set(385, 449);
constexpr int kKingFileTable[8] = {0, 0, 111, 222, 333, 444, 555, 666};
constexpr int kPassedPresence = 87;

PawnHashEntry g_local_entry;

// The file counters shared by the two colours' structure routines within one computation.
struct FileCounters {
  int count = 0;
  int sum = 0;
  unsigned mask = 0;
} g_files;

template <class C>
bool own_pawn_defends(uint16_t cell) {
  return pawn_attackers(cell, C::us) != 0;
}
template <class C>
bool enemy_pawn_attacks(uint16_t cell) {
  return pawn_attackers(cell, C::them) != 0;
}
template <class C>
bool pawn_beside(uint16_t cell) {
  return holds_pawn(cell_add(cell, -0x10), C::us) || holds_pawn(cell_add(cell, 0x10), C::us);
}
// Both colours' pawns of each file as sets by relative rank counted from C's side (bit i: a
// pawn on relative rank i), at index file + 1, with an empty file beside each edge.
template <class C>
struct RankSets {
  uint8_t own[10];
  uint8_t enemy[10];
  RankSets() {
    if (C::us == kBlack) {
      fill_both_reversed();
    } else {
      fill(own, C::us);
      fill(enemy, C::them);
    }
  }
  // The files with an own pawn: bit f for a nonzero byte own[f + 1].
  unsigned own_files() const {
    uint64_t x;
    std::memcpy(&x, own + 1, 8);
    x |= x >> 4;
    x |= x >> 2;
    x |= x >> 1;
    // Bit 0 of each byte gathered into the top byte.
    return static_cast<unsigned>(((x & 0x0101010101010101u) * 0x0102040810204080u) >> 56);
  }
  // The eight file bytes of a colour (bit r: a pawn on rank r), for Black with the bits of each
  // byte reversed (rank r to relative rank 7 - r).
  static void fill(uint8_t* sets, int colour) {
    uint64_t x;
    std::memcpy(&x, board_state().pawn_files[colour], 8);
    if (C::us == kBlack) {
      x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
      x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
      x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
    }
    sets[0] = sets[9] = 0;
    std::memcpy(sets + 1, &x, 8);
  }
  // fill of both colours for Black, the two colours' words reversed side by side.
  void fill_both_reversed() {
    static_assert(sizeof(BoardState::pawn_files) == 16);
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(board_state().pawn_files));
    const auto swap = [&x](int n, char mask) {
      const __m128i m = _mm_set1_epi8(mask);
      x = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(x, n), m), _mm_slli_epi64(_mm_and_si128(x, m), n));
    };
    swap(1, 0x55);
    swap(2, 0x33);
    swap(4, 0x0F);
    own[0] = own[9] = enemy[0] = enemy[9] = 0;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(enemy + 1), x);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(own + 1), _mm_unpackhi_epi64(x, x));
  }
};
// The sum of the files of a set of files (bit f for file f).
constexpr auto kFileSums = [] {
  std::array<uint8_t, 256> t{};
  for (int files = 0; files < 256; ++files)
    for (int f = 0; f < 8; ++f)
      if (files & (1 << f)) t[files] = static_cast<uint8_t>(t[files] + f);
  return t;
}();
// The support of a front pawn with an own pawn on its right, by its relative rank index (0-7)
// times 8 plus its file.
constexpr auto kRightNeighbourSupport = [] {
  std::array<uint8_t, 64> t{};
  for (int rel = 0; rel < 8; ++rel)
    for (int f = 0; f < 8; ++f) {
      const int rank = rel + 1;  // relative rank 1-8
      int v = 12;
      if (rank == 4 && (f == 2 || f == 3)) v += 15;
      else if (rank >= 5 && f >= 2 && f <= 5) v += 20;
      t[rel * 8 + f] = static_cast<uint8_t>(v);
    }
  return t;
}();
// Whether the set (by relative rank) has a pawn at relative rank >= from (0 <= from < 32).
bool any_at_or_above(unsigned rel_set, int from) { return (rel_set >> from) != 0; }
}  // namespace

const PawnHashEntry* pawn_entry_detail::current = &g_local_entry;

void set_pawn_hash_storage(void* base, uint32_t size) {
  if (base == nullptr || size < 64) {
    pawn_hash_table = PawnHashTable{0, 0, nullptr};
    return;
  }
  pawn_hash_table = PawnHashTable{size, (size - 1) & ~0x1Fu, static_cast<uint8_t*>(base)};
}

PawnHashEntry* pawn_hash_slot(int mover) { return pawn_entry_detail::slot(mover); }

const PawnHashEntry& current_pawn_entry() { return *pawn_entry_detail::current; }

int compress_pawn_score(int s) {
  const int t = kCompressionThreshold;
  // floor((s - t) / 2) and floor((s + t) / 2) by arithmetic shifts.
  if (s > t) return s - ((s - t) >> 1);
  if (s < -t) return s - ((s + t) >> 1);
  return s;
}

template <class C>
int doubled_rear_pawn(uint16_t x) {
  const int rank = rel_rank_of<C>(x) + 1;
  if (rank >= 5 || own_pawn_defends<C>(x) || enemy_pawn_attacks<C>(x)) return 0;
  if (pawn_beside<C>(x)) return -28;
  if (rank == 4) return -80;
  const int f = cell_file(x);
  return (f == 3 || f == 4) ? -128 : -100;
}

namespace {
// The body for a fixed `to_move` (0, 1, or -1 for neither).
template <class C, int ToMove>
int pawn_structure_for(PawnHashEntry& entry) {
  constexpr int us = C::us, them = C::them;
  constexpr int to_move = ToMove;
  // The sets are built in locals and stored at the end: a store into the entry could alias
  // the board words and make every later board read a fresh load.
  PieceSet sets[4] = {0, 0, 0, 0};
  PieceSet advance = 0;
  const uint8_t phase = board_state().phase_flags;
  const RankSets<C> ranks;
  int r = 0;
  // The files holding a pawn of C, walked by their bits rather than tested one by one.
  const unsigned files = ranks.own_files();
  g_files.count += count_bits(static_cast<PieceSet>(files));
  g_files.mask |= files;
  g_files.sum += kFileSums[files];
  for (unsigned fs = files; fs; fs &= fs - 1) {
    const int f = __builtin_ctz(fs);
    const unsigned own = ranks.own[f + 1];

    const int front_rel = 31 - __builtin_clz(own);
    const int rear_rel = __builtin_ctz(own);
    const int rank = front_rel + 1;  // relative rank 1-8
    const uint16_t q = rel_cell<C>(f, front_rel);
    const uint8_t* const qw = board_base() + unsigned{q};
    const uint8_t* const stop_w = qw + C::up;
    // The front pawn's piece bit, read where a set takes it.
    const auto q_bit = [qw] { return read_u16(qw + kCellPieceBit); };
    // Several pawns on the file; their count is read where it is scored.
    const bool doubled = (own & (own - 1)) != 0;
    const auto on_file = [own] { return count_bits(static_cast<PieceSet>(own)); };
    const bool defended = pawn_attackers_at(qw, us) != 0;
    // Read where a branch needs it (the structure changes nothing on the board).
    const auto q_attacked = [qw] { return pawn_attackers_at(qw, them) != 0; };
    bool isolated = false;

    // 2. The rearmost of several pawns.
    if (doubled) r += doubled_rear_pawn<C>(rel_cell<C>(f, rear_rel));

    // 3. Isolated and doubled pawns.
    const bool left = ranks.own[f] != 0, right = ranks.own[f + 2] != 0;
    if (!left && !right) {
      if (!q_attacked()) {
        isolated = true;
        r -= (f == 0 || f == 7) ? 35 : 70;
        if (doubled) r -= (on_file() - 1) * ((phase & 0x04) ? 282 : 186);
        if (ranks.enemy[f + 1] == 0) r -= 65;
      }
    } else if (doubled && !q_attacked()) {
      r -= ((defended || pawn_attackers_at(stop_w, us) != 0) && rank >= 4) ? 50 : 106;
      if (on_file() > 2) r -= 225 * (on_file() - 2);
    }

    const unsigned enemy_here = ranks.enemy[f + 1];
    const bool blocked = any_at_or_above(enemy_here, front_rel + 1);
    bool skip_to_capture = false;
    if (blocked) {
      // 4. An enemy pawn ahead on the file (scored for White only).
      if (us == kWhite && holds_pawn_at(stop_w, them)) {
        if (rank <= 3) r -= 50;
        else if (rank >= 5) r += 50;
      }
      skip_to_capture = true;
    } else if (to_move == 0 && q_attacked()) {
      // 5. Attacked right after the move and not held by pawns: neither passed nor weak.
      const int defenders = count_bits(pawn_attackers_at(qw, us));
      if (defenders == 0 || defenders < count_bits(pawn_attackers_at(qw, them))) skip_to_capture = true;
    }
    if (!skip_to_capture) {
      const unsigned beside = ranks.enemy[f] | ranks.enemy[f + 2];
      bool passed;
      if (!any_at_or_above(beside, front_rel + 2))
        passed = true;
      else if (any_at_or_above(beside, front_rel + 3))
        passed = false;
      else
        passed = count_bits(pawn_attackers_at(stop_w, us)) >= count_bits(pawn_attackers_at(stop_w, them));
      if (passed) {
        sets[kPassedByPosition] |= q_bit();
        if (!(phase & 0x04)) r += 29;
      }
      // 6. Weak pawns.
      if (rank <= 4 && !defended && !q_attacked()) {
        const bool centre = f == 3 || f == 4;
        r -= 35;
        if (holds_pawn_at(qw - 0x10, us) || holds_pawn_at(qw + 0x10, us))
          r -= rank == 4 ? 33 : 45 + (centre ? 18 : 0);
        else
          r -= rank == 4 ? 66 : 91 + (centre ? 36 : 0);
      }
    }

    // 7. Passed by a capture (the side to move only).
    if (to_move == 1) {
      for (PieceSet xs = pawn_attackers_at(qw, them); xs; xs &= static_cast<PieceSet>(xs - 1)) {
        const uint16_t x = cell_of_piece(them, __builtin_ctz(xs));
        const int x_defenders = count_bits(pawn_attackers(x, them));
        if (x_defenders != 0 && count_bits(pawn_attackers(x, us)) <= x_defenders) continue;
        const int g = cell_file(x);
        if (any_at_or_above(ranks.enemy[g + 1], front_rel + 2)) continue;
        const unsigned around = ranks.enemy[g] | ranks.enemy[g + 2];
        if (any_at_or_above(around, front_rel + 3)) continue;
        sets[g < f ? kPassedCaptureLeft : kPassedCaptureRight] |= q_bit();
      }
    }

    const bool right_neighbour = holds_pawn_at(qw + 0x10, us);
    const auto left_neighbour = [qw] { return holds_pawn_at(qw - 0x10, us); };
    // 8. Duos and chains.
    if (rank >= 4 && f >= 2 && f <= 5) {
      if (right_neighbour) {
        const int v = rank == 4 ? 75 : 150;
        r += v;
        if (defended) r += v;
        if (pawn_attackers_at(qw + 0x10, us)) r += v;
      } else {
        for (PieceSet ds = pawn_attackers_at(qw, us); ds; ds &= static_cast<PieceSet>(ds - 1)) {
          const uint16_t d = cell_of_piece(us, __builtin_ctz(ds));
          if (left_neighbour() || own_pawn_defends<C>(d))
            r += rank >= 5 ? 150 : 75;
          else
            r += rank >= 5 ? 75 : 37;
        }
      }
    }
    // 9. Support.
    if (right_neighbour) r += kRightNeighbourSupport[front_rel * 8 + f];
    if (defended) r += 8;
    // 10. A front pawn with no pawn beside or behind it.
    if (!right_neighbour && !defended && !left_neighbour()) {
      if (pawn_attackers_at(stop_w, them) || holds_pawn_at(stop_w, them)) r -= isolated ? 40 : 80;
      advance |= q_bit();
    }
  }
  // The passed set: those passed by position or by a capture on either side, the union of the three.
  sets[kPassed] = static_cast<PieceSet>(sets[kPassedByPosition] | sets[kPassedCaptureRight] |
                                        sets[kPassedCaptureLeft]);
  for (int i = 0; i < 4; ++i) entry.passed_sets[us][i] = sets[i];
  entry.advance_set[us] = advance;
  return r;
}
}  // namespace

template <class C>
int pawn_structure(PawnHashEntry& entry, int to_move) {
  if (to_move == 0) return pawn_structure_for<C, 0>(entry);
  if (to_move == 1) return pawn_structure_for<C, 1>(entry);
  return pawn_structure_for<C, -1>(entry);
}

namespace {
// Fills the entry on a miss (or without a table).
template <class C>
void fill_pawn_entry(PawnHashEntry* entry, PawnHashEntry* slot) {
  const BoardState& S = board_state();
  if (slot) mark_pawn_line_written(slot);
  g_files = FileCounters{};
  const int s = pawn_structure_for<C, 0>(*entry) - pawn_structure_for<typename C::Other, 1>(*entry);
  entry->static_score = static_cast<int16_t>(compress_pawn_score(s));
  entry->pawnless_files = static_cast<uint8_t>(~g_files.mask & 0xFF);
  entry->pawn_centre_file = static_cast<int8_t>(g_files.count ? g_files.sum / g_files.count : 4);
  entry->key_low = S.pawn_key[0];
  entry->key_high = S.pawn_key[1];
}
}  // namespace

template <class C>
const PawnHashEntry* pawn_entry_detail::fill(PawnHashEntry* slot) {
  PawnHashEntry* entry = slot ? slot : &g_local_entry;
  fill_pawn_entry<C>(entry, slot);
  return entry;
}

template <class C>
int pawn_term() {
  constexpr int us = C::us, them = C::them;
  using O = typename C::Other;
  EvalState& E = eval_state;
  const PawnHashEntry& entry = *pawn_entry_detail::current;
  const uint8_t phase = board_state().phase_flags;

  int s = entry.static_score;
  if (phase & 0x08) s -= asr(s, 2);
  s = s * eval_weights.pawn_structure / 256;
  E.trace[kTracePawnStructure] = static_cast<int16_t>(s);
  const PieceSet mover_passed = entry.passed_sets[us][kPassed];
  const PieceSet other_passed = entry.passed_sets[them][kPassed];
  E.passed_pawns_mover = mover_passed;
  E.passed_pawns_other = other_passed;

  int e = 0;
  if (phase & 0x04) {
    const int centre = E.pawn_centre_file;
    const auto king_file_distance = [centre](int colour) {
      const uint16_t k = king_cell(colour);
      const int d = k ? cell_file(k) - centre : 0;
      return d < 0 ? -d : d;
    };
    e -= kKingFileTable[king_file_distance(us) & 7];
    e += kKingFileTable[king_file_distance(them) & 7];
    if (mover_passed && !other_passed) e += kPassedPresence;
    if (!mover_passed && other_passed) e -= kPassedPresence;
    if (!mover_passed && !other_passed && minors_and_sliders_of(them) == 0 &&
        (minors_and_sliders_of(us) & E.surviving_pieces) == 0) {
      const int n = count_pawn_files(us) - count_pawn_files(them);
      if (n > 0) e += kPawnEndingFiles;
      if (n < 0) e -= kPawnEndingFiles;
    }
  }
  E.unopposed_promotion[0] = E.unopposed_promotion[1] = false;
  // The runner lists are filled and read only in the late phase (bit 0x02).
  if (phase & 0x02) clear_runner_lists();
  if (mover_passed) e += passed_pawns_term_for<C, 0>(entry);
  if (other_passed) e -= passed_pawns_term_for<O, 1>(entry);
  if (!(phase & 0x01)) e = asr(e, 1);
  if ((phase & 0x02) && !runner_lists_empty()) e += pawn_race_term<C>();
  E.trace[kTracePassedPawns] = static_cast<int16_t>(e);
  E.passed_pawn_part = e;

  int a = 0;
  if (entry.advance_set[us]) {
    a = advance_detail::advance_term<C, 0>(entry);
    if (mover_passed) a = static_cast<int16_t>(a) >> count_bits(mover_passed & 0xFF);
  }
  if (entry.advance_set[them]) {
    a -= advance_detail::advance_term<O, 1>(entry);
    if (other_passed) a = static_cast<int16_t>(a) >> count_bits(other_passed & 0xFF);
  }
  E.trace[kTracePawnAdvance] = static_cast<int16_t>(a);
  return static_cast<int16_t>(s + e + a);
}

#define INSTANTIATE_PAWNS(C)                                   \
  template const PawnHashEntry* pawn_entry_detail::fill<C>(PawnHashEntry*); \
  template int pawn_term<C>();                                 \
  template int pawn_structure<C>(PawnHashEntry&, int);         \
  template int doubled_rear_pawn<C>(uint16_t);
INSTANTIATE_PAWNS(WhiteSide)
INSTANTIATE_PAWNS(BlackSide)
