/*
 * Keeps the single rules board db_board: 24 rows of 16 cells whose margins hold the negative
 * off-board marker, so knight steps and sliding rays stop on a non-zero word instead of testing
 * bounds. A position comes from the start layout or a PositionRecord, which also gives each man a
 * number 0-31 that survives moves and indexes the display table. Moves come from
 * db_detail::enumerate in a fixed order; db_move pushes an undo entry and db_unmove pops it, so
 * tests must make, test and take back in strict pairs, and the post-move tests read the board with
 * the side to move already flipped. The move-index and magic-index codes depend on that generation
 * order being the same when encoding and when replaying.
 */
#include "games/db_board.h"

#include <cstring>

#include "system/program_exit.h"

DbBoard db_board;

namespace {

using db_detail::kBishopSteps;
using db_detail::kKnightSteps;
using db_detail::kRookSteps;

// Indexed by the low two bits of a promotion move: 0 knight, 1 bishop, 2 rook, 3 queen; the
// generator emits 3 down to 0, so the queen promotion comes first.
constexpr uint16_t kPromoKind[4] = {kPcKnight, kPcDiagonal, kPcStraight,
                                    kPcStraight | kPcDiagonal};
// Home cells by 128 + 16 r + f: a1 is 128, e8 is 128 + 112 + 4 = 244.
constexpr int kCellA1 = 128, kCellE1 = 132, kCellH1 = 135, kCellA8 = 240, kCellE8 = 244,
              kCellH8 = 247;

// The kind bits of a PieceIndex with the man's number shifted left by one; the white e-pawn, index
// 0 and number 4, is kKindBits[0] | 8.
inline int16_t piece_word_for(int index, int number) {
  return static_cast<int16_t>(kKindBits[index] | (number << 1));
}

// With rows 16 cells wide, a king step is 1 along a rank, 16 along a file, 15 or 17 along a
// diagonal; a difference of 0 is no step.
inline bool is_king_step(int diff) {
  if (diff < 0) diff = -diff;
  return diff == 1 || diff == 15 || diff == 16 || diff == 17;
}

// Whether the side `by_black` attacks `cell`; `king` is that side's king cell.
inline bool attacked(const DbBoard& b, int cell, bool by_black, int king) {
  const int16_t* c = b.cells;
  const int16_t colour = by_black ? kPcBlack : 0;
  // Each test looks outward from the target cell; piece words are positive, so empty cells and the
  // off-board marker never match.
  for (int s : kKnightSteps) {
    const int16_t p = c[cell + s];
    if (p > 0 && (p & (kPcKnight | kPcBlack)) == (kPcKnight | colour)) return true;
  }
  for (int s : kRookSteps) {
    int t = cell + s;
    while (c[t] == 0) t += s;
    const int16_t p = c[t];
    if (p > 0 && (p & kPcBlack) == colour && (p & kPcStraight)) return true;
  }
  for (int s : kBishopSteps) {
    int t = cell + s;
    while (c[t] == 0) t += s;
    const int16_t p = c[t];
    if (p > 0 && (p & kPcBlack) == colour && (p & kPcDiagonal)) return true;
  }
  // A white pawn on x attacks x + 15 and x + 17; a black one x - 15 and x - 17.
  const int back = by_black ? 16 : -16;
  for (int side = -1; side <= 1; side += 2) {
    const int16_t p = c[cell + back + side];
    if (p > 0 && (p & (kPcPawn | kPcBlack)) == (kPcPawn | colour)) return true;
  }
  // The attacking king is tested from its stored cell, not found by the scan, so king_cell must be
  // current; db_move and db_unmove keep it so.
  return is_king_step(cell - king);
}

// Cell differences: the step from one cell toward another on a shared rank, file or diagonal
// (0 when none); indexed by difference + kDiffOffset. Rows are 16 cells wide, so a difference
// names its direction.
constexpr int kDiffOffset = 119;
// Fills step[s*k + 119] = s for each queen step and k from 1 to 7; 17 * 7 = 119 sets the offset.
// a1 to h8 is 247 - 128 = 119, giving 17; e1 to e8 is 112, giving 16.
struct LineSteps {
  int8_t step[2 * kDiffOffset + 1] = {};
  constexpr LineSteps() {
    for (int s : db_detail::kQueenSteps)
      for (int k = 1; k < 8; ++k) step[s * k + kDiffOffset] = static_cast<int8_t>(s);
  }
};
constexpr LineSteps kLineSteps;

inline int line_step(int from, int to) {
  const int diff = to - from;
  // Differences beyond ±119 cannot share a line and give 0 without reading the table; from == to
  // also gives 0, since step[119] stays 0.
  return diff < -kDiffOffset || diff > kDiffOffset ? 0 : kLineSteps.step[diff + kDiffOffset];
}

inline bool is_knight_step(int diff) {
  for (int s : kKnightSteps)
    if (diff == s) return true;
  return false;
}

// Rights a move loses when it starts or ends on this cell: the king leaving e1 drops both white
// rights, and a capture landing on h8 drops Black's king-side right.
uint8_t rights_lost_at(int cell) {
  switch (cell) {
    case kCellE1: return kCastleWhiteKing | kCastleWhiteQueen;
    case kCellA1: return kCastleWhiteQueen;
    case kCellH1: return kCastleWhiteKing;
    case kCellE8: return kCastleBlackKing | kCastleBlackQueen;
    case kCellA8: return kCastleBlackQueen;
    case kCellH8: return kCastleBlackKing;
    default: return 0;
  }
}

// Rook cells of a castling by the king's destination: false for any other destination.
bool castling_rook(int king_to, int* rook_from, int* rook_to) {
  switch (king_to) {
    // c1 (130) takes the a1 rook to d1 (131); g1 (134) takes the h1 rook to f1 (133).
    case kCellA1 + 2: *rook_from = kCellA1; *rook_to = kCellA1 + 3; return true;
    case kCellH1 - 1: *rook_from = kCellH1; *rook_to = kCellH1 - 2; return true;
    case kCellA8 + 2: *rook_from = kCellA8; *rook_to = kCellA8 + 3; return true;
    case kCellH8 - 1: *rook_from = kCellH8; *rook_to = kCellH8 - 2; return true;
    default: return false;
  }
}

// State shared by both setups: no en-passant word, nothing taken, and an empty undo stack whose
// zeroed sentinel makes db_last_move return 0 and db_unmove restore a last_taken of 0.
void reset_state(DbBoard& b) {
  b.ep_file = 0;
  b.last_taken = 0;
  b.last_found = 0;
  b.undo_top = 0;
  b.undo[0] = DbUndoEntry{0, 0, 0, 0};
}

// Only the 64 board cells become empty; the margins keep the marker db_alloc_board wrote.
void clear_squares(DbBoard& b) {
  for (int r = 0; r < 8; ++r)
    for (int f = 0; f < 8; ++f) b.cells[128 + 16 * r + f] = 0;
}

// A record carries no history, so each right is granted whenever king and rook stand at home
// (PieceIndex 5 and 3 for White, 11 and 9 for Black).
uint8_t rights_from_placement(const DbBoard& b) {
  auto is = [&](int cell, int index) { return b.cells[cell] > 0 &&
                                              piece_index(b.cells[cell]) == index; };
  uint8_t r = 0;
  if (is(kCellE1, 5)) {
    if (is(kCellH1, 3)) r |= kCastleWhiteKing;
    if (is(kCellA1, 3)) r |= kCastleWhiteQueen;
  }
  if (is(kCellE8, 11)) {
    if (is(kCellH8, 9)) r |= kCastleBlackKing;
    if (is(kCellA8, 9)) r |= kCastleBlackQueen;
  }
  return r;
}

}  // namespace

// All 384 cells get the marker, board cells included, so no square is usable until
// db_start_position or db_set_position empties them; always returns 0.
int db_alloc_board() {
  for (int16_t& cell : db_board.cells) cell = kDbOffBoard;
  reset_state(db_board);
  db_board.black_to_move = false;
  db_board.castling = 0;
  db_board.king_cell[0] = db_board.king_cell[1] = 0;
  return 0;
}

// The board is usable before db_alloc_board runs (static storage filled at load time).
static const bool g_board_filled = (db_alloc_board(), true);

void db_start_position() {
  DbBoard& b = db_board;
  clear_squares(b);
  // Each file's {PieceIndex, number}; Black adds 6 to the index and 16 to the number, so e1 holds
  // index 5 number 15 and e8 index 11 number 31.
  static constexpr int kWhiteBack[8][2] = {{3, 12}, {1, 8},  {2, 10}, {4, 14},
                                           {5, 15}, {2, 11}, {1, 9},  {3, 13}};
  static constexpr int kBlackBack[8][2] = {{9, 28},  {7, 24},  {8, 27}, {10, 30},
                                           {11, 31}, {8, 26},  {7, 25}, {9, 29}};
  for (int f = 0; f < 8; ++f) {
    b.cells[128 + f] = piece_word_for(kWhiteBack[f][0], kWhiteBack[f][1]);
    // Row 144 is the second rank, with white pawns numbered 0-7 by file; row 224 is the seventh,
    // with black pawns 16-23.
    b.cells[144 + f] = piece_word_for(0, f);
    b.cells[224 + f] = piece_word_for(6, 16 + f);
    b.cells[240 + f] = piece_word_for(kBlackBack[f][0], kBlackBack[f][1]);
  }
  b.king_cell[0] = kCellE1;
  b.king_cell[1] = kCellE8;
  b.black_to_move = false;
  b.castling = kCastleWhiteKing | kCastleWhiteQueen | kCastleBlackKing | kCastleBlackQueen;
  reset_state(b);
}

int db_set_position(const PositionRecord* record) {
  // The first pass only validates and counts, so a refused record leaves the board as it was.
  int pawns[2] = {0, 0}, men[2] = {0, 0}, kings[2] = {0, 0};
  for (uint8_t p : record->squares) {
    if (p == kNoPiece) continue;
    // Bytes 0-5 are White's PieceIndex values and 6-11 Black's; p % 6 gives the kind, 0 pawn and 5
    // king.
    if (p > 11) return 21;
    const int colour = p >= 6;
    ++men[colour];
    if (p % 6 == 0) ++pawns[colour];
    if (p % 6 == 5) ++kings[colour];
  }
  for (int colour = 0; colour < 2; ++colour)
    if (pawns[colour] > 8 || men[colour] > 16) return 21;
  // Both sides need exactly one king: White must have one and Black as many as White.
  if (kings[0] != 1 || kings[1] != kings[0]) return 21;

  DbBoard& b = db_board;
  clear_squares(b);
  // Numbers per colour in reading order: first queen 14, king 15, knights 8-9, bishops 10-11,
  // rooks 12-13; pawns and further pieces the next pawn number. Pieces beyond the eight pawn
  // numbers (only in positions no game reaches) take the numbers still free at the end.
  struct Numbers {
    int next_pawn = 0, queens = 0, knights = 0, bishops = 0, rooks = 0;
    bool used[16] = {};
  } numbers[2];
  int pending[32], pending_count = 0;
  for (int i = 0; i < 64; ++i) {
    const uint8_t p = record->squares[i];
    if (p == kNoPiece) continue;
    const int colour = p >= 6;
    Numbers& n = numbers[colour];
    int number = -1;
    switch (p % 6) {
      case 5: number = 15; break;
      // Only the first queen takes 14; later queens, and third knights, bishops or rooks, fall to
      // the next pawn number below.
      case 4: if (n.queens++ == 0) number = 14; break;
      case 1: if (n.knights < 2) number = 8 + n.knights++; break;
      case 2: if (n.bishops < 2) number = 10 + n.bishops++; break;
      case 3: if (n.rooks < 2) number = 12 + n.rooks++; break;
      default: break;
    }
    if (number < 0 && n.next_pawn < 8) number = n.next_pawn++;
    const int cell = db_cell(record_square_code(i));
    // A man read after the eight pawn numbers are spent waits for the second pass. With eight
    // pawns, three knights and one rook, a third knight read last finds 13 free, the number the
    // missing rook left.
    if (number < 0) {
      pending[pending_count++] = i;
      continue;
    }
    n.used[number] = true;
    b.cells[cell] = piece_word_for(p, number + 16 * colour);
    // Kings always get 15 here, never wait, so this is the only place king_cell is set.
    if (p % 6 == 5) b.king_cell[colour] = static_cast<uint16_t>(cell);
  }
  for (int k = 0; k < pending_count; ++k) {
    const int i = pending[k];
    const uint8_t p = record->squares[i];
    const int colour = p >= 6;
    int number = 0;
    while (numbers[colour].used[number]) ++number;  // men <= 16 leaves one free
    numbers[colour].used[number] = true;
    b.cells[db_cell(record_square_code(i))] = piece_word_for(p, number + 16 * colour);
  }
  b.black_to_move = record->side != 0;
  // En passant stays cleared by reset_state; callers set it with db_set_en_passant_file after
  // this.
  b.castling = rights_from_placement(b);
  reset_state(b);
  return 0;
}

void db_set_castling_rights(uint8_t rights) { db_board.castling = rights; }
void db_set_en_passant_file(int16_t word) { db_board.ep_file = word; }

// Gives callers with a plain function pointer and context the same order and stop rule as
// db_for_each_move.
bool db_enumerate_moves(DbMoveCallback callback, void* context) {
  return db_for_each_move([&](Move m) { return callback(m, context); });
}

Move* db_pseudo_moves(Move* buffer) {
  Move* out = buffer;
  // The emitter never stops the scan, so every move is written; the buffer needs kDbMaxMoves plus
  // the terminator.
  db_for_each_move([&](Move m) {
    *out++ = m;
    return false;
  });
  *out = 0;
  return out;
}

// Each unmarked move of the static list is made, tested and taken back, leaving board and undo
// stack unchanged; moves already marked, such as db_moves_to's filtered ones, are neither tested
// nor counted.
static int test_static_list(bool rules) {
  int legal = 0;
  for (Move* m = db_board.list; *m; ++m) {
    if (*m & kMoveMarked) continue;
    db_move(*m);
    // In plain mode legality is read from the mark db_test_move leaves on the word.
    bool ok = rules ? db_test_move_rules(m) : (db_test_move(m, true), !(*m & kMoveMarked));
    db_unmove();
    if (ok) ++legal;
  }
  return legal;
}

int db_legal_moves(Move** list, bool test) {
  // The list is the board's own static array, so the next call rebuilds it under the same pointer.
  db_pseudo_moves(db_board.list);
  *list = db_board.list;
  return test ? test_static_list(false) : 0;
}

int db_rules_legal_moves(Move** list) {
  db_pseudo_moves(db_board.list);
  *list = db_board.list;
  return test_static_list(true);
}

int db_moves_to(Move** list, bool test, uint16_t to_square, int piece_index_filter) {
  Move* out = db_board.list;
  db_for_each_move([&](Move m) {
    // Moves to other squares are dropped, not marked.
    if (move_to(m) != to_square) return false;
    // Other kinds stay listed but marked, so test_static_list skips them and db_resolve_move never
    // picks them.
    if (piece_index_filter != 0 &&
        piece_index(db_board.cells[db_cell(move_from_cell(m))]) != piece_index_filter)
      m |= kMoveMarked;
    *out++ = m;
    return false;
  });
  *out = 0;
  *list = db_board.list;
  return test ? test_static_list(false) : 0;
}

int db_move(Move move) {
  DbBoard& b = db_board;
  const uint16_t low = static_cast<uint16_t>(move);
  const uint16_t to_square = move_to(move);
  const uint16_t from_square = low & 0x0F70;
  // Square codes are cell << 4: file in bits 4-6, rank in bits 8-10, bit 11 set on every board
  // square; e2 is 0x800 + 0x100 + 0x40 = 0x940, cell 148. The to square must also have bits 12-15,
  // 7 and 0-3 clear.
  if (!(from_square & 0x0800) || (to_square & 0xF88F) != 0x0800) return 4;
  if (b.undo_top >= kDbUndoDepth) internal_error("db_move stack");
  const int from = db_cell(from_square), to = db_cell(to_square);
  // En-passant word and rights are saved before this move changes them; taken is stored once
  // known.
  DbUndoEntry& e = b.undo[++b.undo_top];
  e.move = move;
  e.ep_file = b.ep_file;
  e.castling = b.castling;
  int16_t taken = 0;
  const int16_t piece = b.cells[from];
  const int colour = (piece & kPcBlack) ? 1 : 0;
  if (low & kMoveCastle) {
    int rook_from, rook_to;
    if (!castling_rook(to, &rook_from, &rook_to)) internal_error("db_move error");
    b.cells[to] = piece;
    b.cells[from] = 0;
    b.cells[rook_to] = b.cells[rook_from];
    b.cells[rook_from] = 0;
    b.king_cell[colour] = static_cast<uint16_t>(to);
  } else if ((low & kMoveEnPassant) == kMoveEnPassant) {
    // The taken pawn stands on the mover's row and the target's file: e5 (0xC4) to d6 (0xD3)
    // removes the pawn at 0xC0 | 0x03 = 195, d5.
    const int captured = (from & 0xF0) | (to & 0x0F);
    taken = b.cells[captured];
    b.cells[captured] = 0;
    b.cells[to] = piece;
    b.cells[from] = 0;
  } else if (low & kMovePromotion) {
    taken = b.cells[to];
    // The promoted man keeps its number and colour, so the numbering and display table hold across
    // promotion.
    b.cells[to] = static_cast<int16_t>(kPromoKind[low & 3] | (piece & (kPcNumberMask | kPcBlack)));
    b.cells[from] = 0;
  } else {
    taken = b.cells[to];
    b.cells[to] = piece;
    b.cells[from] = 0;
    if (piece > 0 && (piece & kPcKing)) b.king_cell[colour] = static_cast<uint16_t>(to);
  }
  // e2-e4 (file 4) stores 10, which enumerate decodes as 10 / 2 - 1 = 4; the +2 keeps the a-file
  // apart from 0, no file. En passant shows every bit of kMoveEnPassant, a double step only the
  // kMoveDoubleStep pattern within that mask.
  b.ep_file = (low & kMoveEnPassant) == kMoveDoubleStep
                  ? static_cast<int16_t>(2 * cell_file(from_square) + 2) : 0;
  // Testing both cells drops a right when its king or rook leaves home or a rook is taken there.
  b.castling &= static_cast<uint8_t>(~(rights_lost_at(from) | rights_lost_at(to)));
  e.taken = taken;
  b.last_taken = taken;
  b.black_to_move = !b.black_to_move;
  return 0;
}

void db_unmove() {
  DbBoard& b = db_board;
  // At the sentinel nothing happens, so the stack never goes below entry 0.
  if (b.undo_top == 0) return;
  const DbUndoEntry e = b.undo[b.undo_top--];
  const uint16_t low = static_cast<uint16_t>(e.move);
  const int from = db_cell(low & 0x0F70), to = db_cell(move_to(e.move));
  b.ep_file = e.ep_file;
  b.castling = e.castling;
  b.black_to_move = !b.black_to_move;
  // The moved man now stands on the to cell; its colour picks the king cell and pawn kind to
  // restore.
  const int16_t piece = b.cells[to];
  const int colour = (piece & kPcBlack) ? 1 : 0;
  if (low & kMoveCastle) {
    int rook_from, rook_to;
    if (!castling_rook(to, &rook_from, &rook_to)) internal_error("db_unmove");
    b.cells[from] = piece;
    b.cells[to] = 0;
    b.cells[rook_from] = b.cells[rook_to];
    b.cells[rook_to] = 0;
    b.king_cell[colour] = static_cast<uint16_t>(from);
  } else if ((low & kMoveEnPassant) == kMoveEnPassant) {
    b.cells[from] = piece;
    b.cells[to] = 0;
    b.cells[(from & 0xF0) | (to & 0x0F)] = e.taken;
  } else if (low & kMovePromotion) {
    // A promotion is undone by rebuilding a pawn of the same colour and number.
    b.cells[from] = static_cast<int16_t>((colour ? kKindBits[6] : kKindBits[0]) |
                                         (piece & kPcNumberMask));
    b.cells[to] = e.taken;
  } else {
    b.cells[from] = piece;
    b.cells[to] = e.taken;
    if (piece > 0 && (piece & kPcKing)) b.king_cell[colour] = static_cast<uint16_t>(from);
  }
  // last_taken returns to what the move now on top took, 0 at the sentinel.
  b.last_taken = b.undo[b.undo_top].taken;
}

bool db_cell_attacked_by(int cell, bool by_black) {
  // The attacking side's own king cell is passed so that a square next to that king counts as
  // attacked.
  return attacked(db_board, cell, by_black, db_board.king_cell[by_black ? 1 : 0]);
}

// Called before db_move: black_to_move is still the mover, so king is the opponent's king.
bool db_move_may_check(Move move) {
  const DbBoard& b = db_board;
  const uint16_t low = static_cast<uint16_t>(move);
  if (low & (kMoveCastle | kMovePromotion)) return true;
  if ((low & kMoveEnPassant) == kMoveEnPassant) return true;
  const int from = db_cell(move_from_cell(move)), to = db_cell(move_to(move));
  const int king = b.king_cell[b.black_to_move ? 0 : 1];
  // A man leaving a line to the king may uncover a check.
  if (line_step(king, from)) return true;
  const int16_t p = b.cells[from];
  if (p <= 0) return true;
  // A knight checks only when the knight step from its target reaches the king.
  if (p & kPcKnight) return is_knight_step(king - to);
  if (p & kPcPawn) {
    const int up = b.black_to_move ? -16 : 16;
    // A pawn on `to` attacks the two cells diagonally ahead in its moving direction.
    return king == to + up - 1 || king == to + up + 1;
  }
  // A king gives no direct check; any discovered check was caught by the line test above.
  if (p & kPcKing) return false;
  // A slider checks when its target shares a line with the king in a direction it moves along and
  // the cells between are empty, the vacated from cell counting as empty. Rook to e4 (180), king
  // on e8 (244): step 16, cells 196, 212 and 228 must be empty.
  const int step = line_step(to, king);
  if (!step) return false;
  const bool straight = step == 1 || step == -1 || step == 16 || step == -16;
  if (!(p & (straight ? kPcStraight : kPcDiagonal))) return false;
  for (int cell = to + step; cell != king; cell += step)
    if (b.cells[cell] != 0 && cell != from) return false;
  return true;
}

bool db_move_surely_legal(Move move, bool in_check) {
  if (in_check) return false;
  const DbBoard& b = db_board;
  const uint16_t low = static_cast<uint16_t>(move);
  if (low & kMoveCastle) return false;
  if ((low & kMoveEnPassant) == kMoveEnPassant) return false;
  const int from = db_cell(move_from_cell(move));
  const int16_t p = b.cells[from];
  if (p <= 0 || (p & kPcKing)) return false;
  // Before db_move this is the mover's own king; a man on no line through it cannot be pinned, and
  // without check the move cannot expose the king.
  return line_step(b.king_cell[b.black_to_move ? 1 : 0], from) == 0;
}

int db_square_attacked(uint16_t square, uint16_t other_king) {
  // The side not to move attacks, and other_king is its king square for the adjacency test.
  return attacked(db_board, db_cell(square), !db_board.black_to_move, db_cell(other_king)) ? 1
                                                                                           : 0;
}

int db_test_move(Move* move, bool test_legal) {
  const DbBoard& b = db_board;
  // Called after db_move, so the mover is the side not to move.
  const bool mover_black = !b.black_to_move;
  if (test_legal) {
    *move &= ~static_cast<Move>(kMoveMarked);
    bool illegal = db_cell_attacked_by(b.king_cell[mover_black], !mover_black);
    if (!illegal && (*move & kMoveCastle)) {
      const int from = db_cell(move_from_cell(*move));
      const int to = db_cell(move_to(*move));
      const int step = to > from ? 1 : -1;
      // Castling also needs the king's start cell and the passed cell free of attack; the target
      // cell was covered above. e1-g1 tests e1 and f1.
      for (int cell = from; cell != to && !illegal; cell += step)
        illegal = db_cell_attacked_by(cell, !mover_black);
    }
    if (illegal) *move |= kMoveMarked;
  }
  *move &= ~static_cast<Move>(kMoveCheck);
  // The check mark is set or cleared whether or not legality was tested.
  const bool check = db_cell_attacked_by(b.king_cell[!mover_black], mover_black);
  if (check) *move |= kMoveCheck;
  return check ? 1 : 0;
}

bool db_made_move_legal(Move move) {
  const DbBoard& b = db_board;
  const bool mover_black = !b.black_to_move;
  if (db_cell_attacked_by(b.king_cell[mover_black], !mover_black)) return false;
  if (!(move & kMoveCastle)) return true;
  const int from = db_cell(move_from_cell(move));
  const int to = db_cell(move_to(move));
  const int step = to > from ? 1 : -1;
  for (int cell = from; cell != to; cell += step)
    if (db_cell_attacked_by(cell, !mover_black)) return false;
  uint8_t needed;
  switch (to) {
    case kCellH1 - 1: needed = kCastleWhiteKing; break;
    case kCellA1 + 2: needed = kCastleWhiteQueen; break;
    case kCellH8 - 1: needed = kCastleBlackKing; break;
    // Only the four destinations castling_rook accepts are castles, so the default stands for c8.
    default: needed = kCastleBlackQueen; break;
  }
  // The undo entry holds the rights before the move; db_move has already cleared them on the
  // board.
  return (b.undo[b.undo_top].castling & needed) != 0;
}

bool db_made_move_checks() {
  const DbBoard& b = db_board;
  return db_cell_attacked_by(b.king_cell[b.black_to_move ? 1 : 0], !b.black_to_move);
}

bool db_test_move_rules(Move* move) {
  db_test_move(move, true);
  if ((*move & kMoveCastle) && !(*move & kMoveMarked)) {
    // The rights before the move stand in its undo entry.
    const uint8_t before = db_board.undo[db_board.undo_top].castling;
    const uint16_t to = move_to(*move);
    uint8_t needed;
    switch (db_cell(to)) {
      case kCellH1 - 1: needed = kCastleWhiteKing; break;
      case kCellA1 + 2: needed = kCastleWhiteQueen; break;
      case kCellH8 - 1: needed = kCastleBlackKing; break;
      default: needed = kCastleBlackQueen; break;
    }
    if (!(before & needed)) *move |= kMoveMarked;
  }
  return !(*move & kMoveMarked);
}

int db_piece_query(uint16_t square, int kind) {
  if (kind == kQueryTaken)
    return db_board.last_taken > 0 ? piece_index(db_board.last_taken) : kPieceQueryEmpty;
  // The low four bits of the square word are masked off before it becomes a cell.
  if (cell_off_board(square & 0x0FF0)) return kPieceQueryEmpty;
  const int16_t p = db_board.cells[db_cell(square & 0x0FF0)];
  if (p <= 0) return kPieceQueryEmpty;
  // kQueryNumber gives the man's number, 0-31.
  return kind == kQueryNumber ? (p & kPcNumberMask) >> 1 : piece_index(p);
}

// 0-based count of generated moves before the match; the key ignores capture, check and mark bits,
// so a word from any source finds its generated form.
int get_move_index2(Move move) {
  int index = 0;
  const Move key = move & kMoveSquaresPromo;
  bool found = db_for_each_move([&](Move m) {
    if ((m & kMoveSquaresPromo) == key) return true;
    ++index;
    return false;
  });
  if (!found) internal_error("get_move_index2");
  return index;
}

// n is 0-based, the count get_move_index2 returns; the two round-trip only while generation order
// is unchanged.
Move play_move_index(int n, Move* move_out) {
  Move found = 0;
  int index = 0;
  db_for_each_move([&](Move m) {
    if (index++ == n) {
      found = m;
      return true;
    }
    return false;
  });
  if (!found) internal_error("play_move_index");
  db_move(found);
  db_board.last_found = found;
  if (move_out) *move_out = found;
  return found;
}

static int magic_destination(uint16_t to_square) {
  // file * 8 + rank, XOR 56 with Black to move: e4 is 4 * 8 + 3 = 35 with White to move, 35 ^ 56 =
  // 27 with Black.
  return (cell_file(to_square) * 8 + cell_rank(to_square)) ^ (db_board.black_to_move ? 56 : 0);
}

// 1-based count of generated moves landing on the same square, up to and including the match.
int get_magic_index2(Move move, int* destination) {
  const uint16_t to = move_to(move);
  const Move key = move & kMoveSquaresPromo;
  int ordinal = 0;
  bool found = db_for_each_move([&](Move m) {
    if (move_to(m) != to) return false;
    ++ordinal;
    return (m & kMoveSquaresPromo) == key;
  });
  if (!found) internal_error("get_magic_index2");
  if (destination) *destination = magic_destination(to);
  return ordinal;
}

Move play_move_from_magic(int ordinal, Move* move_out, int destination) {
  // Removes the XOR and masks to 0-63, then splits into d / 8 and d % 8 as magic_destination built
  // it: 27 with Black to move gives back 35, file 4 and rank 3.
  const int d = (destination ^ (db_board.black_to_move ? 56 : 0)) & 63;
  const uint16_t to = cell_offset(d / 8, d % 8);
  Move found = 0;
  int count = 0;
  // The ordinal-th generated move to that square is made; an ordinal with no such move, 0
  // included, stops the program.
  db_for_each_move([&](Move m) {
    if (move_to(m) != to) return false;
    if (++count != ordinal) return false;
    found = m;
    return true;
  });
  if (!found) internal_error("play_move_from_magic");
  db_move(found);
  db_board.last_found = found;
  if (move_out) *move_out = found;
  return found;
}

// Unlike play_move_index, n is 1-based and nothing is made; last_found becomes 0 when there are
// fewer than n moves.
int db_nth_move(int n, Move* move_out) {
  Move found = 0;
  int count = 0;
  db_for_each_move([&](Move m) {
    if (++count != n) return false;
    found = m;
    return true;
  });
  db_board.last_found = found;
  if (move_out) *move_out = found;
  return found ? 1 : 0;
}

// The key ignores flags, so the caller's word receives the listed word's capture, check and
// promotion bits; moves marked illegal never resolve.
int db_resolve_move(Move* move, const Move* list) {
  const Move key = *move & kMoveSquaresPromo;
  for (const Move* m = list; *m; ++m) {
    if ((*m & kMoveMarked) || (*m & kMoveSquaresPromo) != key) continue;
    *move = *m;
    db_board.last_found = *m;
    return 0;
  }
  return 1;
}


static int set_start(const PositionRecord* position) {
  if (!position) {
    db_start_position();
    return 0;
  }
  return db_set_position(position);
}

// The start is set first, so earlier moves and the undo stack are discarded.
int db_replay_moves(const Move* moves, const PositionRecord* position, int last) {
  if (int r = set_start(position)) return r;
  return db_walk_list(moves, last, [&](int i) { return db_move(moves[i]); });
}

// Each step rebuilds the static list for the current position before resolving, and moves[i] is
// rewritten to the listed word; 1 << 30 as last lets the walk run to the terminating 0.
int db_verify_moves(Move* moves, const PositionRecord* position) {
  if (set_start(position)) return 1;
  int r = db_walk_list(moves, 1 << 30, [&](int i) {
    Move* list;
    db_legal_moves(&list, true);
    if (db_resolve_move(&moves[i], list)) return 1;
    return db_move(moves[i]);
  });
  return r ? 1 : 0;
}

// Empty squares compare as kNoPiece, so an extra or missing man also counts as a difference;
// returns at the first one.
int db_board_differs(const PositionRecord* record) {
  for (int i = 0; i < 64; ++i) {
    const int16_t p = db_board.cells[db_cell(record_square_code(i))];
    const uint8_t index = p > 0 ? piece_index(p) : kNoPiece;
    if (index != record->squares[i]) return 1;
  }
  return 0;
}

namespace {
// Unset until the board view registers a function; db_display_position does nothing while it is
// null.
DbDisplayFn g_display = nullptr;
}

void set_db_display_fn(DbDisplayFn fn) { g_display = fn; }

void db_display_table(DbDisplayPiece table[32]) {
  // Every slot starts as kNoPiece with square 0, so numbers whose man is off the board stay that
  // way.
  for (int n = 0; n < 32; ++n) table[n] = DbDisplayPiece{kNoPiece, 0};
  for (int i = 0; i < 64; ++i) {
    const uint16_t square = record_square_code(i);
    const int16_t p = db_board.cells[db_cell(square)];
    if (p <= 0) continue;
    // (p & kPcNumberMask) >> 1 recovers the number piece_word_for stored, 0-31.
    table[(p & kPcNumberMask) >> 1] = DbDisplayPiece{piece_index(p), square};
  }
}

void db_display_position() {
  if (!g_display) return;
  DbDisplayPiece table[32];
  db_display_table(table);
  g_display(table);
}
