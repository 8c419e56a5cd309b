// The rules board of the game records: one position, moves generated in a fixed order (the
// version-3 and version-6 collection records and the foreign codec code moves by that order),
// make and take back with an undo stack, legality and check tests, and the one-byte move codes.
#pragma once

#include <cstdint>

#include "engine/move.h"
#include "games/piece_query.h"
#include "games/position_record.h"

// ---------------------------------------------------------------- the board
// Cells: 16-bit words, 16 to a row; the square of file f, rank r is cell 128 + 16 r + f (the
// square code shifted right by 4). Every other cell holds kDbOffBoard. Piece words are
// positive, the off-board marker negative.
constexpr int kDbCells = 384;
constexpr int16_t kDbOffBoard = static_cast<int16_t>(0x8080);
constexpr int db_cell(uint16_t square) { return square >> 4; }
constexpr uint16_t db_square(int cell) { return static_cast<uint16_t>(cell << 4); }

// Capacity of a caller's buffer for db_pseudo_moves: above any position's pseudo-legal moves
// (nine queens, two rooks, bishops and knights and a king with both castlings stay below 330).
constexpr int kDbMaxMoves = 400;
// Moves the undo stack holds above its sentinel: a full game line plus a mate search.
constexpr int kDbUndoDepth = 1023 + 64;
constexpr int kDbStaticListSize = 1024;

// Castling rights kept beside the board for the rules-aware legality test only (generation
// offers castling whenever king and rook stand at home).
constexpr uint8_t kCastleWhiteKing = 1, kCastleWhiteQueen = 2;
constexpr uint8_t kCastleBlackKing = 4, kCastleBlackQueen = 8;

// Check mark the tests add to a move word.
constexpr uint16_t kMoveCheck = 0x0004;
// From square, to square and promotion piece of a move word.
constexpr Move kMoveSquaresPromo = 0x0F700F73;
constexpr Move kMoveSquares = 0x0F700F70;

struct DbUndoEntry {
  Move move;         // as made
  int16_t taken;     // piece word taken (the pawn for en passant), 0 when none
  int16_t ep_file;   // en-passant word before the move
  uint8_t castling;  // castling rights before the move
};

struct DbBoard {
  int16_t cells[kDbCells];
  bool black_to_move;
  uint16_t king_cell[2];  // white, black
  int16_t ep_file;        // 2 x file + 2 after a double step, else 0
  int16_t last_taken;     // piece word taken by the last move made
  Move last_found;        // the move found by the last look-up
  uint8_t castling;       // kCastle* bits
  int undo_top;           // entry 0 is the sentinel
  DbUndoEntry undo[kDbUndoDepth + 1];
  Move list[kDbStaticListSize];  // the static move list
};

// The one rules board.
extern DbBoard db_board;

// Fills the cell array with the off-board marker: 0 ok (the board is static storage).
int db_alloc_board();
void db_start_position();
// 0, or 21 when the position is refused (a side with more than 8 pawns or 16 men, White
// without exactly one king, Black with a different number of kings, a bad square byte).
int db_set_position(const PositionRecord* record);
inline bool db_black_to_move() { return db_board.black_to_move; }
// Castling rights beside the board: set by the start position and from a position (king and
// rook at home), cleared as kings and rooks leave or are taken on their squares.
inline uint8_t db_castling_rights() { return db_board.castling; }
void db_set_castling_rights(uint8_t rights);
// En-passant word (2 x file + 2 of the pawn that just made a double step, else 0).
void db_set_en_passant_file(int16_t word);

// ---------------------------------------------------------------- generation
namespace db_detail {
inline constexpr int kKingSteps[8] = {-17, -1, 15, -16, 16, -15, 1, 17};
inline constexpr int kKnightSteps[8] = {-18, 14, -14, 18, -33, 31, -31, 33};
inline constexpr int kQueenSteps[8] = {-17, -15, 17, 15, -1, -16, 1, 16};
inline constexpr int kBishopSteps[4] = {-17, -15, 17, 15};
inline constexpr int kRookSteps[4] = {-1, -16, 1, 16};

// Calls emit(move) for every pseudo-legal move of the side to move in the fixed order;
// emit returns true to stop. Returns whether it was stopped.
template <class Emit>
inline bool enumerate(const DbBoard& b, Emit&& emit) {
  const int16_t* c = b.cells;
  const int16_t own = b.black_to_move ? kPcBlack : 0;
  const int up = b.black_to_move ? -16 : 16;
  const int home_rank = b.black_to_move ? 6 : 1;
  const int ep_rank = b.black_to_move ? 3 : 4;
  const int last_rank = b.black_to_move ? 0 : 7;
  auto enemy = [&](int cell) { return c[cell] > 0 && (c[cell] & kPcBlack) != own; };
  auto mv = [](int from, uint16_t flags, int to) {
    return make_move_word(static_cast<uint16_t>(db_square(from) | flags), db_square(to));
  };
  auto pawn_to = [&](int from, int to, uint16_t flags) {
    if (((to - 128) >> 4) == last_rank) {
      for (int p = 3; p >= 0; --p)
        if (emit(mv(from, static_cast<uint16_t>(flags | kMovePromotion | p), to))) return true;
      return false;
    }
    return emit(mv(from, flags, to));
  };
  auto slide = [&](int from, const int* steps, int n) {
    for (int d = 0; d < n; ++d) {
      for (int to = from + steps[d];; to += steps[d]) {
        if (c[to] == 0) {
          if (emit(mv(from, 0, to))) return true;
          continue;
        }
        if (enemy(to) && emit(mv(from, kMoveCapture, to))) return true;
        break;
      }
    }
    return false;
  };
  for (int file = 0; file < 8; ++file) {
    for (int rank = 0; rank < 8; ++rank) {
      const int from = 128 + 16 * rank + file;
      const int16_t p = c[from];
      if (p <= 0 || (p & kPcBlack) != own) continue;
      if (p & kPcPawn) {
        const int ahead = from + up;
        if (rank == home_rank && c[ahead] == 0 && c[ahead + up] == 0 &&
            emit(mv(from, kMoveDoubleStep, ahead + up)))
          return true;
        if (c[ahead] == 0 && pawn_to(from, ahead, 0)) return true;
        if (enemy(ahead - 1) && pawn_to(from, ahead - 1, kMoveCapture)) return true;
        if (enemy(ahead + 1) && pawn_to(from, ahead + 1, kMoveCapture)) return true;
        if (rank == ep_rank && b.ep_file) {
          const int ep = b.ep_file / 2 - 1;
          if (ep == file - 1 && emit(mv(from, kMoveEnPassant, ahead - 1))) return true;
          if (ep == file + 1 && emit(mv(from, kMoveEnPassant, ahead + 1))) return true;
        }
      } else if (p & kPcKnight) {
        for (int s : kKnightSteps) {
          const int to = from + s;
          if (c[to] == 0) {
            if (emit(mv(from, 0, to))) return true;
          } else if (enemy(to) && emit(mv(from, kMoveCapture, to))) {
            return true;
          }
        }
      } else if (p & kPcKing) {
        for (int s : kKingSteps) {
          const int to = from + s;
          if (c[to] == 0) {
            if (emit(mv(from, 0, to))) return true;
          } else if (enemy(to) && emit(mv(from, kMoveCapture, to))) {
            return true;
          }
        }
        const int e1 = 128 + 4 + (b.black_to_move ? 7 * 16 : 0);
        if (from == e1) {
          auto own_rook = [&](int cell) {
            return c[cell] > 0 && (c[cell] & kPcBlack) == own && (c[cell] & kPcStraight) &&
                   !(c[cell] & kPcDiagonal);
          };
          if (c[e1 + 1] == 0 && c[e1 + 2] == 0 && own_rook(e1 + 3) &&
              emit(mv(from, kMoveCastle, e1 + 2)))
            return true;
          if (c[e1 - 1] == 0 && c[e1 - 2] == 0 && c[e1 - 3] == 0 && own_rook(e1 - 4) &&
              emit(mv(from, kMoveCastle, e1 - 2)))
            return true;
        }
      } else if ((p & kPcStraight) && (p & kPcDiagonal)) {
        if (slide(from, kQueenSteps, 8)) return true;
      } else if (p & kPcStraight) {
        if (slide(from, kRookSteps, 4)) return true;
      } else if (p & kPcDiagonal) {
        if (slide(from, kBishopSteps, 4)) return true;
      }
    }
  }
  return false;
}
}  // namespace db_detail

// Per-move callback of db_enumerate_moves: the full move word; true stops the scan.
using DbMoveCallback = bool (*)(Move move, void* context);
bool db_enumerate_moves(DbMoveCallback callback, void* context);
template <class Emit>
inline bool db_for_each_move(Emit&& emit) {
  return db_detail::enumerate(db_board, emit);
}

// Writes the pseudo-legal moves into `buffer` (room for kDbMaxMoves), 0-terminated; returns
// the end (the terminating 0).
Move* db_pseudo_moves(Move* buffer);
// Fills the static list with every pseudo-legal move; with `test` each is made, tested and
// taken back (illegal ones marked 0x8000, checking ones 0x0004) and the legal ones counted;
// without, the count is 0.
int db_legal_moves(Move** list, bool test);
// As db_legal_moves with test, but castling without the right (king or rook moved in the
// game) is marked illegal too: the legal list of the rules of chess.
int db_rules_legal_moves(Move** list);
// Only moves to one square; with a piece index other than 0, moves of other kinds are marked
// 0x8000 untested.
int db_moves_to(Move** list, bool test, uint16_t to_square, int piece_index_filter);

// ---------------------------------------------------------------- make and take back
// 0, or 4 when the from or to square is not on the board (nothing moved).
int db_move(Move move);
void db_unmove();
// Right after db_move: marks the move word (0x8000 illegal, 0x0004 check); returns the last
// attack test's result (the check test).
int db_test_move(Move* move, bool test_legal);
// Right after db_move: db_test_move, and castling without the right is also marked illegal.
// Returns true when the move is legal.
bool db_test_move_rules(Move* move);
// Quick tests before a move is made, for searches that make many moves: each answers only
// when the answer is certain, so the full test after db_move decides the rest. Both assume
// what holds in every position a legal move reaches: the side not to move is not in check.
// False only when the move cannot give check (db_test_move would not mark it 0x0004).
bool db_move_may_check(Move move);
// True only when the move is legal for certain: the side to move is not in check (`in_check`,
// as db_test_move marked the move before), the move is no king move, castling or en-passant
// capture, and its from square shares no line with the own king.
bool db_move_surely_legal(Move move, bool in_check);
// Right after db_move, without marking the move: whether it is legal by the rules (as
// db_test_move_rules), and whether it gives check (as the 0x0004 mark).
bool db_made_move_legal(Move move);
bool db_made_move_checks();
// 1 when the side not to move attacks the square (`other_king` is that side's king square).
int db_square_attacked(uint16_t square, uint16_t other_king);
// Whether a side attacks a cell.
bool db_cell_attacked_by(int cell, bool by_black);
// The move on top of the undo stack (0 at the sentinel), and the number of moves made.
inline Move db_last_move() { return db_board.undo[db_board.undo_top].move; }
inline int db_moves_made() { return db_board.undo_top; }

// ---------------------------------------------------------------- queries and codes
int db_piece_query(uint16_t square, int kind);
// MoveIndex: ordinal of the move in generation order. Stops the program when not generated.
int get_move_index2(Move move);
// Makes generated move n and returns its full word. Stops the program when there is none.
Move play_move_index(int n, Move* move_out);
// MagicIndex: destination byte (file x 8 + rank, XOR 56 with Black to move) and 1-based
// ordinal among the generated moves to it.
int get_magic_index2(Move move, int* destination);
Move play_move_from_magic(int ordinal, Move* move_out, int destination);
// The n-th (1-based) generated move, not made: 1 found, 0 fewer moves.
int db_nth_move(int n, Move* move_out);
// 0 when a legal move with the same squares and promotion piece is in the list (the word is
// replaced by the listed one), 1 when none.
int db_resolve_move(Move* move, const Move* list);

// ---------------------------------------------------------------- replays
constexpr int kMaxVariationDepth = 99;
inline bool is_variation_open(Move entry) { return (entry & 0xFFFF) == 1; }
inline bool is_variation_close(Move entry) { return (entry & 0xFFFF) == 2; }
inline bool is_marker(Move entry) { return (entry & 0xFFFF) == 1 || (entry & 0xFFFF) == 2; }

// Walks a move list from its first entry up to and including `last` (-1: nothing) or to its
// terminating 0 on the rules board as it stands: play(i) makes move entry i (0 or an error);
// an opening marker takes back the move made last and remembers it, a closing marker takes
// back the variation's moves and makes the remembered move again. 0, or the first error (4 for
// a marker that does not fit or variations nested deeper than 99).
template <class Play>
int db_walk_list(const Move* moves, int last, Play&& play) {
  Move replaced[kMaxVariationDepth + 1];
  int made[kMaxVariationDepth + 1];
  int level = 0;
  made[0] = 0;
  for (int i = 0; i <= last && moves[i] != 0; ++i) {
    const Move entry = moves[i];
    if (is_variation_open(entry)) {
      if (level >= kMaxVariationDepth || db_moves_made() == 0) return 4;
      replaced[++level] = db_last_move();
      made[level] = 0;
      db_unmove();
    } else if (is_variation_close(entry)) {
      if (level == 0) return 4;
      for (int k = 0; k < made[level]; ++k) db_unmove();
      if (int r = db_move(replaced[level--])) return r;
    } else {
      if (int r = play(i)) return r;
      ++made[level];
    }
  }
  return 0;
}

// Sets the start (the record, or the standard position) and plays the list up to and
// including entry `last` (-1: nothing) or to its terminating 0, following variation markers.
// 0, or the first error (21 refused position, 4 a move or marker that cannot be played).
int db_replay_moves(const Move* moves, const PositionRecord* position, int last);
// Replays a whole list resolving every move against the legal list (each word is replaced by
// the listed one): 0, or 1 at the first move that does not resolve or a refused position.
int db_verify_moves(Move* moves, const PositionRecord* position);
// 1 when any square's PieceIndex differs from the record's.
int db_board_differs(const PositionRecord* record);

// ---------------------------------------------------------------- display
// A piece of the display table: index = piece number.
struct DbDisplayPiece {
  uint8_t kind;     // PieceIndex, kNoPiece when the number is not on the board
  uint16_t square;  // square code
};
// The board view registers this; db_display_position hands it the rules board's table.
using DbDisplayFn = void (*)(const DbDisplayPiece table[32]);
void set_db_display_fn(DbDisplayFn fn);
void db_display_table(DbDisplayPiece table[32]);
void db_display_position();
