// Shared pieces of the notation writers and parsers.
#pragma once

#include <cstdint>

#include "engine/move.h"
#include "games/piece_query.h"

namespace notation_detail {

inline int file_of(uint16_t square) { return cell_file(square); }
inline int rank_of(uint16_t square) { return cell_rank(square); }
inline bool is_capture(Move m) { return (m & kMoveCapture) != 0; }
inline bool is_castling(Move m) { return (m & kMoveCastle) != 0; }
inline bool is_promotion(Move m) { return (m & kMovePromotion) != 0; }
inline bool is_en_passant(Move m) { return (m & kMoveEnPassant) == kMoveEnPassant; }
// Piece kind (1 knight .. 4 queen) of a promotion.
inline int promotion_kind(Move m) { return static_cast<int>(m & 3) + 1; }
inline bool same_squares(Move a, Move b) {
  return ((a ^ b) & 0x0F700F70) == 0;
}

// The board as the writers and parsers see it: through a query (null: the rules board) and, when
// the move `made` has already been made on the queried board, as it stood before that move.
struct BoardView {
  PieceQueryFn query = nullptr;
  Move made = 0;
  int made_mover = -1;   // PieceIndex that stood on the from square
  int made_number = -1;  // its piece number
  int made_victim = -1;  // PieceIndex it took (-1 none)

  int raw(uint16_t square, int kind) const;
  int piece(uint16_t square) const;   // PieceIndex 0-11, -1 empty
  int number(uint16_t square) const;  // piece number 0-31, -1 empty
  // PieceIndex of the piece a move takes (the pawn for en passant), -1 for none.
  int victim(Move m) const;
  // PieceIndex of the mover (the pawn for a promotion), -1 when there is none.
  int mover(Move m) const;
};

// The view for writing `move` with `query`: when its from square is empty the move counts as
// made on the queried board.
BoardView view_for_move(Move move, PieceQueryFn query);
inline BoardView plain_view(PieceQueryFn query) {
  BoardView v;
  v.query = query;
  return v;
}

// Whether a candidate of a list is legal: by its mark in a tested list, else by making it on the
// rules board and testing it with the castling rights. Gives whether it checks.
bool candidate_legal(Move m, bool tested, bool* check);

// Home file (0 = a) of a piece number: pawns their own files, knights b/g, bishops c/f (Black's
// numbered the other way round), rooks a/h, queens d, kings e.
int home_file(int number);

// Rank digit (1-8) of a rank index counted from the mover's side.
inline int rank_digit(int rank, bool black) { return black ? 8 - rank : rank + 1; }

// The descriptive reader on a view (castling excluded).
int parse_descriptive_view(const char** cursor, Move* move, const Move* list, bool tested,
                           const BoardView& view, const char* letters);

// Index 0-5 of a piece letter in an alphabet, -1 when it is none of them.
int letter_kind(const char* letters, char c);

}  // namespace notation_detail
