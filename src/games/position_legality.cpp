/*
 * Decides whether a position record could arise in play and, when a reason pointer is given, names
 * the first rule it breaks. One pass counts each PieceIndex and notes the king squares; per-side
 * count rules follow, then the kings' distance, then an attack scan on the king of the side not to
 * move. Kinds run pawn 0, knight 1, bishop 2, rook 3, queen 4, king 5, with Black adding 6.
 */
#include "games/position_legality.h"

#include <cstdlib>

namespace {

bool fail(std::string* reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

int piece_at(const PositionRecord& p, int file, int rank) {
  // Off the board gives -2, kept apart from -1 for empty, so a ray walks on over empty squares and
  // stops at the edge.
  if (file < 0 || file > 7 || rank < 0 || rank > 7) return -2;  // off the board
  const uint8_t v = p.squares[rank * 8 + file];
  return v == kNoPiece ? -1 : v;
}

// Whether the side `black` attacks the square.
bool attacked(const PositionRecord& p, int file, int rank, bool black) {
  const int own = black ? 6 : 0;
  static constexpr int kKnight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2},
                                        {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  for (const auto& d : kKnight)
    if (piece_at(p, file + d[0], rank + d[1]) == own + 1) return true;
  for (int df = -1; df <= 1; ++df)
    for (int dr = -1; dr <= 1; ++dr) {
      if (!df && !dr) continue;
      const bool straight = df == 0 || dr == 0;
      for (int f = file + df, r = rank + dr, step = 1;; f += df, r += dr, ++step) {
        const int q = piece_at(p, f, r);
        if (q == -1) continue;
        if (q >= 0 && q >= own && q < own + 6) {
          const int kind = q - own;
          if (kind == 4 || kind == (straight ? 3 : 2)) return true;
          if (step == 1 && kind == 5) return true;
          // A pawn attacks diagonally forward: a white pawn from one rank below.
          if (step == 1 && kind == 0 && !straight && dr == (black ? 1 : -1)) return true;
        }
        // Any occupied square ends the ray, a man of the other colour or a non-attacking own man
        // included, since it blocks what stands beyond.
        break;
      }
    }
  return false;
}

}  // namespace

bool position_is_legal(const PositionRecord& position, std::string* reason) {
  int count[12] = {};
  int king_square[2] = {-1, -1};
  for (int i = 0; i < 64; ++i) {
    const uint8_t v = position.squares[i];
    if (v == kNoPiece) continue;
    if (v > 11) return fail(reason, "a square holds no known piece");
    ++count[v];
    if (v % 6 == 5) king_square[v / 6] = i;
    if (v % 6 == 0 && (i < 8 || i >= 56)) return fail(reason, "a pawn stands on the first or last rank");
  }
  if (count[5] != 1 || count[11] != 1) return fail(reason, "each side needs exactly one king");
  for (int side = 0; side < 2; ++side) {
    const int* c = count + 6 * side;
    const int men = c[0] + c[1] + c[2] + c[3] + c[4] + c[5];
    if (c[0] > 8) return fail(reason, "a side has more than 8 pawns");
    if (men > 16) return fail(reason, "a side has more than 16 men");
    const auto extra = [](int n, int usual) { return n > usual ? n - usual : 0; };
    // Missing pawns bound the promotions: seven pawns and two queens give an extra of 1, allowed
    // against 8 - 7 = 1; a third queen fails.
    if (extra(c[1], 2) + extra(c[2], 2) + extra(c[3], 2) + extra(c[4], 1) > 8 - c[0])
      return fail(reason, "a side has more promoted pieces than missing pawns");
  }
  const int wk = king_square[0], bk = king_square[1];
  // Kings on e1 (4) and f2 (13): files 4 and 5, ranks 0 and 1, both one apart, so the position is
  // refused.
  if (std::abs(wk % 8 - bk % 8) <= 1 && std::abs(wk / 8 - bk / 8) <= 1)
    return fail(reason, "the kings stand next to each other");
  const bool black_to_move = position.side != 0;
  const int waiting = black_to_move ? wk : bk;  // king of the side not to move
  if (attacked(position, waiting % 8, waiting / 8, black_to_move))
    return fail(reason, "the side not to move is in check");
  return true;
}
