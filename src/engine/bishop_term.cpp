#include "engine/bishop_term.h"

#include <algorithm>
#include <array>
#include <bit>

#include "engine/centre_masks.h"
#include "engine/evaluation_state.h"

namespace {
constexpr int kPawnOnColour = by_set(14);
constexpr int kBlockedOnColour = by_set(43);
constexpr int kRookWings = by_set(12);
constexpr int kWings = by_set(25);

constexpr PieceSet kPairBits = 0x0C00;  // bishop numbers 10 and 11

int row_at(const BishopRow& row, int pawns) { return row[std::clamp(pawns, 0, 8)]; }

// square_colour of a cell, by cell / 16: one read for each pawn of the walks below and each bishop.
constexpr std::array<uint8_t, 256> kCellColours = [] {
  std::array<uint8_t, 256> colours{};
  for (int i = 0; i < 256; ++i) colours[i] = static_cast<uint8_t>(square_colour(static_cast<uint16_t>(i << 4)));
  return colours;
}();
int cell_colour(uint16_t cell) { return kCellColours[cell >> 4]; }

// Pawns on both wings (files a-c and f-h).
bool pawns_on_both_wings(int colour) {
  bool left = false, right = false;
  for (int f = 0; f < 3; ++f) left |= file_has_pawn(colour, f);
  for (int f = 5; f < 8; ++f) right |= file_has_pawn(colour, f);
  return left && right;
}

// What S's pawn on `p` adds against S's bishop on cells of `colour`.
template <class S>
int own_pawn_against_bishop(uint16_t p, int colour) {
  if (cell_colour(p) != colour) return kPawnOnColour;
  const uint16_t stop = cell_add(p, S::up);
  return (holds_pawn(stop, S::them) || pawn_attackers(stop, S::them)) ? -kBlockedOnColour : -kPawnOnColour;
}

// All pawns of S and of the enemy against S's bishop on `bishop`, own_pawn_against_bishop and
// its mirror for the enemy summed over the pawn squares: a pawn on the bishop's colour is
// blocked when the square in front (towards the other side) holds an enemy pawn or an enemy
// pawn captures on it.
template <class S>
int pawns_against_bishop(uint16_t bishop) {
  constexpr int us = S::us, them = S::them;
  const PawnReach& pawns = pawn_reach_both();
  const uint64_t own = pawns.squares.of[us], other = pawns.squares.of[them];
  constexpr uint64_t kLightSquares = 0x55AA55AA55AA55AAull;  // square_colour 1
  const uint64_t on = cell_colour(bishop) ? kLightSquares : ~kLightSquares;
  const uint64_t own_on = own & on, other_on = other & on;
  const uint64_t own_stops = us == kWhite ? own_on << 8 : own_on >> 8;
  const uint64_t other_stops = us == kWhite ? other_on >> 8 : other_on << 8;
  const uint64_t own_blocked =
      own_stops & (other | pawns.captures[them].left | pawns.captures[them].right);
  const uint64_t other_blocked = other_stops & (own | pawns.captures[us].left | pawns.captures[us].right);
  // Own: + off the colour, - blocked (kBlockedOnColour) or not (kPawnOnColour) on it; the
  // enemy's the other way round.
  const int own_count = std::popcount(own), own_on_count = std::popcount(own_on);
  const int other_count = std::popcount(other), other_on_count = std::popcount(other_on);
  return kPawnOnColour * ((own_count - 2 * own_on_count) - (other_count - 2 * other_on_count)) +
         (kPawnOnColour - kBlockedOnColour) * (std::popcount(own_blocked) - std::popcount(other_blocked));
}

// With all of S's pawns counted, pawns_against_bishop depends on the pawn structure alone (the
// pawns of both sides and their attacks) and on the bishop's square colour: the values are kept
// per pawn key, for each side and square colour. A pawnless position (key 0) is not kept.
struct BishopPawnValues {
  uint32_t key_low = 0;
  uint32_t key_high = 0;
  int16_t value[2][2] = {};  // by side, then square colour
  uint8_t known = 0;         // bit 2 * side + square colour
};
constexpr int kBishopPawnSlots = 1024;
BishopPawnValues bishop_pawn_values[kBishopPawnSlots];

// A value not yet kept in its slot (`bit`: its bit in `known`): worked out and kept. Out of
// line, so that a value found kept costs no saved registers.
template <class S>
[[gnu::noinline]] int keep_pawns_against_bishop(BishopPawnValues& slot, uint16_t bishop, int colour, unsigned bit) {
  const int v = pawns_against_bishop<S>(bishop);
  slot.value[S::us][colour] = static_cast<int16_t>(v);
  slot.known = static_cast<uint8_t>(slot.known | bit);
  return v;
}

template <class S>
int pawns_against_bishop_all(uint16_t bishop) {
  const BoardState& B = board_state();
  const uint32_t low = B.pawn_key[0], high = B.pawn_key[1];
  if ((low | high) == 0) return pawns_against_bishop<S>(bishop);
  const int colour = cell_colour(bishop);
  const unsigned bit = 1u << (2 * S::us + colour);
  BishopPawnValues& slot = bishop_pawn_values[low & (kBishopPawnSlots - 1)];
  if (slot.key_low != low || slot.key_high != high) {
    slot.key_low = low;
    slot.key_high = high;
    slot.known = 0;
  } else if (slot.known & bit) {
    return slot.value[S::us][colour];
  }
  return keep_pawns_against_bishop<S>(slot, bishop, colour, bit);
}

// pawns_against_bishop for S's pawns in `own_pawns`: the value for all of them, less what each
// pawn left out adds (the pawns' values add up).
template <class S>
int pawns_against_bishop_of(uint16_t bishop, PieceSet own_pawns) {
  int v = pawns_against_bishop_all<S>(bishop);
  const int colour = cell_colour(bishop);
  for (PieceSet s = static_cast<PieceSet>(pawns_of(S::us) & ~own_pawns); s; s &= static_cast<PieceSet>(s - 1))
    v -= own_pawn_against_bishop<S>(cell_of_piece(S::us, __builtin_ctz(s)), colour);
  return v;
}

// A lone bishop of S against knights: S's knights, queens and rooks as given.
template <class S>
int bishop_against_knights(PieceSet bishop, PieceSet knights, PieceSet queens, PieceSet rooks,
                           PieceSet pawns, int rook_wings) {
  const int np = count_bits(pawns_of(S::us));
  const uint16_t cell = cell_of_piece(S::us, __builtin_ctz(bishop));  // the one bishop
  const int b = pawns_against_bishop_of<S>(cell, pawns);
  if (knights) return b + row_at(kBishopMinorOnly, np);
  if (queens && rooks) return b + row_at(kBishopQueenAndRook, np);
  if (queens) return b - row_at(kBishopQueenNoRook, np);
  if (rooks) return b + row_at(kBishopRookNoQueen, np) + (pawns_on_both_wings(S::us) ? rook_wings : 0);
  return b + row_at(kBishopMinorOnly, np) + (pawns_on_both_wings(S::us) ? kWings : 0);
}
}  // namespace

template <class C>
int bad_bishop(PieceSet own_bishop, PieceSet enemy_bishop) {
  using O = typename C::Other;
  int v = 0;
  if (own_bishop) {
    const uint16_t cell = cell_of_piece(C::us, lowest_bit(own_bishop));
    const PieceSet lost_pawns = static_cast<PieceSet>(pawns_of(C::us) & eval_state.lost_set[0]);
    v += pawns_against_bishop_of<C>(cell, static_cast<PieceSet>(pawns_of(C::us) & ~lost_pawns));
  }
  if (enemy_bishop) v -= pawns_against_bishop_all<O>(cell_of_piece(C::them, lowest_bit(enemy_bishop)));
  if (own_bishop && enemy_bishop) v /= 2;
  return v;
}

namespace {
// bishop_term without a bishop pair on either side (wb: the mover's bishops not found lost, bb:
// the other side's). Out of line: the pair cases, the usual ones, then need no saved registers.
template <class C>
[[gnu::noinline]] int bishops_without_pair(PieceSet wb, PieceSet bb) {
  constexpr int us = C::us, them = C::them;
  EvalState& E = eval_state;
  const PieceSet m = E.surviving_pieces;
  const int nw = count_bits(wb), nb = count_bits(bb);
  if (nw == 1 && nb == 1) {
    const uint16_t w = cell_of_piece(us, __builtin_ctz(wb)), b = cell_of_piece(them, __builtin_ctz(bb));
    if (cell_colour(w) == cell_colour(b)) return bad_bishop<C>(wb, bb);
    if (knights_of(us) == 0 && knights_of(them) == 0) E.opposite_bishops = true;
    return 0;
  }
  if (nw == 1 && nb == 0 && knights_of(them))
    return bishop_against_knights<C>(wb, static_cast<PieceSet>(knights_of(us) & m),
                                     static_cast<PieceSet>(queens_of(us) & m),
                                     static_cast<PieceSet>(rooks_of(us) & m),
                                     static_cast<PieceSet>(pawns_of(us) & ~E.lost_set[0]), kRookWings);
  if (nb == 1 && nw == 0 && knights_of(us))
    return -bishop_against_knights<typename C::Other>(bb, knights_of(them), queens_of(them),
                                                      rooks_of(them), pawns_of(them), kWings);
  return 0;
}
}  // namespace

template <class C>
int bishop_term() {
  constexpr int us = C::us, them = C::them;
  eval_state.opposite_bishops = false;
  const PieceSet wb = static_cast<PieceSet>(bishops_of(us) & eval_state.surviving_pieces);
  const PieceSet bb = bishops_of(them);
  // Mostly both sides have the pair: that case told first, by one test.
  if ((wb & bb & kPairBits) == kPairBits) return 0;
  if ((wb & kPairBits) == kPairBits) return row_at(bb ? kPairAgainstOne : kPairAgainstNone, count_bits(pawns_of(us)));
  if ((bb & kPairBits) == kPairBits)
    return -row_at(wb ? kPairAgainstOne : kPairAgainstNone, count_bits(pawns_of(them)));
  return bishops_without_pair<C>(wb, bb);
}

template int bishop_term<WhiteSide>();
template int bishop_term<BlackSide>();
template int bad_bishop<WhiteSide>(PieceSet, PieceSet);
template int bad_bishop<BlackSide>(PieceSet, PieceSet);
