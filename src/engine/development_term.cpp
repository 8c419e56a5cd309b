#include "engine/development_term.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/attack_maps.h"
#include "engine/centre_masks.h"
#include "engine/evaluation_state.h"
#include "engine/make_move.h"
#include "engine/piece_walk.h"
#include "engine/tactical_tests.h"

namespace {
constexpr int kSpaceUnit = by_set(17);
constexpr int kOutpost = by_set(34);
constexpr int kOutpostLoose = by_set(17);
constexpr int kOutpostPawnInFront = by_set(34);
constexpr int kOutpostLost = by_set(8);

// The space count's cells: files b-g of ranks 2-7 (as squares), and their weights by the
// mover's relative rank for a cell held by the mover alone or by the other side alone.
constexpr uint64_t kSpaceCells = 0x007E7E7E7E7E7E00ull;
constexpr int kOwnSpaceWeight[8] = {0, 1, 2, 2, 3, 3, 3, 0};
constexpr int kEnemySpaceWeight[8] = {0, 3, 3, 3, 2, 2, 1, 0};

// The weights as three sets of relative ranks (bit r for relative rank r): a cell counts once
// for each set its rank is in.
struct RankSets {
  uint8_t sets[3];
};
constexpr RankSets kOwnSpaceRanks = {{0x7E, 0x7C, 0x70}};
constexpr RankSets kEnemySpaceRanks = {{0x7E, 0x3E, 0x0E}};

// The squares of the ranks in a set of C's relative ranks.
template <class C>
constexpr uint64_t rank_squares(uint8_t rel_ranks) {
  uint64_t squares = 0;
  for (int rel = 0; rel < 8; ++rel)
    if ((rel_ranks >> rel) & 1) squares |= uint64_t{0xFF} << (8 * C::abs_rank(rel));
  return squares;
}

// The own cells counted by the own weights less the enemy cells counted by the enemy weights:
// both sets side by side in one register (the own cells in the low half), the count of each rank
// (a byte each, at most 8) taken once for each weight set the rank is in, then the bytes (at most
// 24 each) of each set summed. The cells are space cells, whose ranks are all in the first set:
// every count is taken once, and the mask of the counts' bits serves as that set's mask.
// The sets' squares are constants of the template, never worked out at run time.
template <class C>
inline int weighted_balance(__m128i v) {
  static_assert((rank_squares<C>(kOwnSpaceRanks.sets[0]) & kSpaceCells) == kSpaceCells &&
                (rank_squares<C>(kEnemySpaceRanks.sets[0]) & kSpaceCells) == kSpaceCells);
  // A space cell is on files b-g: bits 1-6 of its rank's byte, counted as two fields of three
  // bits (1-3 and 4-6); each byte's count then lands in its bits 1-3, twice the count.
  static_assert((kSpaceCells & 0x8181818181818181ull) == 0);
  constexpr uint64_t kCount = 0x0E0E0E0E0E0E0E0Eull;
  constexpr uint64_t own[2] = {rank_squares<C>(kOwnSpaceRanks.sets[1]) & kCount,
                               rank_squares<C>(kOwnSpaceRanks.sets[2]) & kCount};
  constexpr uint64_t enemy[2] = {rank_squares<C>(kEnemySpaceRanks.sets[1]) & kCount,
                                 rank_squares<C>(kEnemySpaceRanks.sets[2]) & kCount};
  const auto counts = [&](int i) {
    return _mm_set_epi64x(static_cast<int64_t>(enemy[i]), static_cast<int64_t>(own[i]));
  };
  // Each field abc (a its top bit) less ab and a: a + b + c, no borrow out of the field.
  v = _mm_sub_epi8(_mm_sub_epi8(v, _mm_and_si128(_mm_srli_epi64(v, 1), _mm_set1_epi8(0x36))),
                   _mm_and_si128(_mm_srli_epi64(v, 2), _mm_set1_epi8(0x12)));
  // The second field's count added to the first's (at most 6: no carry out of bits 1-3; the bits
  // above left unmasked, each mask below clears them).
  v = _mm_add_epi8(v, _mm_srli_epi64(v, 3));
  v = _mm_add_epi8(_mm_add_epi8(_mm_and_si128(v, _mm_set1_epi8(0x0E)), _mm_and_si128(v, counts(0))),
                   _mm_and_si128(v, counts(1)));
  const __m128i sums = _mm_sad_epu8(v, _mm_setzero_si128());
  // Both sums twice the weighted counts: their difference even, halved exactly.
  return _mm_cvtsi128_si32(_mm_sub_epi32(sums, _mm_unpackhi_epi64(sums, sums))) >> 1;
}

// With the pieces numbered by value: the value class of each piece number (pawn, knight or
// bishop, rook, queen, king), and by class the pieces of a higher class.
constexpr uint8_t kValueClassOfNumber[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 4};
constexpr PieceSet kWorthMoreThanClass[5] = {0xFF00, 0xF000, 0xC000, 0x8000, 0x0000};
static_assert((kWorthMoreThanClass[0] & 0x00FF) == 0);
// By piece number, the high byte of the pieces of a higher class (one look-up instead of two).
struct WorthMoreByNumber {
  uint8_t high[16];
};
constexpr WorthMoreByNumber make_worth_more_by_number() {
  WorthMoreByNumber t{};
  for (int n = 0; n < 16; ++n) t.high[n] = static_cast<uint8_t>(kWorthMoreThanClass[kValueClassOfNumber[n]] >> 8);
  return t;
}
constexpr WorthMoreByNumber kWorthMoreThanNumber = make_worth_more_by_number();
using engine_data_detail::kByteBitCounts;
// The contested cells' walks read three tables; copied side by side, one address serves them all:
// each square's cell, kWorthMoreThanNumber and the bit counts of a byte.
struct ContestedTables {
  uint16_t cells[64];
  uint8_t worth_more_high[16];
  uint8_t bit_counts[256];
};
constexpr ContestedTables make_contested_tables() {
  ContestedTables t{};
  for (int s = 0; s < 64; ++s) t.cells[s] = kCellsOfSquares[s];
  for (int n = 0; n < 16; ++n) t.worth_more_high[n] = kWorthMoreThanNumber.high[n];
  for (int i = 0; i < 256; ++i) t.bit_counts[i] = kByteBitCounts[i];
  return t;
}
constexpr ContestedTables kContestedTables = make_contested_tables();

// holds_pawn and not moved, of the cell whose words start at `x` (read from its place).
bool own_unmoved_pawn(int colour, const uint8_t* x) {
  const uint16_t code = read_u16(x + kCellPiece);
  return (code & (kBorderCode | kPcPawn | kPcBlack)) == (kPcPawn | (colour == kBlack ? kPcBlack : 0)) &&
         !(code & kPcMoved);
}

// The outpost value of a knight or bishop of `colour` on `cell` (the colour's rules for its
// relative ranks; `lost` and `even` are the sets of its side's summary).
template <class S>
[[gnu::always_inline]] inline int outpost_value(uint16_t cell, int b, PieceSet lost, PieceSet even, bool enemy_form,
                                                bool by_number) {
  constexpr int us = S::us, them = S::them;
  // A board cell, its words and the one in front read from their places (no wrap).
  const uint8_t* x = board_base() + unsigned{cell};
  int v;
  if (enemy_form && (lost & set_bit_of_number(b))) {
    v = kOutpostLost;
  } else {
    const PieceSet defenders = static_cast<PieceSet>(read_u16(x + attackers_word(us)) & ~pinned_of(us));
    const PieceSet attackers = static_cast<PieceSet>(read_u16(x + attackers_word(them)) & ~pinned_of(them));
    bool firm = false;
    if (defenders != 0) {
      const int cheapest_defender = coarse_of(us, cheapest_piece(us, defenders, by_number));
      firm = attackers == 0 || coarse_of(them, cheapest_piece(them, attackers, by_number)) > cheapest_defender;
    }
    v = firm ? kOutpost : kOutpostLoose;
    if (!((even >> b) & 1)) v += v / 2;
  }
  if (at_or_beyond_rel_rank<S>(cell, 4)) v *= 2;
  if ((read_u16(x + S::up + kCellPiece) & (kBorderCode | kPcPawn | kPcBlack)) ==
      (kPcPawn | (them == kBlack ? kPcBlack : 0)))
    v += kOutpostPawnInFront;
  return v;
}
// The 64-bit words at `own` and `enemy`, the second loaded straight into the high half.
inline __m128i pair_at(const void* own, const void* enemy) {
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(static_cast<const __m128i*>(own))),
                                       static_cast<const double*>(enemy)));
}
// Of pieces 8-11 of each side (the minors, when numbered by value), those whose cells pass the
// outpost test of their side (relative rank 3 or more, files c-f), as piece bits: C's four cells
// and the other side's read at once, a 16-bit lane each.
struct OutpostNumbers {
  PieceSet own, enemy;
};
template <class C>
OutpostNumbers outpost_numbers_both() {
  const uint16_t* cells = board_state().piece_cells;
  __m128i v = pair_at(cells + 16 * C::us + 8, cells + 16 * C::them + 8);
  // Files c-f: the cell less two files has neither bit 6 nor bit 7 set (files a and b borrow
  // from the rank, setting both; files g and h set bit 6). An absent piece's cell 0 fails.
  const __m128i file_ok = _mm_cmpeq_epi16(_mm_and_si128(_mm_sub_epi16(v, _mm_set1_epi16(0x20)), _mm_set1_epi16(0xC0)),
                                          _mm_setzero_si128());
  const auto per_side = [](int16_t own, int16_t enemy) {
    return _mm_set_epi16(enemy, enemy, enemy, enemy, own, own, own, own);
  };
  // Relative rank 3 or more, one comparison: White's cells from 0xB00 on (rank 3), Black's below
  // 0xD00 (rank 5), Black's cells complemented (~cell > ~0xD00).
  constexpr int16_t kFlip[2] = {0, -1}, kAbove[2] = {0xAFF, ~0xD00};
  // The tests against the rule, for every board cell and an absent piece's 0.
  static_assert([&] {
    for (int colour = kWhite; colour <= kBlack; ++colour)
      for (int i = -1; i < 64; ++i) {
        const int rank = i >> 3, file = i & 7, cell = i < 0 ? 0 : kFirstCell + rank * 0x100 + file * 0x10;
        const bool rule = i >= 0 && (colour == kWhite ? rank : 7 - rank) >= 3 && file >= 2 && file <= 5;
        if (rule != ((((cell - 0x20) & 0xC0) == 0) && static_cast<int16_t>(cell ^ kFlip[colour]) > kAbove[colour]))
          return false;
      }
    return true;
  }());
  const __m128i rank_ok = _mm_cmpgt_epi16(_mm_xor_si128(v, per_side(kFlip[C::us], kFlip[C::them])),
                                          per_side(kAbove[C::us], kAbove[C::them]));
  const __m128i ok = _mm_and_si128(file_ok, rank_ok);
  // The lanes packed into the high bytes: C's in bits 8-11 of the mask, the other side's in 12-15.
  const unsigned lanes = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(_mm_setzero_si128(), ok)));
  return {static_cast<PieceSet>(lanes & 0x0F00), static_cast<PieceSet>((lanes >> 4) & 0x0F00)};
}
// The development count sums the count in bits 0-15, the undeveloped pieces from bit 16 and
// those pieces and the bishops at home together from bit 24 in one word (all only grow; the
// count stays below 2^16, the pieces below 2^8 and the pieces and bishops below 2^7).
constexpr uint32_t kUndeveloped = (1u << 16) + (1u << 24);
// A knight's cell in the development count, by cell / 16 (0x80 + rank * 16 + file for a board
// cell), as added to that word: what the cell adds to the count (2 on the side's first rank, 2
// on the a- or h-file), one undeveloped piece on the first rank, and bit 31 for a file c-e off
// that rank (2 more when an unmoved own pawn stands in front; its carries leave the word).
constexpr uint32_t kKnightCentreFile = 1u << 31;
constexpr uint32_t kHomeBishop = 1u << 24;
struct KnightCellFlags {
  uint32_t of[256];
};
template <class C>
constexpr KnightCellFlags make_knight_cell_flags() {
  KnightCellFlags t{};
  for (int rank = 0; rank < 8; ++rank)
    for (int file = 0; file < 8; ++file) {
      const bool home = rank == C::abs_rank(0);
      t.of[(kFirstCell >> 4) + rank * 16 + file] =
          static_cast<uint32_t>((home ? 2 : 0) + (file == 0 || file == 7 ? 2 : 0)) + (home ? kUndeveloped : 0) +
          (!home && file >= 2 && file <= 4 ? kKnightCentreFile : 0);
    }
  return t;
}
template <class C>
constexpr KnightCellFlags kKnightCellFlags = make_knight_cell_flags<C>();

// A rook's cell in the development count, by cell / 16: the bits of the colour's pawn files (byte
// f, bit r: a pawn on file f, rank r) of an own pawn that counts for the rook, any pawn on its
// file when it stands on the colour's seventh rank, else one on relative ranks 2-6.
struct RookFileMasks {
  uint64_t of[256];
};
template <class C>
constexpr RookFileMasks make_rook_file_masks() {
  RookFileMasks t{};
  constexpr uint64_t kAdvancedRanks = C::us == kWhite ? 0x7C : 0x3E;
  for (int rank = 0; rank < 8; ++rank)
    for (int file = 0; file < 8; ++file)
      t.of[(kFirstCell >> 4) + rank * 16 + file] = (rank == C::abs_rank(7) ? uint64_t{0xFF} : kAdvancedRanks)
                                                   << (8 * file);
  return t;
}
template <class C>
constexpr RookFileMasks kRookFileMasks = make_rook_file_masks<C>();
// The masks against the rule they stand for, for every cell and every file byte.
template <class C>
constexpr bool rook_file_masks_hold() {
  constexpr uint8_t kAdvancedRanks = C::us == kWhite ? 0x7C : 0x3E;
  for (int rank = 0; rank < 8; ++rank)
    for (int file = 0; file < 8; ++file)
      for (int pawns = 0; pawns < 256; ++pawns) {
        const bool rule = pawns != 0 && ((pawns & kAdvancedRanks) || C::rel_rank(rank) == 7);
        const uint64_t mask = kRookFileMasks<C>.of[(kFirstCell >> 4) + rank * 16 + file];
        if (rule != (((uint64_t(pawns) << (8 * file)) & mask) != 0)) return false;
      }
  return true;
}
static_assert(rook_file_masks_hold<WhiteSide>() && rook_file_masks_hold<BlackSide>());

// kRookFileMasks and kKnightCellFlags by rows of 16 bytes, so that a board cell is its row's
// byte offset: no shift before the reads.
struct alignas(16) DevelopmentRow {
  uint64_t rook_files;
  uint32_t knight;
};
static_assert(sizeof(DevelopmentRow) == 16);
struct DevelopmentRows {
  DevelopmentRow of[256];
};
template <class C>
constexpr DevelopmentRows make_development_rows() {
  DevelopmentRows t{};
  for (int i = 0; i < 256; ++i) t.of[i] = {kRookFileMasks<C>.of[i], kKnightCellFlags<C>.of[i]};
  return t;
}
template <class C>
constexpr DevelopmentRows kDevelopmentRows = make_development_rows<C>();
// The row of a board cell (cell / 16, its low four bits clear).
template <class C>
inline const DevelopmentRow& development_row(uint16_t cell) {
  return *reinterpret_cast<const DevelopmentRow*>(reinterpret_cast<const uint8_t*>(kDevelopmentRows<C>.of) +
                                                  unsigned{cell});
}

// numbered_by_value_both() == 3, in one test: no queen, rook, bishop or knight of either colour
// off the numbers its kind starts with, no pawn above number 7.
inline bool both_numbered_by_value() {
  const uint16_t* sets = board_state().kind_sets;
  static_assert(kSetQueens == 0 && kSetRooks == 2 && kSetBishops == 4 && kSetKnights == 6 && kSetPawns == 8);
  const __m128i others = _mm_setr_epi16(~0x4000, ~0x4000, ~0x3000, ~0x3000, ~0x0C00, ~0x0C00, ~0x0300, ~0x0300);
  // The pawns in the second load's lanes 4 and 5 (its first four lanes are the bishops and
  // knights again, its last two the sliders: masked out).
  const __m128i pawns = _mm_setr_epi16(0, 0, 0, 0, static_cast<int16_t>(0xFF00), static_cast<int16_t>(0xFF00), 0, 0);
  const __m128i v = _mm_or_si128(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sets)), others),
                                 _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sets + 4)), pawns));
  // No lane left: the signed packing keeps a lane that is not 0 so.
  return _mm_cvtsi128_si64(_mm_packs_epi16(v, v)) == 0;
}

// Both colours' class_reach_by_number side by side: the mover's masks in the low half of each
// pair, the other side's in the high half.
struct ReachPairs {
  __m128i upto[kValueClasses];
  __m128i of_class[kValueClasses];  // classes 1-4
  __m128i twice;
  int centre;  // the mover's centre weight less the other side's
};
inline uint64_t low_half(__m128i v) { return static_cast<uint64_t>(_mm_cvtsi128_si64(v)); }
inline uint64_t high_half(__m128i v) { return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))); }
inline __m128i pair_of(uint64_t own, uint64_t enemy) {
  return _mm_set_epi64x(static_cast<int64_t>(enemy), static_cast<int64_t>(own));
}

// The pairs of class_reach_by_number of both colours (both numbered by value; the mover's pieces
// of `keep`, every piece when kAll; every piece of the other side), each step made for both
// colours at once. A piece's cells are the same masks, and the sets are unions, so they come
// out the same. `own_every`: in its low half, the mover's cells reached by any piece, kept or not.
template <class C, bool kAll>
[[gnu::always_inline]] inline ReachPairs reach_pairs(const PawnReach& pawn_reach, PieceSet keep, __m128i& own_every) {
  constexpr int us = C::us, them = C::them;
  const uint16_t* own = board_state().piece_cells + 16 * us;
  const uint16_t* enemy = board_state().piece_cells + 16 * them;
  const SliderCover* covers = slider_covers();
  const auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
  static_assert(offsetof(SliderCover, xray) == 8 && offsetof(PawnCaptures, right) == 8);
  ReachPairs r;
  // Every pawn of the mover kept: the pairs kept with the pawn reach.
  __m128i reach = pawn_reach.reached[us], twice = pawn_reach.twice[us];
  if (!kAll && (keep & 0xFF) != 0xFF) {
    const PawnCaptures own_kept = kept_pawn_captures<false>(us, keep, pawn_reach.squares.of[us]);
    const __m128i own_pawns = load(&own_kept), enemy_pawns = load(&pawn_reach.captures[them]);
    const __m128i lefts = _mm_unpacklo_epi64(own_pawns, enemy_pawns);
    const __m128i rights = _mm_unpackhi_epi64(own_pawns, enemy_pawns);
    reach = _mm_or_si128(lefts, rights);
    twice = _mm_and_si128(lefts, rights);
  }
  r.upto[0] = r.of_class[0] = reach;
  const auto knight = [&](int b) { return pair_at(&leaper_row(own[b]).knight, &leaper_row(enemy[b]).knight); };
  const auto cover = [&](int b) {
    const SliderCover &o = covers[16 * us + b], &e = covers[16 * them + b];
    return _mm_or_si128(pair_at(&o.direct, &e.direct), pair_at(&o.xray, &e.xray));
  };
  const __m128i n0_all = knight(8), n1_all = knight(9), b0_all = cover(10), b1_all = cover(11);
  const __m128i r0_all = cover(12), r1_all = cover(13), q_all = cover(14);
  const __m128i k_all = pair_at(&leaper_row(own[15]).king, &leaper_row(enemy[15]).king);
  // The mover's knights' centre weights, 0 for a knight not kept.
  int own_knight[2] = {leaper_row(own[8]).knight_centre[us], leaper_row(own[9]).knight_centre[us]};
  __m128i n0 = n0_all, n1 = n1_all, b0 = b0_all, b1 = b1_all, r0 = r0_all, r1 = r1_all, q = q_all, k = k_all;
  // The cells of the mover's pieces not kept, in the low half.
  __m128i lost_cells = _mm_setzero_si128();
  if (!kAll) {
    // The mover's half of each piece not kept cleared (mostly one piece, or none).
    const __m128i other_half = _mm_set_epi64x(-1, 0);
    const auto clear = [&](__m128i& x) {
      lost_cells = _mm_or_si128(lost_cells, x);
      x = _mm_and_si128(x, other_half);
    };
    for (unsigned lost = ~unsigned{keep} & 0xFF00u; lost; lost &= lost - 1) {
      switch (__builtin_ctz(lost)) {
        case 8: clear(n0); own_knight[0] = 0; break;
        case 9: clear(n1); own_knight[1] = 0; break;
        case 10: clear(b0); break;
        case 11: clear(b1); break;
        case 12: clear(r0); break;
        case 13: clear(r1); break;
        case 14: clear(q); break;
        default: clear(k); break;
      }
    }
  }
  // The classes as add_piece_classes gives them.
  const __m128i knights = _mm_or_si128(n0, n1);
  r.of_class[1] = _mm_or_si128(knights, _mm_or_si128(b0, b1));
  r.of_class[2] = _mm_or_si128(r0, r1);
  r.of_class[3] = q;
  r.of_class[4] = k;
  r.upto[1] = _mm_or_si128(reach, r.of_class[1]);
  r.upto[2] = _mm_or_si128(r.upto[1], r.of_class[2]);
  r.upto[3] = _mm_or_si128(r.upto[2], q);
  r.upto[4] = _mm_or_si128(r.upto[3], k);
  // The sliders' centre weights by their windows (cells >> 26, 12 bits), both halves' windows
  // cut at once; word 0 of a pair's windows is the mover's, word 4 the other side's.
  static_assert(centre_masks_detail::centre_weight(kWhite, uint64_t{0xFFF} << 26) ==
                centre_masks_detail::kCentreWindowWeights.of[kWhite][0xFFF]);
  const auto windows = [](__m128i cells) { return _mm_and_si128(_mm_srli_epi64(cells, 26), _mm_set1_epi64x(0xFFF)); };
  const auto& weights = centre_masks_detail::kCentreWindowWeights.of;
  // A cell's weight adds up over the cells, so the five sliders' weights are those of their
  // count per cell, taken in bits: the cells reached an odd number of times, plus twice those
  // of each adder's carry (two full adders).
  const __m128i t0 = _mm_xor_si128(b0, b1), s0 = _mm_xor_si128(t0, r0);
  const __m128i c0 = _mm_or_si128(_mm_and_si128(b0, b1), _mm_and_si128(t0, r0));
  const __m128i t1 = _mm_xor_si128(s0, r1), ones = _mm_xor_si128(t1, q);
  const __m128i c1 = _mm_or_si128(_mm_and_si128(s0, r1), _mm_and_si128(t1, q));
  // The cells reached twice, group by group (the pawns, the knights, the sliders, the king): twice
  // within a group, or once in a group and once in the groups before. The sliders reach a cell
  // twice where an adder carries, at all where also the odd count holds it.
  const __m128i sliders_twice = _mm_or_si128(c0, c1), sliders_once = _mm_or_si128(ones, sliders_twice);
  twice = _mm_or_si128(twice, _mm_or_si128(_mm_and_si128(n0, n1), _mm_and_si128(reach, knights)));
  twice = _mm_or_si128(twice, _mm_or_si128(sliders_twice, _mm_and_si128(_mm_or_si128(reach, knights), sliders_once)));
  r.twice = _mm_or_si128(twice, _mm_and_si128(r.upto[3], k));
  reach = r.upto[4];
  const auto sliders = [&](int lane) {
    const auto weight = [&](__m128i cells) {
      const __m128i w = windows(cells);
      return lane == 0 ? weights[us][_mm_extract_epi16(w, 0)] : weights[them][_mm_extract_epi16(w, 4)];
    };
    return weight(ones) + 2 * (weight(c0) + weight(c1));
  };
  const auto enemy_knight = [&](int b) { return leaper_row(enemy[b]).knight_centre[them]; };
  r.centre = own_knight[0] + own_knight[1] + sliders(0) - (enemy_knight(8) + enemy_knight(9) + sliders(1));
  if (kAll) {
    own_every = reach;
  } else {
    // The kept pieces' cells and the others': every piece's.
    own_every = _mm_or_si128(pawn_reach.reached[us], _mm_or_si128(reach, lost_cells));
  }
  return r;
}
}  // namespace

// f(b) for each piece b of a set of one kind: the two numbers the kind starts with (pieces
// numbered by value) each by a test of its own, so their cells are read at fixed places, then
// any other piece of the set (a promoted one). Not in order: the count adds up the same.
template <int kFirst, class F>
[[gnu::always_inline]] inline void each_of_kind(PieceSet set, F&& f) {
  // Mostly both pieces and no other.
  if (set == (3u << kFirst)) {
    f(kFirst);
    f(kFirst + 1);
    return;
  }
  if (set & (1u << kFirst)) f(kFirst);
  if (set & (1u << (kFirst + 1))) f(kFirst + 1);
  for (PieceSet rest = static_cast<PieceSet>(set & ~(3u << kFirst)); rest; rest &= static_cast<PieceSet>(rest - 1))
    f(__builtin_ctz(rest));
}

// development_count, inline in the term.
template <class C>
[[gnu::always_inline]] inline int development_count_of() {
  constexpr int us = C::us, them = C::them;
  // The count, the undeveloped pieces and the bishops at home, summed in one word up to the queen.
  uint32_t sum = 0;
  const uint16_t king = king_cell(us);
  const int not_castled = (king == 0 || !(cell_piece(king) & kPcCastled)) ? 1 : 0;
  sum = 2 * not_castled;
  // Files c-e of a board cell: less two files, files a and b borrow from the rank.
  constexpr auto centre_file = [](uint16_t cell) { return ((cell - 0x20) & 0xF0) < 0x30; };
  static_assert([&] {
    for (int rank = 0; rank < 8; ++rank)
      for (int file = 0; file < 8; ++file)
        if (centre_file(static_cast<uint16_t>(kFirstCell + rank * 0x100 + file * 0x10)) != (file >= 2 && file <= 4))
          return false;
    return true;
  }());
  each_of_kind<8>(knights_of(us), [&](int knight) __attribute__((always_inline)) {
    const uint16_t n = cell_of_piece(us, knight);
    const uint32_t terms = development_row<C>(n).knight;
    sum += terms;
    if ((terms & kKnightCentreFile) && own_unmoved_pawn(us, board_base() + unsigned{n} - C::up)) sum += 2;
  });
  each_of_kind<10>(bishops_of(us), [&](int bishop) __attribute__((always_inline)) {
    const uint16_t b = cell_of_piece(us, bishop);
    const bool home_c = b == rel_cell<C>(2, 0), home_f = b == rel_cell<C>(5, 0);
    if (home_c || home_f) {
      sum += kHomeBishop;
      // The corner's words read from its place.
      const uint8_t* corner = board_base() + unsigned{rel_cell<C>(home_c ? 0 : 7, 0)};
      const uint16_t code = read_u16(corner + kCellPiece);
      // holds_colour of the corner.
      const bool own = us == kBlack ? (code & (kBorderCode | kPcBlack)) == kPcBlack
                                    : code != 0 && (code & (kBorderCode | kPcBlack)) == 0;
      const bool corner_rook = (own && (read_u16(corner + kCellPieceBit) & (rooks_of(us) | queens_of(us)))) ||
                               (read_u16(corner + attackers_word(us)) & rooks_of(us));
      if (corner_rook) {
        sum += kUndeveloped + (home_c ? 2 : 3);
        if (holds_pawn(cell_add(b, C::up - 0x10), us) && holds_pawn(cell_add(b, C::up + 0x10), us))
          sum += 2;
      }
    } else if (centre_file(b) && own_unmoved_pawn(us, board_base() + unsigned{b} - C::up)) {
      sum += 2;
    }
  });
  // An own pawn on a rook's file on relative ranks 2-6 (any, for a rook on the seventh rank).
  uint64_t own_files;
  std::memcpy(&own_files, board_state().pawn_files[us], sizeof own_files);
  const auto pawn_on_file = [&](uint16_t rook) { return (own_files & development_row<C>(rook).rook_files) != 0; };
  // Own rooks in both corners: the corners' piece bits among the rooks.
  const uint16_t a1 = rel_cell<C>(0, 0), h1 = rel_cell<C>(7, 0);
  if (rooks_of(us) == 0x3000) {
    // The two first rooks: their cells, read together.
    uint32_t pair;
    std::memcpy(&pair, board_state().piece_cells + 16 * us + 12, sizeof pair);
    const uint16_t r0 = static_cast<uint16_t>(pair), r1 = static_cast<uint16_t>(pair >> 16);
    if (pair == (a1 | uint32_t{h1} << 16) || pair == (h1 | uint32_t{a1} << 16)) sum += 1;
    sum += pawn_on_file(r0) + pawn_on_file(r1);
  } else {
    if (holds_colour(a1, us) && holds_colour(h1, us) && (cell_piece_bit(a1) & rooks_of(us)) &&
        (cell_piece_bit(h1) & rooks_of(us)))
      sum += 1;
    each_of_kind<12>(rooks_of(us), [&](int rook) __attribute__((always_inline)) {
      sum += pawn_on_file(cell_of_piece(us, rook));
    });
  }
  int k = static_cast<int>(sum & 0xFFFF);
  const int u = static_cast<int>((sum >> 16) & 0xFF), u_and_h = static_cast<int>((sum >> 24) & 0x7F);
  // Mostly the one queen, number 14.
  const PieceSet queens = queens_of(us);
  const int queen_bit = queens == 0x4000 ? 14 : lowest_bit(queens);
  const uint16_t queen = queen_bit >= 0 ? cell_of_piece(us, queen_bit) : 0;
  if (u == 0) {
    if (queen && rel_rank_of<C>(queen) == 0) {
      k += 1;
      if (!file_has_pawn(them, cell_file(queen))) k += 2;
    }
  } else {
    k += current_ply / 4;
    const uint16_t d1 = rel_cell<C>(3, 0);
    if (queen && queen != d1) {
      k += 1;
      if (!(attackers_of(d1, us) & set_bit_of_number(queen_bit))) k += 1 + not_castled;
      if (rel_rank_of<C>(queen) >= 2) k += 1 + not_castled;
    }
  }
  const int n = u_and_h - 1;
  if (n > 0) k += n;
  return k;
}

template <class C>
int development_count() {
  return development_count_of<C>();
}

namespace {
// Everything a colour's development count reads, when its pieces 0-7 are all pawns: both
// colours' pawn files (its own as they are, the other colour's as 1 for a file holding a pawn:
// its pawns' cells, and an own pawn moved only off its first rank), the cells of its pieces 8-15,
// both colours' knight, bishop, rook and queen sets, its attackers of its corners and of its
// queen's home cell, its king's word (castled) and the ply (the count reads its quarter).
struct alignas(16) DevelopmentInputs {
  uint8_t files[16];
  uint16_t cells[8];
  uint16_t kinds[8];
  uint16_t words[4];
  int32_t ply;
  uint16_t unused[2];
};
static_assert(sizeof(DevelopmentInputs) == 64);
static_assert(kSetQueens == 0 && kSetRooks == 2 && kSetBishops == 4 && kSetKnights == 6);

// Until a count is kept, the inputs hold a word that no position gives (the unused words are
// always 0), so the first comparison fails.
struct DevelopmentMemo {
  DevelopmentInputs inputs;
  int count;
};
DevelopmentMemo g_development_memo[2] = {{.inputs = {.unused = {1}}}, {.inputs = {.unused = {1}}}};
}  // namespace

template <class C>
int development_count_kept() {
  constexpr int us = C::us;
  const BoardState& S = board_state();
  // A piece 0-7 of another kind (promoted): its cell is not in the inputs.
  if ((S.kind_sets[kSetQueens + us] | S.kind_sets[kSetRooks + us] | S.kind_sets[kSetBishops + us] |
       S.kind_sets[kSetKnights + us]) & 0x00FF) [[unlikely]]
    return development_count<C>();
  DevelopmentInputs in;
  // Each file's byte at most 0xFF for the colour, 1 for the other (White's files first).
  constexpr int64_t kOwn = -1, kOther = 0x0101010101010101ll;
  const __m128i limits = us == kWhite ? _mm_set_epi64x(kOther, kOwn) : _mm_set_epi64x(kOwn, kOther);
  _mm_store_si128(reinterpret_cast<__m128i*>(in.files), _mm_min_epu8(pawn_files_both(), limits));
  std::memcpy(in.cells, S.piece_cells + 16 * us + 8, sizeof in.cells);
  std::memcpy(in.kinds, S.kind_sets, sizeof in.kinds);
  // The words, the ply and the unused words as one block, each word put in its place.
  static_assert(offsetof(DevelopmentInputs, words) == 48 && offsetof(DevelopmentInputs, ply) == 56);
  // The first corner's attackers read with the word after them, that word then replaced by the
  // second corner's attackers.
  uint32_t corner;
  std::memcpy(&corner, board_base() + unsigned{rel_cell<C>(0, 0)} + attackers_word(us), sizeof corner);
  __m128i words =
      _mm_insert_epi16(_mm_cvtsi32_si128(static_cast<int>(corner)), attackers_of(rel_cell<C>(7, 0), us), 1);
  words = _mm_insert_epi16(words, attackers_of(rel_cell<C>(3, 0), us), 2);
  // An absent king (cell 0, among the cells) reads the area's first word: its count reads none.
  words = _mm_insert_epi16(words, cell_piece(king_cell(us)), 3);
  // The ply and the unused words (0) in the high half.
  words = _mm_unpacklo_epi64(words, _mm_cvtsi32_si128(current_ply));
  _mm_store_si128(reinterpret_cast<__m128i*>(in.words), words);
  DevelopmentMemo& memo = g_development_memo[us];
  const auto block = [](const DevelopmentInputs& x, int i) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(&x) + i);
  };
  __m128i same = _mm_cmpeq_epi8(block(in, 0), block(memo.inputs, 0));
  for (int i = 1; i < 4; ++i) same = _mm_and_si128(same, _mm_cmpeq_epi8(block(in, i), block(memo.inputs, i)));
  if (_mm_movemask_epi8(same) == 0xFFFF) return memo.count;
  memo.inputs = in;
  memo.count = development_count<C>();
  return memo.count;
}

template <class C>
int development_term() {
  int index = development_count_kept<typename C::Other>() - development_count_of<C>() + 36;
  // One test for the usual index, inside the table.
  if (static_cast<unsigned>(index) > 72u) [[unlikely]]
    index = index < 0 ? 0 : 72;
  int v = kDevelopmentTable[index];
  const EvalState& E = eval_state;
  if (v > 0 && !(queens_of(C::us) & E.surviving_pieces)) v -= asr(v, 2);
  else if (v < 0 && !queens_of(C::them)) v -= asr(v, 2);
  return v;
}

namespace {
// centre_control, with kBothByNumber: both sides' pieces numbered by value (a set's cheapest
// piece is its lowest).
template <class C, bool kBothByNumber>
[[gnu::always_inline]] inline int centre_control_of() {
  constexpr int us = C::us, them = C::them;
  const EvalState& E = eval_state;
  const PieceSet m = E.surviving_pieces;
  int total = 0;
  // The centre squares, when found with the space count.
  bool centre_done = false;

  constexpr bool both_by_number = kBothByNumber;
  if (!(board_state().phase_flags & 0x04)) {
    const unsigned by_number = both_by_number ? 3u : numbered_by_value_both();
    const bool us_by_number = (by_number >> us) & 1, them_by_number = (by_number >> them) & 1;
    int space = 0;
    // The empty cells each side reaches; those held by one side only count by their rank's
    // weight, those both sides reach are weighed after, by their cheapest pieces.
    const PawnReach& pawn_reach = pawn_reach_both();
    // Both sides' reach side by side, when both sides' pieces are numbered by value.
    ReachPairs pairs;
    // The cells each side reaches, side by side.
    __m128i reach;
    // The mover's cells out of which the other side's quiet cells are taken, in the low half.
    __m128i own_reach;
    if (both_by_number) {
      pairs = m == 0xFFFF ? reach_pairs<C, true>(pawn_reach, m, own_reach)
                          : reach_pairs<C, false>(pawn_reach, m, own_reach);
      reach = pairs.upto[4];
    } else {
      const PawnSquares& pawns = pawn_reach.squares;
      const PawnCaptures& own_captures = pawn_reach.captures[us];
      const ClassReach own =
          !us_by_number        ? class_reach(us, m, pawns.of[us])
          : m == 0xFFFF        ? class_reach_by_number<true>(us, pawns.of[us], own_captures)
          : (m & 0xFF) == 0xFF ? class_reach_by_number<false, true>(us, pawns.of[us], own_captures, m)
                               : class_reach_by_number(us, pawns.of[us], own_captures, m);
      const ClassReach enemy = them_by_number
                                   ? class_reach_by_number<true>(them, pawns.of[them], pawn_reach.captures[them])
                                   : class_reach(them, 0xFFFF, pawns.of[them]);
      reach = pair_of(own.upto[4], enemy.upto[4]);
      // The other side's quiet cells are out of reach of every piece of the mover, those left
      // out here too: the by-number pass gives those cells besides.
      own_reach = _mm_cvtsi64_si128(
          static_cast<int64_t>(m == 0xFFFF ? own.upto[4] : us_by_number ? own.every : ~uint64_t{0}));
    }
    // The empty cells, and of them the space cells, in both halves.
    const __m128i empty = _mm_set1_epi64x(static_cast<int64_t>(~board_state().occupancy));
    const __m128i held = _mm_and_si128(_mm_and_si128(reach, empty), _mm_set1_epi64x(kSpaceCells));
    const __m128i held_other = _mm_shuffle_epi32(held, _MM_SHUFFLE(1, 0, 3, 2));
    // For the trapped-pieces term: the mover's set here may leave out pieces found lost.
    // Both colours' at once, out of the reach given for each in colour order: the mover's out of the
    // other side's (the high half of reach), the other side's out of own_reach.
    const __m128d reach_pd = _mm_castsi128_pd(reach);
    const __m128d own_pd = _mm_castsi128_pd(own_reach);
    const __m128i out_of = _mm_castpd_si128(us == kWhite ? _mm_shuffle_pd(reach_pd, own_pd, 1)
                                                         : _mm_shuffle_pd(own_pd, reach_pd, 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(eval_state.quiet_cells),
                     _mm_andnot_si128(out_of, empty));
    if (both_by_number) {
      total += pairs.centre;
      centre_done = true;
    }
    // Both halves hold the cells both sides reach.
    const __m128i contested_cells = _mm_and_si128(held, held_other);
    uint64_t contested = low_half(contested_cells);
    // The cells that count for one side by their rank's weight, side by side.
    __m128i cells = _mm_andnot_si128(held_other, held);
    if (both_by_number && contested) {
      // Pieces numbered by value: a cell's cheapest piece of a side is of the lowest class
      // whose mask holds the cell. The mover's is cheaper where some class holds the cell for
      // the mover and not for the other side.
      // The mover's masks in the low half, the other side's in the high half; `other` the
      // other side's of the same class, so one and-not gives both sides' cells.
      __m128i cheaper = _mm_setzero_si128(), above = _mm_setzero_si128();
      for (int c = 0; c < kValueClasses - 1; ++c) {
        const __m128i upto = pairs.upto[c];
        const __m128i other = _mm_shuffle_epi32(upto, _MM_SHUFFLE(1, 0, 3, 2));
        cheaper = _mm_or_si128(cheaper, _mm_andnot_si128(other, upto));
        // Every further piece of a side worth more than the other side's cheapest: only where
        // the side has two pieces or more, one of them of a class above the other side's
        // cheapest. Pieces numbered by value: a set's cheapest piece is its lowest bit, and the
        // pieces worth more than a class are the bits above that class.
        above = _mm_or_si128(above, _mm_and_si128(pairs.of_class[c + 1], other));
      }
      cells = _mm_or_si128(cells, _mm_and_si128(cheaper, contested_cells));
      const __m128i above_twice = _mm_and_si128(above, pairs.twice);
      // A side's further pieces count only where its half of above_twice holds the cell (elsewhere
      // the side has one piece, or none above the other side's cheapest), so each side's count
      // is taken over its own cells.
      const auto words = [&](int square, PieceSet& w, PieceSet& b) __attribute__((always_inline)) {
        // The cell's words read from its place, the cell taken from the square by table.
        const uint8_t* x = board_base() + unsigned{kContestedTables.cells[square]};
        w = static_cast<PieceSet>((read_u16(x + attackers_word(us)) | read_u16(x + xray_word(us))) & m);
        b = static_cast<PieceSet>(read_u16(x + attackers_word(them)) | read_u16(x + xray_word(them)));
      };
      // The pieces worth more than a class are all in the high byte.
      each_of_squares(contested & high_half(above_twice), [&](int square) __attribute__((always_inline)) {
        PieceSet w, b;
        words(square, w, b);
        space += kContestedTables.bit_counts[((b & (b - 1)) >> 8) & kContestedTables.worth_more_high[__builtin_ctz(w)]];
      });
      each_of_squares(contested & low_half(above_twice), [&](int square) __attribute__((always_inline)) {
        PieceSet w, b;
        words(square, w, b);
        space -= kContestedTables.bit_counts[((w & (w - 1)) >> 8) & kContestedTables.worth_more_high[__builtin_ctz(b)]];
      });
      contested = 0;
    }
    space += weighted_balance<C>(cells);
    for (; contested; contested &= contested - 1) {
      const int sq = __builtin_ctzll(contested);
      const uint16_t x = square_to_cell(sq);
      const int rel = C::rel_rank(sq >> 3);
      const int own_weight = kOwnSpaceWeight[rel], enemy_weight = kEnemySpaceWeight[rel];
      const PieceSet w = static_cast<PieceSet>(attackers_and_xrays(x, us) & m);
      const PieceSet b = attackers_and_xrays(x, them);
      const int wc = cheapest_piece(us, w, us_by_number), bc = cheapest_piece(them, b, them_by_number);
      const int wv = coarse_of(us, wc), bv = coarse_of(them, bc);
      space += (bv > wv ? own_weight : 0) - (bv < wv ? enemy_weight : 0);
      // Every further piece of a side worth more than the other side's cheapest.
      for (PieceSet s = static_cast<PieceSet>(b & ~set_bit_of_number(bc)); s; s &= static_cast<PieceSet>(s - 1))
        space += coarse_of(them, __builtin_ctz(s)) > wv;
      for (PieceSet s = static_cast<PieceSet>(w & ~set_bit_of_number(wc)); s; s &= static_cast<PieceSet>(s - 1))
        space -= coarse_of(us, __builtin_ctz(s)) > bv;
    }
    total += kSpaceUnit * space;
  }

  if (!centre_done) {
    // The centre squares: the mover's and the other side's pieces bearing on each, counted by
    // the square's weight. Fourth and fifth rank are the mover's (White's 4 and 5, Black's 5
    // and 4); masked by the pieces (no king bit) the sets pack into 16-bit lanes unsaturated.
    const __m128i own_pieces = _mm_set1_epi32(static_cast<PieceSet>(minors_and_sliders_of(us) & m));
    const __m128i enemy_pieces = _mm_set1_epi32(minors_and_sliders_of(them));
    __m128i white_lower, black_lower, white_upper, black_upper;
    reach_sets4(board_base() + cell_offset(2, 3), white_lower, black_lower);
    reach_sets4(board_base() + cell_offset(2, 4), white_upper, black_upper);
    const __m128i own_lower = _mm_and_si128(us == kWhite ? white_lower : black_lower, own_pieces);
    const __m128i own_upper = _mm_and_si128(us == kWhite ? white_upper : black_upper, own_pieces);
    const __m128i enemy_lower = _mm_and_si128(us == kWhite ? black_lower : white_lower, enemy_pieces);
    const __m128i enemy_upper = _mm_and_si128(us == kWhite ? black_upper : white_upper, enemy_pieces);
    // Lanes in the mover's rank order.
    const __m128i own = us == kWhite ? _mm_packs_epi32(own_lower, own_upper) : _mm_packs_epi32(own_upper, own_lower);
    const __m128i enemy =
        us == kWhite ? _mm_packs_epi32(enemy_lower, enemy_upper) : _mm_packs_epi32(enemy_upper, enemy_lower);
    // The centre weights for the mover's pieces; the other side's see the two ranks swapped.
    const __m128i own_weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCentreWeights));
    const __m128i enemy_weights = _mm_shuffle_epi32(own_weights, _MM_SHUFFLE(1, 0, 3, 2));
    __m128i sum = _mm_sub_epi32(_mm_madd_epi16(count_bits16(own), own_weights),
                                _mm_madd_epi16(count_bits16(enemy), enemy_weights));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    total += _mm_cvtsi128_si32(sum);
  }

  const PieceSet own_minors = static_cast<PieceSet>(knights_of(us) | bishops_of(us));
  // Minors 8-11 off an outpost cell are left out before the loop.
  const PieceSet own_kept = static_cast<PieceSet>(own_minors & ~E.lost_set[0]);
  const OutpostNumbers outposts = outpost_numbers_both<C>();
  // Pieces 8-11 found on an outpost cell above; any other minor (promoted) tested here.
  const auto on_outpost = [](uint16_t cell, bool own_side) {
    const int f = cell_file(cell);
    const int rel = own_side ? rel_rank_of<C>(cell) : rel_rank_of<typename C::Other>(cell);
    return rel >= 3 && f >= 2 && f <= 5;
  };
  // Both numbered by value, a piece 8-11 on the board (a cell found above) is a knight or a bishop.
  const PieceSet own_on = both_by_number ? static_cast<PieceSet>(outposts.own & ~E.lost_set[0])
                                         : static_cast<PieceSet>(own_kept & outposts.own);
  for (PieceSet s = own_on; s; s &= static_cast<PieceSet>(s - 1)) {
    const int b = __builtin_ctz(s);
    total += outpost_value<C>(cell_of_piece(us, b), b, E.lost_set[0], E.even_set[0], false, both_by_number);
  }
  // Both numbered by value: no knight or bishop off numbers 8-11.
  if (!both_by_number)
    for (PieceSet s = static_cast<PieceSet>(own_kept & ~0x0F00); s; s &= static_cast<PieceSet>(s - 1)) [[unlikely]] {
      const int b = __builtin_ctz(s);
      const uint16_t cell = cell_of_piece(us, b);
      if (on_outpost(cell, true))
        total += outpost_value<C>(cell, b, E.lost_set[0], E.even_set[0], false, both_by_number);
    }
  const PieceSet enemy_minors = static_cast<PieceSet>(knights_of(them) | bishops_of(them));
  const PieceSet enemy_on = both_by_number ? outposts.enemy : static_cast<PieceSet>(enemy_minors & outposts.enemy);
  for (PieceSet s = enemy_on; s; s &= static_cast<PieceSet>(s - 1)) {
    const int b = __builtin_ctz(s);
    total -= outpost_value<typename C::Other>(cell_of_piece(them, b), b, E.lost_set[1], E.even_set[1], true,
                                              both_by_number);
  }
  if (!both_by_number)
    for (PieceSet s = static_cast<PieceSet>(enemy_minors & ~0x0F00); s; s &= static_cast<PieceSet>(s - 1))
        [[unlikely]] {
      const int b = __builtin_ctz(s);
      const uint16_t cell = cell_of_piece(them, b);
      if (on_outpost(cell, false))
        total -= outpost_value<typename C::Other>(cell, b, E.lost_set[1], E.even_set[1], true, both_by_number);
    }
  return total;
}

// Mostly both sides are numbered by value: the other case out of line.
template <class C>
[[gnu::noinline]] int centre_control_any() {
  return centre_control_of<C, false>();
}
}  // namespace

template <class C>
int centre_control() {
  if (both_numbered_by_value()) return centre_control_of<C, true>();
  return centre_control_any<C>();
}

#define INSTANTIATE_DEVELOPMENT(C)         \
  template int development_count<C>();     \
  template int development_count_kept<C>();  \
  template int development_term<C>();      \
  template int centre_control<C>();
INSTANTIATE_DEVELOPMENT(WhiteSide)
INSTANTIATE_DEVELOPMENT(BlackSide)
