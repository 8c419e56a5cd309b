/*
 * Generates moves for a mate search on bitboards, with squares 0-63 counted from a1 and a file
 * step of 1. A table set built once at start-up holds step attacks, rays, between and line masks,
 * castling-right masks and hash keys; sliding attacks cut each ray at its first blocker. One
 * template yields either every legal move or only the moves that may give check. make updates the
 * bitboards, square kinds and hash key together. from_db_board converts the program's board and
 * rejects positions the generator cannot take.
 */
#include "games/mate_board.h"

#include <bit>

namespace mate_board {

namespace {

constexpr Bits bit(int square) { return Bits{1} << square; }
inline int lowest(Bits b) { return std::countr_zero(b); }
inline int highest(Bits b) { return 63 - std::countl_zero(b); }
// Clearing the lowest bit leaves a bit only when two or more were set.
inline bool several(Bits b) { return (b & (b - 1)) != 0; }

// Ray directions: the first four run toward higher squares.
constexpr int kDirFile[8] = {0, 1, 1, -1, 0, -1, -1, 1};
// Direction d + 4 is the opposite of d: north and south, east and west, and the two diagonal
// pairs. Directions 0, 1, 4 and 5 are the rook's and the rest the bishop's.
constexpr int kDirRank[8] = {1, 0, 1, 1, -1, 0, -1, -1};

constexpr int kSquareA1 = 0, kSquareB1 = 1, kSquareC1 = 2, kSquareD1 = 3, kSquareE1 = 4,
              kSquareF1 = 5, kSquareG1 = 6, kSquareH1 = 7;
constexpr int kRankStep = 8, kBlackRow = 56;
constexpr Bits kRank1 = 0xFFull, kRank8 = kRank1 << 56;
constexpr Bits kRank3 = kRank1 << 16, kRank6 = kRank1 << 40;

struct Tables {
  Bits ray[8][64];
  Bits knight[64];
  Bits king[64];
  Bits pawn[2][64];  // squares a pawn of the side on the square attacks
  Bits between[64][64];
  Bits line[64][64];  // the whole line through two squares on a rank, file or diagonal
  uint8_t rights_kept[64];
  uint64_t piece_key[2][kKinds][64];
  uint64_t side_key;
  uint64_t castling_key[16];
  // One key per square plus one for kNoSquare, which is set to 0, so a position without an
  // en-passant square adds nothing to the key.
  uint64_t ep_key[65];
};

uint64_t next_random(uint64_t* state) {
  uint64_t x = (*state += 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

Bits step_bits(int square, const int (*steps)[2], int n) {
  Bits out = 0;
  const int f = square % 8, r = square / 8;
  for (int i = 0; i < n; ++i) {
    const int nf = f + steps[i][0], nr = r + steps[i][1];
    // Steps that leave the board are dropped, so nothing wraps across an edge; e.g. the knight
    // step (1, 2) from h1 would reach file 8.
    if (nf >= 0 && nf < 8 && nr >= 0 && nr < 8) out |= bit(nr * 8 + nf);
  }
  return out;
}

Tables build_tables() {
  Tables t{};
  static constexpr int kKnight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2},
                                        {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  static constexpr int kKing[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1},
                                      {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  static constexpr int kWhitePawn[2][2] = {{-1, 1}, {1, 1}};
  static constexpr int kBlackPawn[2][2] = {{-1, -1}, {1, -1}};
  for (int s = 0; s < 64; ++s) {
    t.knight[s] = step_bits(s, kKnight, 8);
    t.king[s] = step_bits(s, kKing, 8);
    t.pawn[kWhite][s] = step_bits(s, kWhitePawn, 2);
    t.pawn[kBlack][s] = step_bits(s, kBlackPawn, 2);
    for (int d = 0; d < 8; ++d) {
      Bits between = 0;
      for (int f = s % 8 + kDirFile[d], r = s / 8 + kDirRank[d]; f >= 0 && f < 8 && r >= 0 && r < 8;
           f += kDirFile[d], r += kDirRank[d]) {
        const int to = r * 8 + f;
        t.ray[d][s] |= bit(to);
        // Filled as the walk goes outward: going from a1 along the diagonal, b2 gets nothing
        // between and c3 gets b2.
        t.between[s][to] = between;
        between |= bit(to);
      }
    }
  }
  for (int s = 0; s < 64; ++s) {
    for (int d = 0; d < 8; ++d) {
      // The ray, its opposite and s together form the whole line, stored for every square on the
      // ray; a pinned man may only move within it.
      const Bits whole = t.ray[d][s] | t.ray[(d + 4) % 8][s] | bit(s);
      for (Bits b = t.ray[d][s]; b; b &= b - 1) t.line[s][lowest(b)] = whole;
    }
  }
  for (int s = 0; s < 64; ++s) t.rights_kept[s] = 0x0F;
  // A move from or to e1 loses both white rights, and a move from or to a1 or h1 loses one, so a
  // rook taken at home also costs its side that right.
  t.rights_kept[kSquareE1] = static_cast<uint8_t>(~(kCastleWhiteKing | kCastleWhiteQueen) & 0x0F);
  t.rights_kept[kSquareA1] = static_cast<uint8_t>(~kCastleWhiteQueen & 0x0F);
  t.rights_kept[kSquareH1] = static_cast<uint8_t>(~kCastleWhiteKing & 0x0F);
  t.rights_kept[kBlackRow + kSquareE1] =
      static_cast<uint8_t>(~(kCastleBlackKing | kCastleBlackQueen) & 0x0F);
  t.rights_kept[kBlackRow + kSquareA1] = static_cast<uint8_t>(~kCastleBlackQueen & 0x0F);
  t.rights_kept[kBlackRow + kSquareH1] = static_cast<uint8_t>(~kCastleBlackKing & 0x0F);
  // A fixed seed: keys are the same in every run.
  uint64_t state = 0x6D617465ull;
  for (auto& side : t.piece_key)
    for (auto& kind : side)
      for (uint64_t& k : kind) k = next_random(&state);
  t.side_key = next_random(&state);
  for (uint64_t& k : t.castling_key) k = next_random(&state);
  for (int s = 0; s < 64; ++s) t.ep_key[s] = next_random(&state);
  t.ep_key[kNoSquare] = 0;
  return t;
}

const Tables kT = build_tables();

inline Bits ray_attacks(int dir, int square, Bits occupied) {
  Bits ray = kT.ray[dir][square];
  const Bits blockers = ray & occupied;
  // XOR with the ray beyond the nearest blocker keeps that blocker as a possible capture and drops
  // what lies behind it; toward higher squares the nearest blocker is the lowest bit. E.g. a rook
  // on a1 with a man on a4 sees a2, a3 and a4.
  if (blockers) ray ^= kT.ray[dir][dir < 4 ? lowest(blockers) : highest(blockers)];
  return ray;
}
inline Bits rook_attacks(int square, Bits occupied) {
  return ray_attacks(0, square, occupied) | ray_attacks(1, square, occupied) |
         ray_attacks(4, square, occupied) | ray_attacks(5, square, occupied);
}
inline Bits bishop_attacks(int square, Bits occupied) {
  return ray_attacks(2, square, occupied) | ray_attacks(3, square, occupied) |
         ray_attacks(6, square, occupied) | ray_attacks(7, square, occupied);
}
// Unblocked rays, used to find sliders that might pin or uncover a check.
inline Bits rook_rays(int square) {
  return kT.ray[0][square] | kT.ray[1][square] | kT.ray[4][square] | kT.ray[5][square];
}
inline Bits bishop_rays(int square) {
  return kT.ray[2][square] | kT.ray[3][square] | kT.ray[6][square] | kT.ray[7][square];
}

// The men of `by` that attack `square` with the given occupancy.
inline Bits attackers(const MateBoard& b, int square, int by, Bits occupied) {
  const Bits* p = b.pieces[by];
  // A pawn of `by` attacks the square exactly where a pawn of the other side on that square would
  // attack. The occupancy is a parameter so callers can take the king out of it.
  return (kT.knight[square] & p[kKnight]) | (kT.king[square] & p[kKing]) |
         (kT.pawn[by ^ 1][square] & p[kPawn]) |
         (bishop_attacks(square, occupied) & (p[kBishop] | p[kQueen])) |
         (rook_attacks(square, occupied) & (p[kRook] | p[kQueen]));
}

// The men of either side standing alone between `square` and a slider of `by` aiming at it.
inline Bits lone_blockers(const MateBoard& b, int square, int by) {
  const Bits* p = b.pieces[by];
  Bits snipers = (rook_rays(square) & (p[kRook] | p[kQueen])) |
                 (bishop_rays(square) & (p[kBishop] | p[kQueen]));
  Bits out = 0;
  for (; snipers; snipers &= snipers - 1) {
    const Bits between = kT.between[square][lowest(snipers)] & b.occupied;
    if (between && !several(between)) out |= between;
  }
  return out;
}

bool king_attacked(const MateBoard& b, int side) {
  return attackers(b, b.king[side], side ^ 1, b.occupied) != 0;
}

// Adds the moves from `from` to each square of `targets`, as promotions on the last rank.
inline MateMove* add_pawn_moves(MateMove* out, int from, Bits targets) {
  for (; targets; targets &= targets - 1) {
    const int to = lowest(targets);
    // Either last rank counts, so one test serves both sides. A promotion gives one move for each
    // kind from kKnight to kQueen, numbered from kPromoteKnight in the same order.
    if ((bit(to) & (kRank1 | kRank8)) == 0) {
      *out++ = make_mate_move(from, to, kPlain);
    } else {
      for (int k = kKnight; k <= kQueen; ++k)
        *out++ = make_mate_move(from, to, kPromoteKnight + k - kKnight);
    }
  }
  return out;
}

inline MateMove* add_moves(MateMove* out, int from, Bits targets) {
  for (; targets; targets &= targets - 1) *out++ = make_mate_move(from, lowest(targets), kPlain);
  return out;
}

// Castling: the right, king and rook at home, the squares between empty, the king's start, the
// square it crosses and its destination not attacked (the side is known not to be in check).
MateMove* add_castlings(const MateBoard& b, MateMove* out) {
  const int us = b.side;
  const int row = us == kWhite ? 0 : kBlackRow;
  const uint8_t king_right = us == kWhite ? kCastleWhiteKing : kCastleBlackKing;
  const uint8_t queen_right = us == kWhite ? kCastleWhiteQueen : kCastleBlackQueen;
  // The king must still stand on e1 or e8, whatever the rights say. b1 or b8 must be empty but may
  // be attacked.
  if (b.king[us] != row + kSquareE1) return out;
  const Bits rooks = b.pieces[us][kRook];
  auto safe = [&](int square) { return attackers(b, square, us ^ 1, b.occupied) == 0; };
  if ((b.castling & king_right) && (rooks & bit(row + kSquareH1)) &&
      !(b.occupied & (bit(row + kSquareF1) | bit(row + kSquareG1))) && safe(row + kSquareF1) &&
      safe(row + kSquareG1))
    *out++ = make_mate_move(row + kSquareE1, row + kSquareG1, kCastling);
  if ((b.castling & queen_right) && (rooks & bit(row + kSquareA1)) &&
      !(b.occupied & (bit(row + kSquareB1) | bit(row + kSquareC1) | bit(row + kSquareD1))) &&
      safe(row + kSquareD1) && safe(row + kSquareC1))
    *out++ = make_mate_move(row + kSquareE1, row + kSquareC1, kCastling);
  return out;
}

inline void put(MateBoard& b, int side, int kind, int square) {
  b.pieces[side][kind] |= bit(square);
  b.side_bits[side] |= bit(square);
  b.occupied |= bit(square);
  b.square_kind[square] = static_cast<uint8_t>(kind + 1);
  b.key ^= kT.piece_key[side][kind][square];
}

inline void lift(MateBoard& b, int side, int kind, int square) {
  b.pieces[side][kind] &= ~bit(square);
  b.side_bits[side] &= ~bit(square);
  b.occupied &= ~bit(square);
  b.square_kind[square] = 0;
  b.key ^= kT.piece_key[side][kind][square];
}

// The legal moves; with kChecksOnly only those that may give check (as may_check): a man that
// may uncover a check moves anywhere, the others only to the squares from which they would
// check; castling, en passant and promotions are always kept.
template <bool kChecksOnly>
int generate(const MateBoard& b, MateMove* out) {
  MateMove* const start = out;
  const int us = b.side, them = b.side ^ 1;
  const Bits own = b.side_bits[us], enemy = b.side_bits[them], occupied = b.occupied;
  const Bits* pieces = b.pieces[us];
  const int k = b.king[us];
  Bits only_to[kKinds];
  Bits discoverers = 0;
  // For checks only, only_to holds for each kind the squares that would check the enemy king, and
  // discoverers holds the men whose move may uncover a check on it.
  if constexpr (kChecksOnly) {
    b.check_squares(only_to);
    discoverers = b.discoverers();
  } else {
    for (Bits& to : only_to) to = ~Bits{0};
  }
  // Where a man on `from` may go for the kind of moves wanted.
  auto wanted = [&](int kind, int from) {
    // A man that may uncover a check may go anywhere, since just leaving its square can give
    // check.
    if constexpr (kChecksOnly) return discoverers & bit(from) ? ~Bits{0} : only_to[kind];
    return ~Bits{0};
  };
  const Bits checkers = attackers(b, k, them, occupied);
  // The king leaves the occupancy so a checking slider's ray runs through its square: with a rook
  // on e8 checking a king on e4, e3 would otherwise look safe.
  const Bits without_king = occupied ^ bit(k);
  for (Bits to = kT.king[k] & ~own & wanted(kKing, k); to; to &= to - 1) {
    const int square = lowest(to);
    if (!attackers(b, square, them, without_king)) *out++ = make_mate_move(k, square, kPlain);
  }
  // In double check only a king move helps.
  if (several(checkers)) return static_cast<int>(out - start);
  Bits target = ~own;
  if (checkers) {
    // In single check the other men must capture the checker or step between it and the king; the
    // between set is empty for a knight, a pawn or an adjacent checker. Castling is never tried
    // while in check.
    target = checkers | kT.between[k][lowest(checkers)];
  } else if (b.castling) {
    out = add_castlings(b, out);
  }
  const Bits pinned = lone_blockers(b, k, them) & own;
  // A pinned man stays on the line through its king and itself, which includes taking the pinner.
  auto allowed = [&](int from) { return pinned & bit(from) ? kT.line[k][from] : ~Bits{0}; };
  for (Bits from = pieces[kKnight] & ~pinned; from; from &= from - 1) {
    const int s = lowest(from);
    out = add_moves(out, s, kT.knight[s] & target & wanted(kKnight, s));
  }
  for (Bits from = pieces[kBishop] | pieces[kQueen]; from; from &= from - 1) {
    const int s = lowest(from);
    // Queens pass through both loops; the kind read from the square picks the queen's check
    // squares rather than the bishop's or rook's.
    const int kind = b.square_kind[s] - 1;
    out = add_moves(out, s, bishop_attacks(s, occupied) & target & allowed(s) & wanted(kind, s));
  }
  for (Bits from = pieces[kRook] | pieces[kQueen]; from; from &= from - 1) {
    const int s = lowest(from);
    const int kind = b.square_kind[s] - 1;
    out = add_moves(out, s, rook_attacks(s, occupied) & target & allowed(s) & wanted(kind, s));
  }
  const int up = us == kWhite ? kRankStep : -kRankStep;
  // A pawn whose single step lands on this rank came from its start row, so it may step again.
  const Bits third = us == kWhite ? kRank3 : kRank6;
  for (Bits from = pieces[kPawn]; from; from &= from - 1) {
    const int s = lowest(from);
    const Bits keep = target & allowed(s) & (wanted(kPawn, s) | kRank1 | kRank8);
    const int ahead = s + up;
    // ahead is always on the board: from_db_board rejects pawns on the first and last ranks, and
    // promotions replace pawns that reach them.
    if (!(occupied & bit(ahead))) {
      out = add_pawn_moves(out, s, bit(ahead) & keep);
      const int two = ahead + up;
      if ((bit(ahead) & third) && !(occupied & bit(two)) && (bit(two) & keep))
        *out++ = make_mate_move(s, two, kDoubleStep);
    }
    out = add_pawn_moves(out, s, kT.pawn[us][s] & enemy & keep);
    // The capture is not limited by target, allowed or wanted; the test after making it decides.
    if (b.ep != kNoSquare && (kT.pawn[us][s] & bit(b.ep))) {
      // Rare and full of traps (the taken pawn may be the checker, or uncover the king along a
      // rank): made and tested.
      const MateMove m = make_mate_move(s, b.ep, kEnPassant);
      MateBoard after = b;
      after.make(m);
      if (!king_attacked(after, us)) *out++ = m;
    }
  }
  return static_cast<int>(out - start);
}

}  // namespace

bool MateBoard::in_check() const { return king_attacked(*this, side); }

int MateBoard::legal_moves(MateMove* out) const { return generate<false>(*this, out); }

int MateBoard::checking_candidates(MateMove* out) const { return generate<true>(*this, out); }

bool MateBoard::has_legal_move() const {
  // A king step first: it is the common escape, and found without generating the rest.
  const int us = side, them = side ^ 1;
  const int k = king[us];
  const Bits without_king = occupied ^ bit(k);
  for (Bits to = kT.king[k] & ~side_bits[us]; to; to &= to - 1)
    if (!attackers(*this, lowest(to), them, without_king)) return true;
  MateMove moves[kMaxMateMoves];
  return legal_moves(moves) > 0;
}

void MateBoard::make(MateMove m) {
  const int us = side, them = side ^ 1;
  const int from = mate_move_from(m), to = mate_move_to(m), kind = mate_move_kind(m);
  // Expects a legal move of this position: nothing here checks it, and the mover's kind is read
  // from its square.
  const int mover = square_kind[from] - 1;
  // The old castling, en-passant and side keys come out before the change, and the new castling
  // and en-passant keys go in at the end; put and lift handle the men's keys.
  key ^= kT.castling_key[castling] ^ kT.ep_key[ep] ^ kT.side_key;
  // A capture is lifted first; for en passant the destination is empty, and the taken pawn is
  // removed below.
  if (square_kind[to]) lift(*this, them, square_kind[to] - 1, to);
  lift(*this, us, mover, from);
  ep = kNoSquare;
  if (kind >= kPromoteKnight) {
    put(*this, us, kKnight + kind - kPromoteKnight, to);
  } else {
    put(*this, us, mover, to);
    if (kind == kDoubleStep) {
      // The square passed over: e2 (12) to e4 (28) gives 20, which is e3.
      ep = static_cast<uint8_t>((from + to) / 2);
    } else if (kind == kEnPassant) {
      // The taken pawn stands one rank behind the destination, as seen from the mover.
      lift(*this, them, kPawn, us == kWhite ? to - kRankStep : to + kRankStep);
    } else if (kind == kCastling) {
      const int row = us == kWhite ? 0 : kBlackRow;
      const bool king_side = to == row + kSquareG1;
      lift(*this, us, kRook, row + (king_side ? kSquareH1 : kSquareA1));
      put(*this, us, kRook, row + (king_side ? kSquareF1 : kSquareD1));
    }
  }
  if (mover == kKing) king[us] = static_cast<uint8_t>(to);
  // Both ends of the move count; e.g. a white capture on h8 removes the black king-side right.
  castling &= kT.rights_kept[from] & kT.rights_kept[to];
  side = static_cast<uint8_t>(them);
  key ^= kT.castling_key[castling] ^ kT.ep_key[ep];
}

Bits MateBoard::discoverers() const {
  return lone_blockers(*this, king[side ^ 1], side) & side_bits[side];
}

void MateBoard::check_squares(Bits out[kKinds]) const {
  // The squares from which each kind would check the enemy king under the current occupancy; a
  // king never gives check.
  const int k = king[side ^ 1];
  out[kPawn] = kT.pawn[side ^ 1][k];
  out[kKnight] = kT.knight[k];
  out[kBishop] = bishop_attacks(k, occupied);
  out[kRook] = rook_attacks(k, occupied);
  out[kQueen] = out[kBishop] | out[kRook];
  out[kKing] = 0;
}

bool MateBoard::may_check(MateMove m, Bits discoverers, const Bits check_squares[kKinds]) const {
  const int from = mate_move_from(m);
  if (mate_move_kind(m) > kDoubleStep) return true;  // en passant, castling, promotions
  if (discoverers & bit(from)) return true;
  return (check_squares[square_kind[from] - 1] & bit(mate_move_to(m))) != 0;
}

uint64_t compute_key(const MateBoard& b) {
  // Recomputes the key from scratch with the same tables; it must equal the key that make builds
  // step by step.
  uint64_t key = b.side == kBlack ? kT.side_key : 0;
  for (int side = 0; side < 2; ++side)
    for (int kind = 0; kind < kKinds; ++kind)
      for (Bits p = b.pieces[side][kind]; p; p &= p - 1) key ^= kT.piece_key[side][kind][lowest(p)];
  return key ^ kT.castling_key[b.castling] ^ kT.ep_key[b.ep];
}

namespace {

int kind_of_word(int16_t word) {
  if (word & kPcPawn) return kPawn;
  if (word & kPcKnight) return kKnight;
  if (word & kPcKing) return kKing;
  if ((word & kPcStraight) && (word & kPcDiagonal)) return kQueen;
  if (word & kPcStraight) return kRook;
  return kBishop;
}

}  // namespace

bool from_db_board(const DbBoard& db, MateBoard* out) {
  MateBoard b{};
  b.ep = kNoSquare;
  for (int square = 0; square < 64; ++square) {
    // The board keeps 16-cell rows starting at cell 128: e2 (12) reads cell 128 + 16 + 4 = 148.
    // Zero and negative words are skipped.
    const int16_t word = db.cells[128 + 16 * (square / 8) + square % 8];
    if (word <= 0) continue;
    const int side = (word & kPcBlack) ? kBlack : kWhite;
    const int kind = kind_of_word(word);
    put(b, side, kind, square);
    if (kind == kKing) b.king[side] = static_cast<uint8_t>(square);
  }
  for (int side = 0; side < 2; ++side)
    if (std::popcount(b.pieces[side][kKing]) != 1) return false;
  // Pawns on the first or last rank would let generate step off the board.
  if ((b.pieces[kWhite][kPawn] | b.pieces[kBlack][kPawn]) & (kRank1 | kRank8)) return false;
  b.side = db.black_to_move ? kBlack : kWhite;
  b.castling = db.castling & 0x0F;
  if (db.ep_file) {
    // The pawn that just made a double step stands beside the capturing pawns' row.
    const int file = db.ep_file / 2 - 1;
    // ep_file 2 gives file 0 and 16 gives file 7; any value that lands off the files is rejected.
    if (file < 0 || file > 7) return false;
    // With white to move, the black pawn stands on the fifth rank and the target one rank above
    // it: file d gives d5 (35) and d6 (43).
    const int pawn = (b.side == kWhite ? 4 : 3) * 8 + file;
    const int target = pawn + (b.side == kWhite ? kRankStep : -kRankStep);
    if (!(b.pieces[b.side ^ 1][kPawn] & bit(pawn)) || (b.occupied & bit(target))) return false;
    b.ep = static_cast<uint8_t>(target);
  }
  if (king_attacked(b, b.side ^ 1)) return false;
  b.key = compute_key(b);
  *out = b;
  return true;
}

bool same_as_db_move(MateMove m, Move db_move) {
  // Cells minus 128 give 16-wide indexes, which are turned into 0-63: 148 - 128 = 20 gives 1 * 8 +
  // 4 = 12.
  const int from = db_cell(move_from_cell(db_move)) - 128;
  const int to = db_cell(move_to(db_move)) - 128;
  if ((from >> 4) * 8 + (from & 7) != mate_move_from(m)) return false;
  if ((to >> 4) * 8 + (to & 7) != mate_move_to(m)) return false;
  const bool promotion = (db_move & kMovePromotion) != 0;
  // A database move that is not a promotion matches any kind below the promotions, such as a
  // double step or castling.
  if (!promotion) return mate_move_kind(m) < kPromoteKnight;
  return mate_move_kind(m) == kPromoteKnight + static_cast<int>(db_move & 3);
}

}  // namespace mate_board
