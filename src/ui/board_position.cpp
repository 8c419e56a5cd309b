#include "ui/board_position.h"

#include <cstring>

#include "ui/board_view.h"

namespace {

struct Entry {
  PieceIndex kind = kNoPiece;
  SquareOffset square = 0;
};
Entry g_pieces[32];

bool piece_source(int number, PieceIndex* kind, SquareOffset* square) {
  if (number < 0 || number >= 32 || g_pieces[number].kind == kNoPiece) return false;
  *kind = g_pieces[number].kind;
  *square = g_pieces[number].square;
  return true;
}

// The numbers a piece kind takes first (per side): pawns 0-7, knights 8-9, bishops 10-11,
// rooks 12-13, queen 14, king 15.
constexpr int kFirst[6] = {0, 8, 10, 12, 14, 15};
constexpr int kCount[6] = {8, 2, 2, 2, 1, 1};

}  // namespace

bool SetBoardPosition(const PieceIndex squares[64]) {
  for (Entry& e : g_pieces) e = Entry{};
  bool complete = true;
  // Two passes: pieces in their own numbers first, then the rest (promoted pieces) in any free
  // number of their side, pawn numbers first.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 64; ++i) {
      PieceIndex k = squares[i];
      if (k >= 12) continue;
      int side = k / 6, kind = k % 6, base = 16 * side;
      SquareOffset square = cell_offset(i % 8, i / 8);
      bool placed = false;
      for (int n = 0; n < 16 && !placed; ++n)
        if (g_pieces[base + n].square == square && g_pieces[base + n].kind == k) placed = true;
      if (placed) continue;
      int from = pass == 0 ? kFirst[kind] : 0, to = pass == 0 ? kFirst[kind] + kCount[kind] : 16;
      for (int n = from; n < to && !placed; ++n)
        if (g_pieces[base + n].kind == kNoPiece) {
          g_pieces[base + n] = Entry{k, square};
          placed = true;
        }
      if (pass == 1 && !placed) complete = false;
    }
  }
  SetBoardPieceSource(piece_source);
  return complete;
}

bool MoveBoardPiece(SquareOffset from, SquareOffset to) {
  Entry* moving = nullptr;
  for (Entry& e : g_pieces) {
    if (e.kind == kNoPiece) continue;
    if ((e.square & kSquareMask) == (to & kSquareMask)) e = Entry{};
    else if ((e.square & kSquareMask) == (from & kSquareMask)) moving = &e;
  }
  if (!moving) return false;
  moving->square = to;
  return true;
}
