#include "engine/piece_placement.h"

#include <bit>

#include "engine/attack_maps.h"
#include "engine/centre_masks.h"
#include "engine/evaluation_state.h"
#include "engine/piece_walk.h"
#include "engine/ray_reach.h"
#include "engine/ray_tables.h"
#include "engine/tactical_tests.h"

namespace {
constexpr int kOneMove = by_set(52);
constexpr int kOneMoveQueen = by_set(65);
constexpr int kNoMovePawnThreat = by_set(313);
constexpr int kNoMovePawnThreatQueen = by_set(261);
constexpr int kNoMove = by_set(209);
constexpr int kNoMoveQueen = by_set(174);
constexpr int kQueenPawnless = by_set(98);
constexpr int kOnlyPawnless = by_set(61);
constexpr int kQueenRookPawnless = by_set(86);
constexpr int kQueenRookOnlyPawnless = by_set(42);
constexpr int kQueenAgainstRooks = by_set(87);
constexpr int kFileAccess = by_set(23);
constexpr int kHalfOpenDefended = by_set(23);
constexpr int kHalfOpenBishopDefended = by_set(34);
constexpr int kHalfOpen = by_set(69);
constexpr int kOpenSeventh = by_set(123);
constexpr int kOpenReachesSeventh = by_set(159);
constexpr int kOpenFile = by_set(98);
constexpr int kKingOnFile = by_set(80);
constexpr int kQueenOnFile = by_set(50);
constexpr int kRookFacingRook = by_set(40);
constexpr int kQueenAboveRook = by_set(98);
constexpr int kRooksDefend = by_set(18);
constexpr int kRooksSameFile = by_set(22);
constexpr int kRooksApart = by_set(72);
constexpr int kSeventh = by_set(101);
constexpr int kSeventhDoubled = by_set(600, 715);
constexpr int kSeventhKing = by_set(436, 494);
constexpr int kMinorOpenFile = by_set(36);
constexpr int kTrappedPawnDefended = by_set(384, 448);
constexpr int kTrappedMover = by_set(153, 179);
constexpr int kTrappedAttacked = by_set(384, 448);
constexpr int kTrappedOther = by_set(76, 89);
constexpr int kTrappedOtherAttacked = by_set(192, 224);

constexpr int kKnightSteps[8] = {0x210, 0x120, -0xE0, -0x1F0, -0x210, -0x120, 0xE0, 0x1F0};
constexpr int kKingSteps[8] = {0x100, 0x110, 0x10, -0xF0, -0x100, -0x110, -0x10, 0xF0};

bool file_is_pawnless(int file) { return (eval_state.pawnless_files >> file) & 1; }

// holds_colour for a cell of the occupancy (its piece word is not 0): the colour bit alone.
inline bool occupied_by(uint16_t cell, int colour) {
  return (cell_piece(cell) & (kBorderCode | kPcBlack)) == (colour == kBlack ? kPcBlack : 0);
}

// A word of a cell (its byte offset in the cell), read through the area's address with the cell
// a full-width offset: no 16-bit wrap to work out.
inline uint16_t cell_word(uint16_t cell, uint16_t offset) { return read_u16(board_base() + unsigned{cell} + offset); }

// Can an enemy pawn of S move safely onto cell x (to attack a piece of S diagonally behind it)?
template <class S>
[[gnu::noinline]] bool enemy_pawn_can_reach(uint16_t x) {
  using O = typename S::Other;
  constexpr int them = S::them;
  if (!on_board(x)) return false;
  if (holds_colour(x, S::us)) return pawn_attackers_at(x, them) != 0 && safe_square<O>(x, SafeForm::Pawn);
  if (!cell_empty(x)) return false;
  const uint16_t one = cell_add(x, S::up);  // the enemy pawn steps towards S's side
  PieceSet pawn = 0;
  if (holds_pawn(one, them)) {
    pawn = cell_word(one, kCellPieceBit);
  } else if (cell_empty(one)) {
    const uint16_t two = cell_add(one, S::up);
    if (on_board(two) && holds_pawn(two, them) && rel_rank_of<O>(two) == 1) pawn = cell_word(two, kCellPieceBit);
  }
  return pawn != 0 && safe_square<O>(x, SafeForm::Pawn, pawn);
}

// Whether a move of S's piece (bit `bit`, kind `kind`) to cell t counts as safe.
template <class S>
bool safe_move(uint16_t t, int kind, PieceSet bit) {
  if (holds_colour(t, S::us)) return false;
  if (!cell_empty(t)) {
    // A capture of a piece worth at least the mover's is safe whatever the test says.
    const int value = cell_coarse_value(t);
    switch (kind) {
      case kBishop: if (value >= kCoarseValues[kBishop]) return true; break;
      case kRook: if (value >= kCoarseValues[kRook]) return true; break;
      case kQueen: if (value >= kCoarseValues[kQueen]) return true; break;
      default: break;
    }
  }
  return safe_square<S>(t, safe_form_for_kind(kind), bit);
}

// The penalty of a piece with fewer than two safe moves. kScreened: a cell holding an own piece
// no enemy pawn attacks is answered before the call (the common case of sliders and knights).
template <class C, bool kScreened = false>
int few_moves_penalty(uint16_t cell, int moves, bool queen) {
  if (moves == 1) return queen ? -kOneMoveQueen : -kOneMove;
  const auto reach = [](uint16_t x) __attribute__((always_inline)) {
    if (kScreened && on_board(x) && holds_colour(x, C::us) && pawn_attackers_at(x, C::them) == 0) return false;
    return enemy_pawn_can_reach<C>(x);
  };
  const bool pawn_threat = reach(cell_add(cell, C::up - 0x10)) || reach(cell_add(cell, C::up + 0x10));
  if (pawn_threat) return queen ? -kNoMovePawnThreatQueen : -kNoMovePawnThreat;
  return queen ? -kNoMoveQueen : -kNoMove;
}

// The eight cells a knight jumps to, read at once: 16-bit lane i is the cell kKnightSteps[i]
// away (border cells hold the border word and empty sets).
struct KnightCells {
  __m128i code, white_attackers, white_xrays, black_attackers, black_xrays;
};

inline KnightCells knight_cells(uint16_t n) {
  const uint8_t* p = board_base() + n;
  const auto load = [p](int step) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p + step)); };
  const __m128i v0 = load(kKnightSteps[0]), v1 = load(kKnightSteps[1]), v2 = load(kKnightSteps[2]),
                v3 = load(kKnightSteps[3]), v4 = load(kKnightSteps[4]), v5 = load(kKnightSteps[5]),
                v6 = load(kKnightSteps[6]), v7 = load(kKnightSteps[7]);
  // Words 0-3 and 4-7 of the cells in pairs, then in fours, then all eight.
  const __m128i lo01 = _mm_unpacklo_epi16(v0, v1), lo23 = _mm_unpacklo_epi16(v2, v3);
  const __m128i lo45 = _mm_unpacklo_epi16(v4, v5), lo67 = _mm_unpacklo_epi16(v6, v7);
  const __m128i hi01 = _mm_unpackhi_epi16(v0, v1), hi23 = _mm_unpackhi_epi16(v2, v3);
  const __m128i hi45 = _mm_unpackhi_epi16(v4, v5), hi67 = _mm_unpackhi_epi16(v6, v7);
  const __m128i w01_low = _mm_unpacklo_epi32(lo01, lo23), w01_high = _mm_unpacklo_epi32(lo45, lo67);
  const __m128i w23_low = _mm_unpackhi_epi32(lo01, lo23), w23_high = _mm_unpackhi_epi32(lo45, lo67);
  const __m128i w45_low = _mm_unpacklo_epi32(hi01, hi23), w45_high = _mm_unpacklo_epi32(hi45, hi67);
  return KnightCells{_mm_unpacklo_epi64(w01_low, w01_high), _mm_unpackhi_epi64(w01_low, w01_high),
                     _mm_unpacklo_epi64(w23_low, w23_high), _mm_unpacklo_epi64(w45_low, w45_high),
                     _mm_unpackhi_epi64(w45_low, w45_high)};
}

// Lanes (two mask bits each) of the knight's forward cells for C.
template <class C>
constexpr unsigned kKnightForwardLanes = C::us == kWhite ? 0xF00Fu : 0x0FF0u;

// The lanes of the knight's cells that are safe moves for C's knight (bit `bit`), as a
// movemask (two bits a lane): safe_move for each cell on the board.
template <class C>
unsigned knight_safe_lanes(const KnightCells& k, PieceSet bit) {
  constexpr int us = C::us, them = C::them;
  const __m128i zero = _mm_setzero_si128();
  const __m128i side = _mm_and_si128(k.code, _mm_set1_epi16(static_cast<short>(kBorderCode | kPcBlack)));
  // On the board and not holding a piece of C.
  const __m128i open = us == kWhite ? _mm_or_si128(_mm_cmpeq_epi16(k.code, zero),
                                                   _mm_cmpeq_epi16(side, _mm_set1_epi16(kPcBlack)))
                                    : _mm_cmpeq_epi16(side, zero);
  const __m128i own = us == kWhite ? _mm_or_si128(k.white_attackers, k.white_xrays)
                                   : _mm_or_si128(k.black_attackers, k.black_xrays);
  const __m128i enemy = us == kWhite ? _mm_or_si128(k.black_attackers, k.black_xrays)
                                     : _mm_or_si128(k.white_attackers, k.white_xrays);
  const __m128i a = _mm_andnot_si128(_mm_set1_epi16(static_cast<short>(pinned_of(them))), enemy);
  // Cells no enemy piece that is free to move reaches are safe whatever the counts (two of them
  // are rare here: most knights with two quiet cells never come here, so they are not tested
  // for apart).
  const unsigned free_lanes =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(open, _mm_cmpeq_epi16(a, zero))));
  const PieceSet cheaper = static_cast<PieceSet>(pawns_of(them) | knights_of(them) | bishops_of(them));
  const __m128i no_cheaper = _mm_cmpeq_epi16(_mm_and_si128(a, _mm_set1_epi16(static_cast<short>(cheaper))), zero);
  // The other open cells are safe only when no cheaper piece reaches them and the defenders
  // outnumber the attackers: the counts are only needed when there are such cells.
  const unsigned counted = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(open, no_cheaper))) & ~free_lanes;
  if (counted == 0) return free_lanes;
  const __m128i defenders =
      _mm_andnot_si128(_mm_set1_epi16(static_cast<short>(pinned_of(us) | bit)), own);
  const __m128i outnumbered = _mm_cmpgt_epi16(count_bits16(defenders), count_bits16(a));
  return free_lanes | (static_cast<unsigned>(_mm_movemask_epi8(outnumbered)) & counted);
}

// The knight's four forward cells for C alone: lanes 0-3 of `code` and `attackers` (the enemy's
// attackers) hold them, lanes 4-7 are left as they come.
template <class C>
inline void knight_forward_cells(uint16_t n, __m128i& code, __m128i& attackers) {
  constexpr bool white = C::us == kWhite;
  const uint8_t* p = board_base() + n;
  const auto load = [p](int step) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p + step)); };
  const __m128i v0 = load(kKnightSteps[white ? 0 : 2]), v1 = load(kKnightSteps[white ? 1 : 3]),
                v2 = load(kKnightSteps[white ? 6 : 4]), v3 = load(kKnightSteps[white ? 7 : 5]);
  // Words 0-3 of the four cells, then words 4-7: word 0 the code, 1 the white attackers, 4 the
  // black attackers.
  const __m128i low = _mm_unpacklo_epi32(_mm_unpacklo_epi16(v0, v1), _mm_unpacklo_epi16(v2, v3));
  code = low;
  attackers = white ? _mm_unpacklo_epi32(_mm_unpackhi_epi16(v0, v1), _mm_unpackhi_epi16(v2, v3))
                    : _mm_unpackhi_epi64(low, low);
}

// kKnightForwardTable by a movemask of the four lanes of 16 bits (two bits a lane) of a
// knight's forward cells, folded to a byte, whose cells are not blocked: the penalty for as many
// blocked cells as there are lanes clear.
struct KnightForwardPenalty {
  int16_t of[256];
};
constexpr KnightForwardPenalty make_knight_forward_penalty() {
  KnightForwardPenalty t{};
  for (int m = 0; m < 256; ++m) t.of[m] = kKnightForwardTable[4 - std::popcount(static_cast<unsigned>(m)) / 2];
  return t;
}
constexpr KnightForwardPenalty kKnightForwardPenalty = make_knight_forward_penalty();

// The byte of a movemask holding the lanes of `lane_mask` (0x00FF, 0xF00F or 0x0FF0).
template <unsigned lane_mask>
constexpr unsigned fold_lanes(unsigned mask) {
  static_assert(lane_mask == 0x00FFu || lane_mask == 0xF00Fu || lane_mask == 0x0FF0u);
  const unsigned lanes = mask & lane_mask;
  if constexpr (lane_mask == 0x00FFu) return lanes;
  else if constexpr (lane_mask == 0xF00Fu) return std::rotl(static_cast<uint16_t>(mask), 4) & 0xFFu;
  else return lanes >> 4;
}
// For every set of the eight lanes, blocked: the penalty of the blocked lanes of the mask, from
// the movemask of the lanes not blocked.
template <unsigned lane_mask>
constexpr bool knight_forward_penalty_by_lanes() {
  for (unsigned set = 0; set < 256; ++set) {
    unsigned mask = 0;
    int count = 0;
    for (int lane = 0; lane < 8; ++lane)
      if ((set >> lane) & 1) {
        mask |= 3u << (2 * lane);
        count += (lane_mask >> (2 * lane)) & 1;
      }
    if (kKnightForwardPenalty.of[fold_lanes<lane_mask>(~mask & 0xFFFFu)] != kKnightForwardTable[count]) return false;
  }
  return true;
}
static_assert(knight_forward_penalty_by_lanes<0x00FFu>() && knight_forward_penalty_by_lanes<0xF00Fu>() &&
              knight_forward_penalty_by_lanes<0x0FF0u>());

// kKnightForwardTable of the number of the knight's forward cells (the lanes of `lane_mask`, two
// bits each, of `code` and the enemy's `attackers`) that are off the board, hold an own pawn, or
// are attacked by an enemy pawn without an enemy piece (not a pawn) to take. `enemy_pawns`:
// pawns_of(C::them) in every lane.
template <class C, unsigned lane_mask>
int knight_blocked_forward(__m128i code, __m128i attackers, __m128i enemy_pawns) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i kind = _mm_and_si128(code, _mm_set1_epi16(static_cast<short>(kBorderCode | kPcPawn | kPcBlack)));
  const __m128i border = _mm_cmpeq_epi16(code, _mm_set1_epi16(static_cast<short>(kBorderCode)));
  const __m128i own_pawn = _mm_cmpeq_epi16(kind, _mm_set1_epi16(static_cast<short>(kPcPawn | C::colour_bit)));
  // Black's pieces have the colour bit, so that no empty cell matches them: only White's need
  // the empty cells left out.
  const __m128i enemy_kind = _mm_cmpeq_epi16(kind, _mm_set1_epi16(static_cast<short>(C::Other::colour_bit)));
  const __m128i enemy_piece = C::Other::colour_bit != 0 ? enemy_kind
                                                        : _mm_andnot_si128(_mm_cmpeq_epi16(code, zero), enemy_kind);
  const __m128i pawn_free = _mm_cmpeq_epi16(_mm_and_si128(attackers, enemy_pawns), zero);
  // The cells not blocked.
  const __m128i open = _mm_andnot_si128(_mm_or_si128(border, own_pawn), _mm_or_si128(pawn_free, enemy_piece));
  return kKnightForwardPenalty.of[fold_lanes<lane_mask>(static_cast<unsigned>(_mm_movemask_epi8(open)))];
}

// Rook on a file with pawns of S only on its second rank and the rook above its first rank
// counts as a file free of own pawns.
template <class S>
bool file_free_of_own_pawns(uint16_t rook) {
  const uint8_t pawns = pawn_file_byte(S::us, leaper_row(rook).file);
  if (pawns == 0) return true;
  const uint8_t second = static_cast<uint8_t>(1u << S::abs_rank(1));
  return pawns == second && rel_rank_of<S>(rook) > 0;
}

// The files where the open-file rule of bishops and knights applies: the pawnless files, when
// the enemy has a rook.
template <class S>
uint8_t minor_rule_files() {
  return rooks_of(S::them) != 0 ? eval_state.pawnless_files : 0;
}

// The open-file rule of bishops and knights (`files`: minor_rule_files).
template <class S>
int minor_on_pawnless_file(uint16_t cell, uint8_t files) {
  if (!((files >> leaper_row(cell).file) & 1)) return 0;
  const bool pawn_defended = pawn_attackers_at(cell, S::us) != 0;
  if (rel_rank_of<S>(cell) <= 3) return pawn_defended ? 0 : -kMinorOpenFile;
  return pawn_defended ? kMinorOpenFile : 0;
}

// rook_open_file_access of the rook (bit index b) once one or two files are pawnless.
template <class C>
inline int file_access(uint16_t rook, int b) {
  constexpr int us = C::us, them = C::them;
  const PieceSet heavy = static_cast<PieceSet>(rooks_of(us) | queens_of(us));
  const unsigned square = square_of_cell(rook);
  const SliderCover& cover = slider_covers()[b + C::number_base];
  // The cells of the pawnless files on the rook's rank, its own cell left out: those it attacks,
  // and those it x-rays through its own rooks and queen alone.
  const uint64_t cells = (uint64_t{eval_state.pawnless_files} << (square & 56)) & ~(uint64_t{1} << square);
  uint64_t reached = cells & cover.direct;
  for (uint64_t xray = cells & cover.xray & ~cover.direct; xray; xray &= xray - 1) {
    const uint16_t x = static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(__builtin_ctzll(xray))));
    bool reaches = true;
    const int step = line_step_cells(rook, x) * 16;
    for (uint16_t t = cell_add(rook, step); t != x; t = cell_add(t, step))
      if (!cell_empty(t) && !(holds_colour(t, us) && (cell_word(t, kCellPieceBit) & heavy))) {
        reaches = false;
        break;
      }
    if (reaches) reached |= xray & -xray;
  }
  int r = 0;
  for (; reached; reached &= reached - 1) {
    const uint16_t x = static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(__builtin_ctzll(reached))));
    // Held: an own rook or queen stands there, no enemy piece attacks it (empty or an enemy's),
    // or only dearer enemy pieces reach it and fewer than this side's.
    const PieceSet attackers = cell_word(x, attackers_word(them));
    if (holds_colour(x, us) ? (cell_word(x, kCellPieceBit) & heavy) != 0 : attackers == 0) {
      r += kFileAccess;
      continue;
    }
    if (attackers & (pawns_of(them) | knights_of(them) | bishops_of(them))) continue;
    if (count_bits(static_cast<PieceSet>(attackers | cell_word(x, xray_word(them)))) <
        count_bits(static_cast<PieceSet>(cell_word(x, attackers_word(us)) | cell_word(x, xray_word(us)))))
      r += kFileAccess;
  }
  return r != 0 ? r : -kFileAccess;
}
}  // namespace

template <class C>
int trapped_piece(uint16_t cell, int kind) {
  const PieceSet bit = cell_piece_bit(cell);
  int moves = 0;
  if (kind == kKnight) {
#pragma GCC unroll 8
    for (int step : kKnightSteps) {
      const uint16_t t = cell_add(cell, step);
      if (on_board(t) && safe_move<C>(t, kind, bit) && ++moves >= 2) return 0;
    }
  } else {
    const int first = kind == kRook ? 0 : kind == kBishop ? 1 : 0;
    const int stride = kind == kQueen ? 1 : 2;
    for (int i = first; i < 8; i += stride) {
      for (uint16_t t = cell_add(cell, kKingSteps[i]); on_board(t); t = cell_add(t, kKingSteps[i])) {
        if (safe_move<C>(t, kind, bit) && ++moves >= 2) return 0;
        if (!cell_empty(t)) break;
      }
    }
  }
  return few_moves_penalty<C>(cell, moves, kind == kQueen);
}

template <class C>
int rook_open_file_access(uint16_t rook) {
  const int count = eval_state.pawnless_file_count;
  if (count != 1 && count != 2) return -kFileAccess;
  return file_access<C>(rook, __builtin_ctz(cell_piece_bit(rook)));
}

template <class C>
bool rooks_can_connect(uint16_t a, uint16_t b) {
  constexpr int us = C::us, them = C::them;
  const uint16_t cells[2] = {cell_offset(cell_file(b), cell_rank(a)), cell_offset(cell_file(a), cell_rank(b))};
  const PieceSet cheap = static_cast<PieceSet>(pawns_of(them) | knights_of(them) | bishops_of(them));
  for (uint16_t x : cells) {
    if (!(cell_empty(x) || holds_colour(x, them))) continue;
    const PieceSet rooks = static_cast<PieceSet>(attackers_at(x, us) & rooks_of(us));
    if ((rooks & (rooks - 1)) == 0) continue;  // fewer than two
    if (attackers_at(x, them) & cheap) continue;
    return true;
  }
  return false;
}

namespace {
// trapped_piece of a bishop, rook or queen (bit index b): the cells it moves to are the open
// cells of its lines, each up to its first piece: the cells it attacks, unless it checks the
// enemy king, whose cell does not stop its attacks. Two of them among `quiet` (empty, and no
// enemy piece reaches them) are two safe moves, the others are tested one by one.
template <class C, int kind>
[[gnu::always_inline]] inline int trapped_slider_moves(uint16_t cell, uint64_t reach, uint64_t sure);

template <class C, int kind>
[[gnu::always_inline]] inline int trapped_slider(uint16_t cell, int b, uint64_t quiet) {
  // The enemy king's square bit, read here: no value held across the term's walks.
  const uint64_t enemy_king = leaper_row(king_cell(C::them)).square_bit;
  // C's row of covers first: its offset then joins the address's constant part.
  uint64_t reach = (slider_covers() + C::number_base)[unsigned(b)].direct;
  if (reach & enemy_king) [[unlikely]] {
    const int square = static_cast<int>(square_of_cell(cell));
    const uint64_t occupancy = board_state().occupancy;
    reach = kind == kBishop ? open_cells(square, occupancy, 1)
            : kind == kRook ? open_cells(square, occupancy, 0)
                            : open_cells(square, occupancy, 0) | open_cells(square, occupancy, 1);
  }
  const uint64_t sure = quiet & reach;
  if (sure & (sure - 1)) return 0;
  return trapped_slider_moves<C, kind>(cell, reach, sure);
}

// trapped_slider_moves once some cell it reaches is open, or holds an enemy piece.
template <class C, int kind>
[[gnu::noinline]] int trapped_slider_open(uint16_t cell, uint64_t reach, uint64_t sure);

template <class C>
[[gnu::noinline]] int no_move_penalty(uint16_t cell, bool queen) {
  return few_moves_penalty<C, true>(cell, 0, queen);
}

// The rest of trapped_slider, once fewer than two quiet cells are found. The usual case, a piece
// hemmed in by its own (every cell it reaches but the quiet one holds an own piece), is answered
// without a call: its moves are the quiet cell alone, and no enemy pawn threatens it where the
// cells diagonally in front are off the board, or own pieces no enemy pawn attacks.
template <class C, int kind>
int trapped_slider_moves(uint16_t cell, uint64_t reach, uint64_t sure) {
  const uint64_t occupancy = board_state().occupancy;
  if (reach & ~sure & ~occupancy) return trapped_slider_open<C, kind>(cell, reach, sure);
  for (uint64_t rest = reach & occupancy; rest; rest &= rest - 1)
    if (!occupied_by(static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(__builtin_ctzll(rest)))), C::us))
      return trapped_slider_open<C, kind>(cell, reach, sure);
  const bool queen = kind == kQueen;
  if (sure) return queen ? -kOneMoveQueen : -kOneMove;
  // A bishop's or queen's cells diagonally in front are among those it reaches, all own pieces
  // here: only a rook's are read.
  const auto screened = [](uint16_t x) {
    return !on_board(x) || ((kind != kRook || holds_colour(x, C::us)) && pawn_attackers_at(x, C::them) == 0);
  };
  if (screened(cell_add(cell, C::up - 0x10)) && screened(cell_add(cell, C::up + 0x10)))
    return queen ? -kNoMoveQueen : -kNoMove;
  return no_move_penalty<C>(cell, queen);
}

template <class C, int kind>
int trapped_slider_open(uint16_t cell, uint64_t reach, uint64_t sure) {
  const PieceSet bit = cell_word(cell, kCellPieceBit);
  const SafeForm form = safe_form_for_kind(kind);
  const SafeSquareEnemy enemy = safe_square_enemy<C>(form);
  int moves = sure != 0;
  // The pieces it attacks first (mostly its own, passed without the call; a capture of a dearer
  // piece is a move at once), then the empty cells: the moves are counted up to two whatever
  // the order.
  const uint64_t occupancy = board_state().occupancy;
  for (uint64_t rest = reach & occupancy; rest; rest &= rest - 1) {
    const uint16_t t = static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(__builtin_ctzll(rest))));
    if (occupied_by(t, C::us)) continue;
    // A capture of a piece worth at least the mover's is safe whatever the test says.
    if (cell_word(t, kCellCoarse) >= kCoarseValues[kind] || safe_square<C>(t, form, bit, enemy)) {
      if (++moves >= 2) return 0;
    }
  }
  for (uint64_t rest = reach & ~sure & ~occupancy; rest; rest &= rest - 1)
    if (safe_square<C>(static_cast<uint16_t>(cell_of_square(static_cast<unsigned>(__builtin_ctzll(rest)))),
                       form, bit, enemy) &&
        ++moves >= 2)
      return 0;
  return few_moves_penalty<C, true>(cell, moves, kind == kQueen);
}

// rook_open_file_access of the rook (bit index b); `walked`: one or two files are pawnless.
template <class C>
int rook_file_access(uint16_t rook, int b, bool walked) {
  return walked ? file_access<C>(rook, b) : -kFileAccess;
}

// trapped_piece of a knight, from its cells read at once. In line: the term's two forms would
// otherwise call it with the cells in memory.
template <class C>
[[gnu::always_inline]] inline int trapped_knight(uint16_t n, const KnightCells& cells) {
  // The low bit of each safe lane: two or more of them are two safe moves.
  const unsigned low = knight_safe_lanes<C>(cells, cell_word(n, kCellPieceBit)) & 0x5555u;
  if (low & (low - 1)) return 0;
  return few_moves_penalty<C, true>(n, low != 0, false);
}

// cell_rank(a) == cell_rank(b), told on the rank's bits of the cells in place (rank r at 0x800 +
// r * 0x100), without taking 0x800 off first.
constexpr bool same_rank(uint16_t a, uint16_t b) { return ((a ^ b) & 0xF00) == 0; }
constexpr bool same_rank_holds() {
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) {
      const uint16_t x = cell_offset(a & 7, a >> 3), y = cell_offset(b & 7, b >> 3);
      if (same_rank(x, y) != (cell_rank(x) == cell_rank(y))) return false;
    }
  return true;
}
static_assert(same_rank_holds());

// Whether board cell b is a7 or h7 for the side whose a7 is `a7`: from the cell before a7, only
// those two lie 0x10 or 0x80 away, the only offsets with no bit of 0xFF6F.
constexpr bool on_seventh_corner(uint16_t b, uint16_t a7) {
  return (static_cast<uint16_t>(b - a7 + 0x10) & 0xFF6F) == 0;
}
constexpr bool seventh_corners_found() {
  for (int rel = 0; rel < 2; ++rel) {
    const uint16_t a7 = cell_offset(0, rel == 0 ? 6 : 1), h7 = cell_offset(7, rel == 0 ? 6 : 1);
    for (int s = 0; s < 64; ++s) {
      const uint16_t b = cell_offset(s & 7, s >> 3);
      if (on_seventh_corner(b, a7) != (b == a7 || b == h7)) return false;
    }
  }
  return true;
}
static_assert(seventh_corners_found());
// The square bits of C's a7 and h7: a bishop's test by its cell's square bit from the leaper rows.
template <class C>
constexpr uint64_t kSeventhCornerSquares = (uint64_t{0x81} << (8 * C::abs_rank(6)));
template <class C>
constexpr bool seventh_corner_squares_hold() {
  for (int s = 0; s < 64; ++s) {
    const uint16_t b = cell_offset(s & 7, s >> 3);
    const bool by_bit = (kLeaperRows.of[b >> 4].square_bit & kSeventhCornerSquares<C>) != 0;
    if (by_bit != on_seventh_corner(b, cell_offset(0, C::abs_rank(6)))) return false;
  }
  return true;
}
static_assert(seventh_corner_squares_hold<WhiteSide>() && seventh_corner_squares_hold<BlackSide>());
// The rows' files, read for the pieces' cells, against cell_file (an absent king's cell 0 too).
static_assert([] {
  for (int s = 0; s < 64; ++s) {
    const uint16_t x = cell_offset(s & 7, s >> 3);
    if (kLeaperRows.of[x >> 4].file != cell_file(x)) return false;
  }
  return kLeaperRows.of[0].file == cell_file(0);
}());

// Whether the heavy pieces' traps are tested (by the game phase), some file is pawnless, or the
// rooks' file access is walked: when none, the queen's terms, the traps of the queen and rooks,
// the rooks' file access and the minor pieces' open-file rule all come to nothing.
inline bool placement_full() {
  const EvalState& E = eval_state;
  // The count 1 or 2 by one unsigned comparison.
  return (board_state().phase_flags & 0x02) || E.pawnless_files != 0 ||
         static_cast<unsigned>(E.pawnless_file_count) - 1u < 2u;
}

// In line in its callers: the term then saves and restores its registers once for both sides.
// kFull: placement_full(), chosen once for both sides. `quiet`: the side's quiet cells, read at
// each use rather than held across the walks.
template <class C, bool kFull>
[[gnu::always_inline]] inline int placement(PieceSet queens, PieceSet rooks, PieceSet bishops, PieceSet knights,
                                            int flag, const uint64_t* quiet) {
  constexpr int us = C::us, them = C::them;
  const EvalState& E = eval_state;
  int r = 0;

  // The minor pieces first: the quiet cells and the sets they read end with their walks, and
  // the rooks' cells are held only across the rooks' terms. Whether the rooks on the seventh
  // have helpers (section 6) is taken before them.
  const bool helpers = (queens | knights | bishops) != 0;

  // 1. Bishops.
  // The open-file rule's files read for each minor piece (no pawnless file: 0), not held.
  const auto minor_files = [] { return kFull ? minor_rule_files<C>() : uint8_t{0}; };
  const auto bishop_terms = [&](int bishop) __attribute__((always_inline)) {
    const uint16_t b = cell_of_piece(us, bishop);
    r += trapped_slider<C, kBishop>(b, bishop, *quiet);
    if (const uint8_t files = minor_files()) r += minor_on_pawnless_file<C>(b, files);
    if (!(leaper_row(b).square_bit & kSeventhCornerSquares<C>)) return;
    for (int side = 0; side < 2; ++side) {
      const int corner = side == 0 ? 0 : 7, inner = side == 0 ? 1 : 6;
      if (b != rel_cell<C>(corner, 6)) continue;
      const uint16_t six = rel_cell<C>(inner, 5), seven = rel_cell<C>(inner, 6);
      const bool attacked = attackers_of(six, them) != 0;
      if (holds_pawn(six, them)) {
        r -= kTrappedPawnDefended + (attacked ? kTrappedPawnDefended : 0);
      } else if (cell_empty(six) && holds_pawn(seven, them)) {
        if (flag == 0 && !(E.check_word & 0x80))
          r -= kTrappedMover + (attacked ? kTrappedAttacked : 0);
        else
          r -= kTrappedOther + (attacked ? kTrappedOtherAttacked : 0);
      }
    }
  };
  each_of_squares(bishops, bishop_terms);  // 64 bits: no widening of the indexes

  // 2. Knights.
  const __m128i enemy_pawns = _mm_set1_epi16(static_cast<short>(pawns_of(them)));  // read once for all
  const auto knight_terms = [&](int knight) __attribute__((always_inline)) {
    const uint16_t n = cell_of_piece(us, knight);
    // Two quiet cells are two safe moves: then only the forward cells are read.
    const uint64_t sure = *quiet & leaper_row(n).knight;
    int blocked;  // the penalty of the blocked forward cells
    if (sure & (sure - 1)) {
      __m128i code, attackers;
      knight_forward_cells<C>(n, code, attackers);
      blocked = knight_blocked_forward<C, 0x00FFu>(code, attackers, enemy_pawns);
    } else {
      const KnightCells cells = knight_cells(n);
      r += trapped_knight<C>(n, cells);
      blocked = knight_blocked_forward<C, kKnightForwardLanes<C>>(
          cells.code, them == kWhite ? cells.white_attackers : cells.black_attackers, enemy_pawns);
    }
    if (const uint8_t files = minor_files()) r += minor_on_pawnless_file<C>(n, files);
    r -= blocked;
  };
  // A plain loop, not each_of_squares: one copy of the knight's large body costs the term less
  // than two unrolled ones.
  for (uint64_t s = knights; s; s &= s - 1) knight_terms(__builtin_ctzll(s));

  // 3. The queen: nothing to add unless its trap is tested or some file is pawnless.
  if (kFull && queens && ((board_state().phase_flags & 0x02) || E.pawnless_files != 0)) {
    const int queen = lowest_bit(queens);
    const uint16_t q = cell_of_piece(us, queen);
    if (board_state().phase_flags & 0x02) r += trapped_slider<C, kQueen>(q, queen, *quiet);
    const int file = cell_file(q);
    if (E.pawnless_files != 0 && file_is_pawnless(file)) {
      const int enemy_rooks = count_bits(rooks_of(them));
      if (enemy_rooks == 0) {
        r += kQueenPawnless + (E.pawnless_file_count == 1 ? kOnlyPawnless : 0);
      } else if (enemy_rooks == 1 && rooks) {
        for (PieceSet s = rooks; s; s &= static_cast<PieceSet>(s - 1))
          if (cell_file(cell_of_piece(us, __builtin_ctz(s))) == file)
            r += kQueenRookPawnless + (E.pawnless_file_count == 1 ? kQueenRookOnlyPawnless : 0);
      } else {
        const int r1 = lowest_bit(rooks);
        const int r2 = r1 >= 0 ? lowest_bit(static_cast<PieceSet>(rooks & ~(1u << r1))) : -1;
        const bool both_on_file = r2 >= 0 && cell_file(cell_of_piece(us, r1)) == file &&
                                  cell_file(cell_of_piece(us, r2)) == file;
        if (!both_on_file) r -= kQueenAgainstRooks;
      }
    }
  }

  // 4. Each rook.
  const bool files_walked = kFull && (E.pawnless_file_count == 1 || E.pawnless_file_count == 2);
  uint16_t rook_cells[2] = {0, 0};
  int rook_count = 0;
  const auto rook_terms = [&](int rook_bit) __attribute__((always_inline)) {
    const uint16_t rook = cell_of_piece(us, rook_bit);
    if (kFull && (board_state().phase_flags & 0x02)) r += trapped_slider<C, kRook>(rook, rook_bit, *quiet);
    const int file = leaper_row(rook).file;
    if (!file_free_of_own_pawns<C>(rook)) {
      r += rook_file_access<C>(rook, rook_bit, files_walked);
      return;
    }
    const uint8_t enemy_pawns = pawn_file_byte(them, file);
    if (enemy_pawns != 0) {
      // The enemy pawn nearest to this side's end of the file.
      const int rank = C::us == kWhite ? __builtin_ctz(enemy_pawns) : 31 - __builtin_clz(enemy_pawns);
      const uint16_t nearest = cell_offset(file, rank);
      if (pawn_attackers_at(nearest, them) && !pawn_attackers_at(nearest, us))
        r += kHalfOpenDefended;
      else if ((attackers_at(nearest, them) & bishops_of(them)) &&
               !(attackers_at(nearest, us) & (pawns_of(us) | knights_of(us) | bishops_of(us))))
        r += kHalfOpenBishopDefended;
      else
        r += kHalfOpen;
      r += rook_file_access<C>(rook, rook_bit, files_walked);
    } else {
      if (on_rel_rank<C>(rook, 6)) {
        r += kOpenSeventh;
      } else {
        const uint16_t seventh = rel_cell<C>(file, 6);
        const PieceSet enemy = attackers_and_xrays(seventh, them);
        const bool reaches = (attackers_of(seventh, us) & cell_piece_bit(rook)) &&
                             !(attackers_of(seventh, them) & (knights_of(them) | bishops_of(them))) &&
                             (enemy == 0 || count_bits(enemy) < count_bits(attackers_and_xrays(seventh, us)));
        r += (reaches ? kOpenReachesSeventh : kOpenFile) + (E.pawnless_file_count == 1 ? kOnlyPawnless : 0);
      }
    }
    // Half-open or open.
    if (leaper_row(king_cell(them)).file == file) r += kKingOnFile;
    const PieceSet enemy_queens = queens_of(them);
    const int enemy_queen = enemy_queens ? __builtin_ctz(enemy_queens) : -1;
    if (enemy_queens && leaper_row(cell_of_piece(them, enemy_queen)).file == file) {
      r += kQueenOnFile;
      if (enemy_pawns == 0) {
        for (PieceSet e = rooks_of(them); e; e &= static_cast<PieceSet>(e - 1)) {
          const uint16_t er = cell_of_piece(them, __builtin_ctz(e));
          if (cell_file(er) != file) continue;
          r -= kRookFacingRook;
          if (rel_rank_of<C>(cell_of_piece(them, enemy_queen)) > rel_rank_of<C>(er)) r -= kQueenAboveRook;
          break;
        }
      }
    }
  };
  // As each_of_set, the first two rooks' cells kept for the terms of two rooks.
  if (rooks) {
    const uint64_t set = rooks;
    rook_cells[0] = cell_of_piece(us, __builtin_ctzll(set));
    rook_count = 1;
    rook_terms(__builtin_ctzll(set));
    uint64_t rest = set & (set - 1);
    if (rest) {
      rook_cells[1] = cell_of_piece(us, __builtin_ctzll(rest));
      rook_count = 2;
      rook_terms(__builtin_ctzll(rest));
      for (rest &= rest - 1; rest; rest &= rest - 1) {
        ++rook_count;
        rook_terms(__builtin_ctzll(rest));
      }
    }
  }

  // 5. Two rooks.
  bool defend_each_other = false;
  if (rook_count == 2) {
    // The cells' words through the area's address, the cells full-width offsets.
    const uint8_t* const w0 = board_base() + unsigned{rook_cells[0]};
    const uint8_t* const w1 = board_base() + unsigned{rook_cells[1]};
    const auto covers = [](const uint8_t* from, const uint8_t* to) {
      return ((read_u16(from + attackers_word(us)) | read_u16(from + xray_word(us))) &
              read_u16(to + kCellPieceBit)) != 0;
    };
    defend_each_other = covers(w0, w1) && covers(w1, w0);
    if (defend_each_other) {
      r += kRooksDefend;
      if (leaper_row(rook_cells[0]).file == leaper_row(rook_cells[1]).file) r += kRooksSameFile;
    } else if (leaper_row(rook_cells[0]).file == leaper_row(rook_cells[1]).file ||
               same_rank(rook_cells[0], rook_cells[1]) ||
               !rooks_can_connect<C>(rook_cells[0], rook_cells[1])) {
      r -= kRooksApart;
    }
  }

  // 6. The seventh rank.
  if (rook_count >= 1) {
    const bool first = on_rel_rank<C>(rook_cells[0], 6);
    const bool second = rook_count >= 2 && on_rel_rank<C>(rook_cells[1], 6);
    if (first) {
      r += kSeventh;
      if (second && defend_each_other) {
        r += kSeventhDoubled + (helpers ? kSeventhDoubled : 0);
        if (rel_rank_of<C>(king_cell(them)) == 7) r += kSeventhKing + (helpers ? kSeventhKing : 0);
      }
    } else if (second) {
      r += kSeventh;
    }
  }
  return r;
}

// The mover's placement minus the side to move's.
template <class C, bool kFull>
[[gnu::always_inline]] inline int placement_term() {
  const EvalState& E = eval_state;
  const PieceSet m = E.surviving_pieces;
  constexpr int us = C::us, them = C::them;
  return placement<C, kFull>(static_cast<PieceSet>(queens_of(us) & m), static_cast<PieceSet>(rooks_of(us) & m),
                             static_cast<PieceSet>(bishops_of(us) & m), static_cast<PieceSet>(knights_of(us) & m),
                             0, &E.quiet_cells[us]) -
         placement<typename C::Other, kFull>(queens_of(them), rooks_of(them), bishops_of(them), knights_of(them), 1,
                                             &E.quiet_cells[them]);
}

}  // namespace

template <class C>
int trapped_pieces(PieceSet queens, PieceSet rooks, PieceSet bishops, PieceSet knights, int flag) {
  static constexpr uint64_t kNoQuietCells = 0;
  return placement_full() ? placement<C, true>(queens, rooks, bishops, knights, flag, &kNoQuietCells)
                          : placement<C, false>(queens, rooks, bishops, knights, flag, &kNoQuietCells);
}

template <class C>
int trapped_pieces_term() {
  return placement_full() ? placement_term<C, true>() : placement_term<C, false>();
}

#define INSTANTIATE_PLACEMENT(C)                                                          \
  template int trapped_pieces<C>(PieceSet, PieceSet, PieceSet, PieceSet, int);            \
  template int trapped_pieces_term<C>();                                                  \
  template int trapped_piece<C>(uint16_t, int);                                           \
  template int rook_open_file_access<C>(uint16_t);                                        \
  template bool rooks_can_connect<C>(uint16_t, uint16_t);
INSTANTIATE_PLACEMENT(WhiteSide)
INSTANTIATE_PLACEMENT(BlackSide)
