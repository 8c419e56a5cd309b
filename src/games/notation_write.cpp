// The notation writers (all but descriptive), the letter tables and the game-record hooks.
#include <cstring>

#include "games/db_board.h"
#include "games/game_links.h"
#include "system/program_exit.h"
#include "games/message_source.h"
#include "games/notation.h"
#include "games/notation_internal.h"

// The notation format_move writes in and the game links report; it starts as short algebraic.
uint8_t notation_type = kNotationShort;

using namespace notation_detail;

namespace {

// Indexed by piece kind (a mover code modulo 6, kind 0 the pawn); the seven bytes hold the six
// letters and the terminator.
char g_piece_letters[7] = "PNBRQK";
char g_colour_letters[3] = "WB";
// Set by the first notation_set_letters call; after that load_letters never reads the messages
// again.
bool g_letters_set = false;

// Fills the letter tables from messages 21 and 159 the first time either table is asked for.
void load_letters() {
  if (g_letters_set) return;
  notation_set_letters(message_text(21), message_text(159));
}

class Writer {
 public:
  // Terminates the buffer at once, so a writer that puts nothing still leaves an empty string.
  explicit Writer(char* out) : out_(out) { out_[0] = 0; }
  void put(char c) {
    // The buffer must hold kMoveTextSize bytes: characters past kMoveTextSize - 1 are dropped, and
    // the terminator is rewritten after each one.
    if (n_ < kMoveTextSize - 1) out_[n_++] = c;
    out_[n_] = 0;
  }
  void put(const char* s) {
    while (*s) put(*s++);
  }
  // File 4 and rank 3 come out as "e4".
  void square(uint16_t sq) {
    put(static_cast<char>('a' + file_of(sq)));
    put(static_cast<char>('1' + rank_of(sq)));
  }
  // Counts the characters kept, not those offered.
  int length() const { return n_; }

 private:
  char* out_;
  int n_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- letters
const char* notation_piece_letters() {
  load_letters();
  return g_piece_letters;
}

const char* notation_colour_letters() {
  load_letters();
  return g_colour_letters;
}

void notation_set_letters(const char* pieces, const char* colours) {
  // A message of the wrong length keeps the English letters rather than reading past it.
  std::memcpy(g_piece_letters, pieces && std::strlen(pieces) == 6 ? pieces : "PNBRQK", 7);
  std::memcpy(g_colour_letters, colours && std::strlen(colours) == 2 ? colours : "WB", 3);
  g_letters_set = true;
}

namespace notation_detail {

// Returns the index of the first of the six letters equal to c, or -1; `letters` must hold at
// least six characters.
int letter_kind(const char* letters, char c) {
  for (int k = 0; k < 6; ++k)
    if (letters[k] == c) return k;
  return -1;
}

// Asks the view's own query when one is set, else the rules board, and turns kPieceQueryEmpty into
// -1.
int BoardView::raw(uint16_t square, int kind) const {
  const int r = query ? query(square, kind) : db_piece_query(square, kind);
  return r == kPieceQueryEmpty ? -1 : r;
}

// With `made` set, the board shows the position after that move, and this answers as if it had not
// been played: the mover back on its from square, the captured piece back on its square, and the
// castling rook back in its corner.
int BoardView::piece(uint16_t square) const {
  if (made) {
    const uint16_t from = move_from_cell(made), to = move_to(made);
    if (square == from) return made_mover;
    // An en passant target square was empty before the move.
    if (square == to) return made_victim >= 0 && !is_en_passant(made) ? made_victim : -1;
    // The pawn taken en passant stood on the target's file and the mover's rank.
    if (is_en_passant(made) && square == cell_offset(file_of(to), rank_of(from)))
      return made_victim;
    if (is_castling(made)) {
      const int rank = rank_of(from);
      const bool king_side = file_of(to) == 6;
      // King code 5 gives rook code 3 and king code 11 gives 9, the rook of the same side; file 6
      // means the king-side corner (file 7), otherwise file 0.
      if (square == cell_offset(king_side ? 7 : 0, rank)) return made_mover - 5 + 3;
      // The square the rook lands on was empty before castling.
      if (square == cell_offset(king_side ? 5 : 3, rank)) return -1;
    }
  }
  return raw(square, kQueryPiece);
}

// The target square reads -1 even after a capture, since no number of the taken piece is kept.
int BoardView::number(uint16_t square) const {
  if (made) {
    if (square == move_from_cell(made)) return made_number;
    if (square == move_to(made)) return -1;
  }
  return raw(square, kQueryNumber);
}

// An en passant victim is the other side's pawn: a mover code of 6 or more gives 0, otherwise 6.
int BoardView::victim(Move m) const {
  if (!is_capture(m)) return -1;
  if (is_en_passant(m)) {
    const int mover = piece(move_from_cell(m));
    return mover >= 6 ? 0 : 6;
  }
  return piece(move_to(m));
}

int BoardView::mover(Move m) const {
  int p = piece(move_from_cell(m));
  if (p < 0) return -1;
  // A promoting piece is reported as the pawn of its side (0 or 6), whatever now stands on its
  // square.
  if (is_promotion(m)) p = p >= 6 ? 6 : 0;
  return p;
}

// An occupied from square means the board is before the move. An empty from square with an
// occupied target means the move has been made, so the view records it and answers for the
// position before it.
BoardView view_for_move(Move move, PieceQueryFn query) {
  BoardView v = plain_view(query);
  const uint16_t from = move_from_cell(move), to = move_to(move);
  if (v.raw(from, kQueryPiece) >= 0) return v;
  int mover = v.raw(to, kQueryPiece);
  if (mover < 0) return v;  // nothing on either square: read the board as it is
  if (is_promotion(move)) mover = mover >= 6 ? 6 : 0;
  v.made = move;
  v.made_mover = mover;
  // The moved piece now carries its number on the target square.
  v.made_number = v.raw(to, kQueryNumber);
  // The piece a capture took is read from the target square as kQueryTaken.
  v.made_victim = is_capture(move) ? v.raw(to, kQueryTaken) : -1;
  if (is_en_passant(move)) v.made_victim = mover >= 6 ? 0 : 6;
  return v;
}

// With `tested`, the check and marked bits already in the move give the answer. Otherwise the move
// is played and tested on the rules board, then undone; when db_move refuses the move there is
// nothing to undo.
bool candidate_legal(Move m, bool tested, bool* check) {
  if (tested) {
    *check = (m & kMoveCheck) != 0;
    return !(m & kMoveMarked);
  }
  if (db_move(m) != 0) return false;
  Move t = m;
  const bool ok = db_test_move_rules(&t);
  db_unmove();
  *check = (t & kMoveCheck) != 0;
  return ok;
}

// Numbers 0-15 are White's and 16-31 Black's. Within a side, numbers 0-7 give their own file and
// 8-15 a fixed file. For example, 26 is Black with n = 10, which gives file 5.
int home_file(int number) {
  if (number < 0 || number > 31) return -1;
  const bool black = number >= 16;
  const int n = number & 15;
  if (n < 8) return n;
  switch (n) {
    case 8: return 1;
    case 9: return 6;
    case 10: return black ? 5 : 2;
    case 11: return black ? 2 : 5;
    case 12: return 0;
    case 13: return 7;
    case 14: return 3;
    default: return 4;
  }
}

}  // namespace notation_detail

// ---------------------------------------------------------------- writers
int format_castling(Move move, char* out, bool check) {
  // A king that lands on file 6 is written "O-O"; any other castling is written "O-O-O".
  Writer w(out);
  w.put(file_of(move_to(move)) == 6 ? "O-O" : "O-O-O");
  if (check) w.put('+');
  return w.length();
}

int format_promotion(Move move, char* out, const char* alphabet) {
  Writer w(out);
  if (is_promotion(move)) {
    w.put('=');
    w.put(alphabet[promotion_kind(move)]);
  }
  return w.length();
}

int format_move_coordinate(Move move, char* out, bool check, const char* alphabet) {
  Writer w(out);
  w.square(move_from_cell(move));
  w.square(move_to(move));
  // The promoted piece is written too, so that an under-promotion reads back as itself.
  if (is_promotion(move)) w.put(alphabet[promotion_kind(move)]);
  if (check) w.put('+');
  return w.length();
}

// Writes four digits 1-8: the from file, the from rank, the to file, the to rank. For example,
// e2-e4 gives "5254". On a promotion the last digit names the piece from `move & 3` instead of the
// rank.
int format_move_numeric(Move move, char* out) {
  Writer w(out);
  const uint16_t from = move_from_cell(move), to = move_to(move);
  w.put(static_cast<char>('1' + file_of(from)));
  w.put(static_cast<char>('1' + rank_of(from)));
  w.put(static_cast<char>('1' + file_of(to)));
  static constexpr char kPromotionDigit[4] = {'4', '3', '2', '1'};  // knight .. queen
  w.put(is_promotion(move) ? kPromotionDigit[move & 3] : static_cast<char>('1' + rank_of(to)));
  return w.length();
}

int format_move_long(Move move, char* out, bool check, int mover, const char* alphabet) {
  if (is_castling(move)) return format_castling(move, out, check);
  Writer w(out);
  // An unknown mover (-1) is written as a pawn, with no letter.
  const int kind = mover < 0 ? 0 : mover % 6;
  if (kind != 0) w.put(alphabet[kind]);
  w.square(move_from_cell(move));
  w.put(is_capture(move) ? 'x' : '-');
  w.square(move_to(move));
  // Holds at most "=", a letter and the terminator.
  char promo[4];
  format_promotion(move, promo, alphabet);
  w.put(promo);
  if (check) w.put('+');
  return w.length();
}

int format_move_short(Move move, char* out, const Move* list, bool check, PieceQueryFn query,
                      const char* alphabet) {
  if (is_castling(move)) return format_castling(move, out, check);
  const BoardView view = view_for_move(move, query);
  const int mover = view.mover(move);
  const int kind = mover < 0 ? 0 : mover % 6;
  const uint16_t from = move_from_cell(move), to = move_to(move);
  Writer w(out);
  if (kind != 0) w.put(alphabet[kind]);
  // A pawn capture starts with its from file, as in "exd5".
  if (kind == 0 && is_capture(move)) {
    w.put(static_cast<char>('a' + file_of(from)));
  } else if (kind != 0) {
    // Other pieces of the same kind that can go to the same square.
    const Move* others = list;
    // Without a list, the rules board lists the moves of this mover's code to the target square.
    if (!others) {
      Move* l;
      db_moves_to(&l, true, to, mover);
      others = l;
    }
    bool any = false, same_file = false, same_rank = false;
    for (const Move* m = others; *m; ++m) {
      // Marked moves were found illegal and do not count as rivals.
      if ((*m & kMoveMarked) || move_to(*m) != to) continue;
      const uint16_t f = move_from_cell(*m);
      // Only another piece with the same code (the same kind and colour) counts.
      if (f == from || view.piece(f) != mover) continue;
      any = true;
      same_file |= file_of(f) == file_of(from);
      same_rank |= rank_of(f) == rank_of(from);
    }
    // The file is written when a rival shares the rank or no rival shares the file, and the rank
    // when one shares the file. Knights on b1 and f1 going to d2 give "Nbd2"; rooks on a1 and a5
    // going to a3 give "R1a3".
    if (same_rank || (any && !same_file)) w.put(static_cast<char>('a' + file_of(from)));
    if (same_file) w.put(static_cast<char>('1' + rank_of(from)));
  }
  if (is_capture(move)) w.put('x');
  w.square(to);
  char promo[4];
  format_promotion(move, promo, alphabet);
  w.put(promo);
  if (check) w.put('+');
  return w.length();
}

int format_move_as(int type, Move move, char* out, const Move* list, bool check,
                   PieceQueryFn query, const char* alphabet) {
  // Any type not listed is written as short algebraic.
  switch (type) {
    case kNotationCoordinate: return format_move_coordinate(move, out, check, alphabet);
    case kNotationLong:
      return format_move_long(move, out, check, view_for_move(move, query).mover(move),
                              alphabet);
    case kNotationDescriptive:
      return format_move_descriptive(move, out, list, check, query, alphabet);
    case kNotationNumeric: return format_move_numeric(move, out);
    default: return format_move_short(move, out, list, check, query, alphabet);
  }
}

// `check` is read as a flag, except kCheckCompute, which plays the move on the rules board, tests
// it for check and undoes it. Passing a list together with kCheckCompute raises internal error
// "check-1".
int format_move(Move move, char* out, const Move* list, int check, PieceQueryFn query,
                const char* alphabet) {
  bool checks = check != 0;
  if (check == kCheckCompute) {
    if (list) internal_error("check-1");
    Move tested = move;
    db_move(move);
    checks = db_test_move(&tested, false) != 0;
    db_unmove();
  }
  return format_move_as(notation_type, move, out, list, checks, query, alphabet);
}

// ---------------------------------------------------------------- the game record's texts
namespace {

// Copies a text into a fixed field, cut to fit.
void copy_field(char* field, size_t size, const char* text, int length) {
  // A text longer than the field is cut: a length of 10 into a 9-byte field keeps 8 characters.
  const size_t n = static_cast<size_t>(length) < size - 1 ? static_cast<size_t>(length) : size - 1;
  std::memcpy(field, text, n);
  field[n] = 0;
}

}  // namespace

void write_record_move_texts(Move move, PieceQueryFn query, const Move* list, bool check,
                             char short_text[9], char descriptive_text[12]) {
  char text[kMoveTextSize];
  // The record's texts use kPlaceholderLetters, not the language letters; both formats share one
  // buffer, each copied out before the next overwrites it.
  int n = format_move_short(move, text, list, check, query, kPlaceholderLetters);
  copy_field(short_text, 9, text, n);
  n = format_move_descriptive(move, text, list, check, query, kPlaceholderLetters);
  copy_field(descriptive_text, 12, text, n);
}

// The check mark is taken from the move's own kMoveCheck bit.
int write_fresh_move_text(char* out, Move move, int mover, int type) {
  if (type == kNotationNumeric) return format_move_numeric(move, out);
  return format_move_long(move, out, (move & kMoveCheck) != 0, mover, notation_piece_letters());
}

void notation_install_game_links() {
  // Only two hooks are changed: the current links are copied, edited and stored back, so the
  // others stay as they were.
  GameLinks links = game_links();
  links.notation_type = [] { return static_cast<int>(notation_type); };
  links.language_piece_letters = notation_piece_letters;
  set_game_links(links);
}
