#include "engine/castling_term.h"

#include "engine/evaluation_state.h"
#include "engine/personality_terms.h"

namespace {
constexpr int kCastleBlocked = by_set(36);
constexpr int kCastleBlockedNoQueen = by_set(18);
constexpr int kNoShortCastle = by_set(120);
constexpr int kNoShortCastleNoQueen = by_set(60);
constexpr int kBackRankOpen = by_set(388);
constexpr int kBackRankDefended = by_set(291);
constexpr int kMovedOpening = by_set(136);
constexpr int kMovedEarly = by_set(120);
constexpr int kMovedMiddle = by_set(43);
constexpr int kCoverMissing = by_set(118);
constexpr int kMinorOnF3 = by_set(216);
constexpr int kNoPawnF2 = by_set(151);
constexpr int kQueenH3Supported = by_set(72);
constexpr int kQueenH3Stopped = by_set(144);
constexpr int kQueenH3 = by_set(144);
constexpr int kRookOnH3 = by_set(86);
constexpr int kRookOnH3Bare = by_set(43);
constexpr int kHole = by_set(239);
constexpr int kNoCoverPawns = by_set(151);
constexpr int kOpenKingFile = by_set(64);

bool own_pawn(int colour, uint16_t cell) { return holds_pawn(cell, colour); }
// (Asked of board cells only: their words never have the border code.)
bool unmoved_piece(uint16_t cell) {
  // The moved flag lies in the word's high byte: that byte is tested alone, first.
  static_assert((kPcMoved & 0xFF) == 0);
  const uint8_t* const word = board_base() + unsigned{cell} + kCellPiece;
  return !(word[1] & (kPcMoved >> 8)) && read_u16(word) != 0;
}
}  // namespace

int wing_castle_value(int index) { return wing_castle_values[index & 3]; }

template <class C>
int castle_cover_kingside() {
  constexpr int us = C::us, them = C::them;
  const uint16_t g2 = rel_cell<C>(6, 1), f2 = rel_cell<C>(5, 1), f3 = rel_cell<C>(5, 2);
  const uint16_t h3 = rel_cell<C>(7, 2), g4 = rel_cell<C>(6, 3), g3 = rel_cell<C>(6, 2);
  int r = 0;
  const int g2_kind = holds_colour(g2, us) ? occupant_kind(g2) : -1;
  if (g2_kind != kPawn && g2_kind != kBishop) {
    r = -kCoverMissing;
    if (own_pawn(us, f2)) {
      if ((holds_kind(f3, them, kKnight) || holds_kind(f3, them, kBishop)) &&
          (attackers_of(f3, us) == 0 || attackers_of(f3, them) != 0))
        r -= kMinorOnF3;
    } else {
      r -= kNoPawnF2;
    }
    if (holds_kind(h3, them, kQueen) && attackers_of(h3, us) == 0) {
      if (holds_pawn(g4, them))
        r += holds_pawn(f3, them) ? -kQueenH3Supported : kQueenH3Stopped;
      else
        r -= kQueenH3;
      if (own_pawn(us, f2)) r -= kQueenH3;
    }
    if ((cell_empty(h3) || holds_colour(h3, us)) && (attackers_of(h3, them) & rooks_of(them)))
      r -= (own_pawn(us, g2) || own_pawn(us, f2)) ? kRookOnH3 : kRookOnH3Bare;
    // The bishop of g2's square colour, the side's and the enemy's.
    const int number = 10 + square_colour(g2);
    if (kind_of_piece(us, number) != kBishop && kind_of_piece(them, number) == kBishop) r -= kHole;
    if (!own_pawn(us, g3)) r -= kHole;
    if (!own_pawn(us, f2) && !own_pawn(us, g2) && !own_pawn(us, f3)) r -= kHole;
  } else if (!own_pawn(us, g2) && !own_pawn(us, f2)) {
    r = -kNoCoverPawns;
  }
  if (r != 0) {
    const bool d3e4 = own_pawn(us, rel_cell<C>(3, 2)) && own_pawn(us, rel_cell<C>(4, 3));
    const bool d4e5 = own_pawn(us, rel_cell<C>(3, 3)) && own_pawn(us, rel_cell<C>(4, 4));
    if (d3e4 || d4e5)
      r = asr(r, 2);
    else if (own_pawn(us, rel_cell<C>(4, 3)))
      r = asr(r, 1);
  }
  return r;
}

template <class C>
int castle_cover_queenside() {
  constexpr int us = C::us;
  const bool b2 = own_pawn(us, rel_cell<C>(1, 1)), b3 = own_pawn(us, rel_cell<C>(1, 2));
  const bool c2 = own_pawn(us, rel_cell<C>(2, 1)), c3 = own_pawn(us, rel_cell<C>(2, 2));
  int r = 0;
  if (!c2 && !c3) r -= kHole;
  if (!b2 && !b3) {
    r -= kHole;
    if (!c2 && !c3) r -= kHole;
  }
  return r;
}

namespace {
// A castling value scaled by the enemy's minor pieces, rooks and queens: a quarter off for each
// fewer than five.
constexpr int scaled_by_count(int r, int n) {
  for (int i = n; i < 5; ++i) r -= asr(r, 2);
  return r;
}
int scaled_by_pieces(int r, int them) {
  return r != 0 ? scaled_by_count(r, count_bits(minors_and_sliders_of(them))) : 0;
}

// castling_side's value of a castled king, scaled. Out of line: most kings that have not moved
// without castling are still at home, and their path then needs no saved registers (nor, the
// call being the last step, a frame).
template <class C>
[[gnu::noinline]] int castled_king_value(uint16_t king, bool q) {
  constexpr int us = C::us, them = C::them;
  const uint8_t phase = board_state().phase_flags;
  const bool queenside = cell_file(king) <= 3;
  int v = wing_castle_value(2 * us + (queenside ? 1 : 0));
  if (!q) v /= 2;
  if (!(phase & 0x08) && q) {
    const uint16_t f2 = rel_cell<C>(5, 1), g2 = rel_cell<C>(6, 1);
    const uint16_t a2 = rel_cell<C>(0, 1), b2 = rel_cell<C>(1, 1);
    if ((attackers_of(f2, us) & kKingBit) || attackers_of(g2, us) != 0)
      v += castle_cover_kingside<C>();
    else if ((attackers_of(a2, us) & kKingBit) || attackers_of(b2, us) != 0)
      v += castle_cover_queenside<C>();
  }
  if ((phase & 0x01) && rel_rank_of<C>(king) == 0 && (rooks_of(them) | queens_of(them))) {
    bool shut = true;
    for (int df = -0x10; df <= 0x10; df += 0x10) {
      const uint16_t t = cell_add(king, C::up + df);
      if (!on_board(t)) continue;
      if (attackers_of(t, them) == 0 && !holds_pawn(t, us)) shut = false;
    }
    if (shut) {
      if ((attackers_of(king, us) & rooks_of(us)) == 0) {
        v -= kBackRankOpen;
      } else {
        bool rank_attacked = false;
        const PieceSet heavy = static_cast<PieceSet>(rooks_of(them) | queens_of(them));
        for (int f = 0; f < cell_file(king); ++f)
          if (attackers_of(rel_cell<C>(f, 0), them) & heavy) rank_attacked = true;
        if (eval_state.pawnless_file_count != 0 || rank_attacked) v -= kBackRankDefended;
      }
    }
  }
  return scaled_by_pieces(v, them);
}

// castling_side for a king at home or castled (`flags`: the moved and castled flags of its word,
// shifted down 8). Kept out of line: the common case, a king that moved without castling, then
// needs no saved registers.
template <class C>
[[gnu::noinline]] int castling_side_unmoved(uint16_t king, unsigned flags) {
  constexpr int them = C::them;
  const bool q = queens_of(them) != 0;
  if (flags & (kPcMoved >> 8)) return castled_king_value<C>(king, q);
  int r;
  const uint16_t f1 = rel_cell<C>(5, 0), g1 = rel_cell<C>(6, 0), h1 = rel_cell<C>(7, 0);
  const uint16_t d1 = rel_cell<C>(3, 0), c1 = rel_cell<C>(2, 0), b1 = rel_cell<C>(1, 0);
  const uint16_t a1 = rel_cell<C>(0, 0);
  if (unmoved_piece(h1) && attackers_of(f1, them) == 0 && attackers_of(g1, them) == 0) {
    r = (cell_empty(f1) && cell_empty(g1)) ? 0 : -(q ? kCastleBlocked : kCastleBlockedNoQueen);
  } else {
    r = -(q ? kNoShortCastle : kNoShortCastleNoQueen);
    if (unmoved_piece(a1) && attackers_of(d1, them) == 0 && attackers_of(c1, them) == 0 &&
        cell_empty(d1) && cell_empty(c1) && cell_empty(b1))
      r += q ? kCastleBlocked : kCastleBlockedNoQueen;
  }
  return scaled_by_pieces(r, them);
}
}  // namespace

namespace {
// The value of a king that moved without castling, scaled: by the phase flags (bits 0-2),
// whether the enemy has a queen, and the number of the enemy's minor pieces, rooks and queens
// (at most 16; the rows are 32 long, a power of two).
struct MovedKingValues {
  int16_t value[8][2][32];
};
constexpr MovedKingValues make_moved_king_values() {
  MovedKingValues t{};
  for (int phase = 0; phase < 8; ++phase)
    for (int queen = 0; queen < 2; ++queen)
      for (int n = 0; n < 32; ++n) {
        int r = !(phase & 0x01) ? -kMovedOpening : !(phase & 0x02) ? -kMovedEarly : !(phase & 0x04) ? -kMovedMiddle : 0;
        if (!queen) r /= 2;
        t.value[phase][queen][n] = static_cast<int16_t>(scaled_by_count(r, n));
      }
  return t;
}
constexpr MovedKingValues kMovedKing = make_moved_king_values();
static_assert(kMovedKing.value[0][1][5] == -kMovedOpening && kMovedKing.value[1][0][5] == -kMovedEarly / 2);
static_assert(kMovedKing.value[3][1][4] == -kMovedMiddle - asr(-kMovedMiddle, 2) && kMovedKing.value[7][1][0] == 0);
}  // namespace

template <class C>
int castling_side() {
  constexpr int us = C::us, them = C::them;
  const uint16_t king = king_cell(us);
  if (king == 0) return 0;
  // The king's moved and castled flags, from the high byte of its word, which holds both.
  static_assert(((kPcMoved | kPcCastled) & 0xFF) == 0);
  const unsigned flags = board_base()[unsigned{king} + kCellPiece + 1] & ((kPcMoved | kPcCastled) >> 8);
  if (flags == kPcMoved >> 8) {
    const int n = count_bits(minors_and_sliders_of(them));
    return kMovedKing.value[board_state().phase_flags & 7][queens_of(them) != 0][n];
  }
  return castling_side_unmoved<C>(king, flags);
}

template <class C>
int castling_balance() {
  constexpr int us = C::us, them = C::them;
  int r = castling_side<C>() - castling_side<typename C::Other>();
  if (!(board_state().phase_flags & 0x08)) {
    // A king's cell is on the board: its file needs no range test.
    const uint16_t own_king = king_cell(us), enemy_king = king_cell(them);
    if (own_king) {
      const int f = cell_file(own_king);
      if (pawn_file_byte(them, f) == 0 && rooks_of(them) && queens_of(them)) {
        r -= kOpenKingFile;
        if (__builtin_expect(pawn_file_byte(us, f) == 0, 0)) r -= kOpenKingFile;  // a branch, not a select
      }
    }
    if (enemy_king) {
      const int f = cell_file(enemy_king);
      if (pawn_file_byte(us, f) == 0 && rooks_of(us) && queens_of(us)) {
        r += kOpenKingFile;
        if (__builtin_expect(pawn_file_byte(them, f) == 0, 0)) r += kOpenKingFile;
      }
    }
  }
  return r;
}

#define INSTANTIATE_CASTLING(C)                 \
  template int castling_balance<C>();           \
  template int castling_side<C>();              \
  template int castle_cover_kingside<C>();      \
  template int castle_cover_queenside<C>();
INSTANTIATE_CASTLING(WhiteSide)
INSTANTIATE_CASTLING(BlackSide)
