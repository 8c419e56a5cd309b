// The mate prover's own board: the rules board's position in bitboards, with legal move
// generation (pins and check evasions worked out, no make-and-test), copy-make and an
// incremental position key. Its legal moves are exactly the rules board's legal moves (castling
// with the right, en passant, the four promotions); it holds positions a game can reach (see
// from_db_board), the rules board keeps the rest.
#pragma once

#include <cstdint>

#include "games/db_board.h"

namespace mate_board {

using Bits = uint64_t;

// Squares 0-63: rank x 8 + file, a1 = 0.
enum Kind : uint8_t { kPawn, kKnight, kBishop, kRook, kQueen, kKing, kKinds };
constexpr int kWhite = 0, kBlack = 1;
constexpr uint8_t kNoSquare = 64;

// A move in 16 bits: from square, to square and its kind.
using MateMove = uint16_t;
enum MoveKind : uint8_t {
  kPlain = 0,
  kDoubleStep = 1,
  kEnPassant = 2,
  kCastling = 3,
  kPromoteKnight = 4,  // kPromoteKnight + (kind - kKnight) for the other promotions
};
constexpr MateMove make_mate_move(int from, int to, int kind) {
  return static_cast<MateMove>(from | (to << 6) | (kind << 12));
}
constexpr int mate_move_from(MateMove m) { return m & 63; }
constexpr int mate_move_to(MateMove m) { return (m >> 6) & 63; }
constexpr int mate_move_kind(MateMove m) { return m >> 12; }

// Room for the legal moves of any position (218 is the known maximum).
constexpr int kMaxMateMoves = 256;

struct MateBoard {
  Bits pieces[2][kKinds];
  Bits side_bits[2];
  Bits occupied;
  uint64_t key;
  uint8_t square_kind[64];  // kind + 1 of the man on the square, 0 when empty
  uint8_t king[2];
  uint8_t side;     // to move
  uint8_t ep;       // the square an en-passant capture moves to, or kNoSquare
  uint8_t castling; // kCastle* bits of the rules board

  // Whether the side to move stands in check.
  bool in_check() const;
  // The legal moves into `out`; returns their number.
  int legal_moves(MateMove* out) const;
  // The legal moves that may give check (those may_check keeps), into `out`.
  int checking_candidates(MateMove* out) const;
  bool has_legal_move() const;
  // Makes a legal move (the board is copied by the caller to take it back).
  void make(MateMove m);
  // Whether the move may give check: false only when it certainly does not.
  bool may_check(MateMove m, Bits discoverers, const Bits check_squares[kKinds]) const;
  // The side to move's men whose leaving their square may uncover a check on the other king,
  // and the squares from which each kind would give check to it.
  Bits discoverers() const;
  void check_squares(Bits out[kKinds]) const;
  bool is_capture(MateMove m) const {
    return (side_bits[side ^ 1] >> mate_move_to(m) & 1) || mate_move_kind(m) == kEnPassant;
  }
};

// Sets `out` from the rules board: false when the position is one the mate board does not
// hold (a pawn on a back rank, the side not to move in check, kings missing or doubled, an
// en-passant word without its pawn or with its target square taken).
bool from_db_board(const DbBoard& db, MateBoard* out);
// The key of a board computed from scratch (make keeps it up to date).
uint64_t compute_key(const MateBoard& b);
// The same move on the rules board's move word (squares and promotion piece).
bool same_as_db_move(MateMove m, Move db_move);

}  // namespace mate_board
