// The notation readers (castling, coordinate, long algebraic, numeric, short algebraic) and the
// detection of the notation a move text is written in.
#include <cctype>
#include <cstring>
#include <string>

#include "games/db_board.h"
#include "games/notation.h"
#include "games/notation_internal.h"

using namespace notation_detail;

namespace {

// The digit zero and both letter cases are accepted, so 0-0, O-O and o-o all read as castling.
bool is_castle_char(char c) { return c == '0' || c == 'O' || c == 'o'; }
bool is_file_char(char c) { return (c >= 'a' && c <= 'h') || (c >= 'A' && c <= 'H'); }
bool is_rank_char(char c) { return c >= '1' && c <= '8'; }
int file_value(char c) { return std::tolower(static_cast<unsigned char>(c)) - 'a'; }

// Kind (1-5) of a piece letter of the alphabet or a figurine, -1 otherwise.
int piece_letter(const char* letters, char c) {
  // The alphabet is tried before the figurines. Kind 0 (the pawn letter) counts as no letter,
  // because pawn moves carry none.
  int k = letter_kind(letters, c);
  if (k < 0) k = letter_kind(kFigurineLetters, c);
  return k >= 1 ? k : -1;
}

// A promotion letter (knight to queen) of the alphabet in either case, -1 otherwise.
int promotion_letter(const char* letters, char c) {
  // Letters 1-4 of the alphabet are compared without regard to case, so e8=q and e8=Q give the
  // same kind.
  for (int k = 1; k <= 4; ++k)
    if (std::toupper(static_cast<unsigned char>(letters[k])) ==
        std::toupper(static_cast<unsigned char>(c)))
      return k;
  const int f = letter_kind(kFigurineLetters, c);
  return f >= 1 && f <= 4 ? f : -1;
}

// A promotion named to a piece a pawn cannot become ("a8=K", "a8=P", "a8=", "a8K").
constexpr int kBadPromotion = -2;

// Reads an optional promotion: a letter, or "=" and a letter. 0 when there is none,
// kBadPromotion for one that names no knight, bishop, rook or queen.
int read_promotion(const char* letters, const char*& p) {
  // After "=", a missing letter or a letter that is no promotion piece, as in "a8=" or "a8=K",
  // counts as a bad promotion.
  if (*p == '=') {
    const int k = promotion_letter(letters, p[1]);
    if (k <= 0) return kBadPromotion;
    p += 2;
    return k;
  }
  const int k = promotion_letter(letters, *p);
  if (k > 0) ++p;
  else if (*p && letter_kind(letters, *p) == 5) return kBadPromotion;  // the king's letter
  return k > 0 ? k : 0;
}

// Castling forms: -1 not one, 0 found (move set, cursor moved), 2 no such legal move.
int read_castling(const char** cursor, Move* move, const Move* list, bool tested,
                  bool descriptive_check) {
  const char* p = *cursor;
  // Needs three characters in the form X-X, and a further -X makes it the long castling.
  if (!is_castle_char(p[0]) || p[1] != '-' || !is_castle_char(p[2])) return -1;
  p += 3;
  bool long_side = false;
  if (p[0] == '-' && is_castle_char(p[1])) {
    long_side = true;
    p += 2;
  }
  if (*p == '+') ++p;
  else if (descriptive_check && p[0] == 'c' && p[1] == 'h') p += 2;
  for (const Move* m = list; *m; ++m) {
    // The long castling must land the king on file 2 and the short castling on file 6.
    if (!is_castling(*m) || file_of(move_to(*m)) != (long_side ? 2 : 6)) continue;
    bool check;
    if (tested && (*m & kMoveMarked)) continue;
    if (!candidate_legal(*m, tested, &check)) continue;
    *move = *m;
    *cursor = p;
    return kParseFound;
  }
  return kParseNoSuchMove;
}

// Coordinate (type 0) and long algebraic (type 3): [piece] from [-x] to [promotion] [+].
int read_coordinate(int type, const char* letters, const char** cursor, Move* move,
                    const Move* list, bool tested) {
  const char* p = *cursor;
  // In long notation, a leading piece letter is skipped only when a square follows it. The letter
  // is not checked against the board.
  if (type == kNotationLong && letter_kind(letters, *p) >= 0 && is_file_char(p[1]) &&
      is_rank_char(p[2]))
    ++p;
  if (!is_file_char(p[0]) || !is_rank_char(p[1])) return kParseNotMove;
  const uint16_t from = cell_offset(file_value(p[0]), p[1] - '1');
  p += 2;
  // The separator is optional and is not checked against the move, so e2e4, e2-e4 and e2xe4 all
  // read the same.
  if (*p == '-' || *p == 'x' || *p == 'X') ++p;
  if (!is_file_char(p[0]) || !is_rank_char(p[1])) return kParseNotMove;
  const uint16_t to = cell_offset(file_value(p[0]), p[1] - '1');
  p += 2;
  const int promotion = read_promotion(letters, p);
  if (promotion == kBadPromotion) return kParseNoSuchMove;
  if (*p == '+') ++p;
  *cursor = p;
  for (const Move* m = list; *m; ++m) {
    if (move_from_cell(*m) != from || move_to(*m) != to) continue;
    // Without a promotion letter, the first promotion in the list that has these squares is taken.
    if (promotion > 0 && (!is_promotion(*m) || promotion_kind(*m) != promotion)) continue;
    bool check;
    if (!candidate_legal(*m, tested, &check)) continue;
    *move = *m;
    return kParseFound;
  }
  return kParseNoSuchMove;
}

// Numeric (type 5): four digits 1-8. A promotion's last digit names the piece (1 queen, 2 rook,
// 3 bishop, 4 knight) in place of the rank.
int read_numeric(const char** cursor, Move* move, const Move* list, bool tested) {
  const char* p = *cursor;
  for (int i = 0; i < 4; ++i)
    if (!is_rank_char(p[i])) return kParseNotMove;
  // Digits are 1-based. For "7163", the from square is file 6, rank 0, and the destination file is
  // 5.
  const uint16_t from = cell_offset(p[0] - '1', p[1] - '1');
  const int to_file = p[2] - '1', last = p[3] - '0';
  *cursor = p + 4;
  for (const Move* m = list; *m; ++m) {
    if (move_from_cell(*m) != from || file_of(move_to(*m)) != to_file) continue;
    // For a promotion, the last digit is 5 minus the kind, so a queen (4) gives 1 and a knight (1)
    // gives 4. For any other move it is the rank plus one, so "7163" goes to rank 2.
    if (is_promotion(*m) ? 5 - promotion_kind(*m) != last : rank_of(move_to(*m)) != last - 1)
      continue;
    bool check;
    if (!candidate_legal(*m, tested, &check)) continue;
    *move = *m;
    return kParseFound;
  }
  return kParseNoSuchMove;
}

// A value of -1 means that part of the square was not written.
struct SquarePart {
  int file = -1, rank = -1;
  bool empty() const { return file < 0 && rank < 0; }
  bool complete() const { return file >= 0 && rank >= 0; }
};

SquarePart read_part(const char*& p) {
  SquarePart s;
  // Only lower-case files are read here, unlike the coordinate reader.
  if (*p >= 'a' && *p <= 'h') s.file = *p++ - 'a';
  if (is_rank_char(*p)) s.rank = *p++ - '1';
  return s;
}

// Short algebraic (types 1 and 2): [piece] [from hint] [x] to [promotion] [+].
int read_short(const char* letters, const char** cursor, Move* move, const Move* list,
               const BoardView& view, bool tested) {
  const char* p = *cursor;
  int kind = piece_letter(letters, *p);
  if (kind > 0) ++p;
  else kind = 0;
  SquarePart first = read_part(p);
  bool capture = false;
  if (*p == 'x' || *p == 'X') {
    capture = true;
    ++p;
  }
  SquarePart second = read_part(p);
  SquarePart hint, dest;
  // A complete second square is the destination, with the first part as a from hint, as in Nbd2 or
  // exd5. A single complete square with no capture mark is the destination itself, as in e4.
  // Anything else is not a move.
  if (second.complete()) {
    hint = first;
    dest = second;
  } else if (second.empty() && !capture && first.complete()) {
    dest = first;
  } else {
    return kParseNotMove;
  }
  const int promotion = read_promotion(letters, p);
  if (promotion == kBadPromotion) return kParseNoSuchMove;
  bool need_check = false;
  // A "+" keeps only candidates that give check. A "#" is not consumed.
  if (*p == '+') {
    need_check = true;
    ++p;
  }
  const uint16_t to = cell_offset(dest.file, dest.rank);
  int found = 0;
  Move first_found = 0;
  for (const Move* m = list; *m; ++m) {
    const Move c = *m;
    // The piece must come from the view and not from the move word, so a missing letter (kind 0)
    // matches only pawns.
    if (move_to(c) != to || (tested && (c & kMoveMarked))) continue;
    if (capture && !is_capture(c)) continue;
    const uint16_t f = move_from_cell(c);
    if (hint.file >= 0 && file_of(f) != hint.file) continue;
    if (hint.rank >= 0 && rank_of(f) != hint.rank) continue;
    const int piece = view.piece(f);
    if (piece < 0 || piece % 6 != kind) continue;
    if (promotion > 0 && (!is_promotion(c) || promotion_kind(c) != promotion)) continue;
    bool check;
    if (!candidate_legal(c, tested, &check)) continue;
    if (need_check && !check) continue;
    if (found++ == 0) first_found = c;
  }
  // Every fitting candidate is counted. When more than one fits, the result is ambiguous and the
  // cursor stays where it was.
  if (found == 0) return kParseNoSuchMove;
  if (found > 1) return kParseAmbiguous;
  *move = first_found;
  *cursor = p;
  return kParseFound;
}

}  // namespace

int parse_castling(char first, const char** cursor, Move* move, const Move* list) {
  // The text must begin with `first`, and it is resolved only against a tested list.
  if (!cursor || !*cursor || **cursor != first) return 0;
  return read_castling(cursor, move, list, true, false) == kParseFound ? 1 : 0;
}

int parse_move_as(int type, const char* letters, const char** cursor, Move* move,
                  const Move* list, PieceQueryFn query) {
  // A query means the list's marks are trusted, while a null query tests each candidate on the
  // rules board.
  const bool tested = query != nullptr;
  // Castling is tried first in every notation. Only -1, meaning the text is not a castling text,
  // goes on to the notation's own reader.
  const int castling = read_castling(cursor, move, list, tested, type == kNotationDescriptive);
  if (castling >= 0) return castling;
  switch (type) {
    case kNotationCoordinate:
    case kNotationLong: return read_coordinate(type, letters, cursor, move, list, tested);
    case kNotationNumeric: return read_numeric(cursor, move, list, tested);
    case kNotationDescriptive:
      return parse_descriptive_view(cursor, move, list, tested, plain_view(query), letters);
    // Short and figurine notation (1 and 2), and any other value, use the short reader with the
    // figurines accepted as letters.
    default: return read_short(letters, cursor, move, list, plain_view(query), tested);
  }
}

int parse_move(const char** cursor, Move* move, const Move* list, PieceQueryFn query) {
  return parse_move_as(notation_type, notation_piece_letters(), cursor, move, list, query);
}

// ---------------------------------------------------------------- detection
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The text without a check mark at its end ("+", "#" or the descriptive "ch").
std::string without_check(const std::string& s) {
  if (!s.empty() && (s.back() == '+' || s.back() == '#')) return s.substr(0, s.size() - 1);
  // "ch" is stripped only from texts longer than two characters, so a text that is just "ch" is
  // kept.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, "ch") == 0) return s.substr(0, s.size() - 2);
  return s;
}

bool same_text(const std::string& token, const char* text) {
  const std::string t = lower(text);
  // Both texts are compared whole and then again without their check marks, so "nf3" matches
  // "Nf3+" and "nf3+" matches "Nf3".
  return token == t || without_check(token) == without_check(t);
}

}  // namespace

int notation_detect_move(const char* token, const Move* list) {
  const std::string t = lower(token);
  if (t.empty()) return 0;
  const char* letters = notation_piece_letters();
  char text[kMoveTextSize];
  for (const Move* m = list; *m; ++m) {
    // Moves marked illegal in the tested list are never matched.
    if (*m & kMoveMarked) continue;
    const bool check = (*m & kMoveCheck) != 0;
    int type = -1;
    format_move_coordinate(*m, text, check, letters);
    // The first four characters are also compared, so "e7e8" matches e7e8Q and "e2e4" matches a
    // checking e2e4+.
    if (same_text(t, text) || t == lower(std::string(text, 4))) type = kNotationCoordinate;
    if (type < 0) {
      // The mover is read from the rules board, which must stand in the list's position.
      const int mover = plain_view(db_piece_query).mover(*m);
      format_move_long(*m, text, check, mover, letters);
      const char* squares = text;
      // Long text is also compared without its piece letter, so "g1-f3" matches Ng1-f3.
      if (letter_kind(letters, text[0]) >= 0 && is_file_char(text[1])) ++squares;
      if (same_text(t, text) || same_text(t, squares)) type = kNotationLong;
    }
    if (type < 0) {
      format_move_numeric(*m, text);
      if (same_text(t, text)) type = kNotationNumeric;
    }
    if (type < 0) {
      format_move_short(*m, text, list, check, db_piece_query, letters);
      if (same_text(t, text)) type = kNotationShort;
    }
    if (type < 0) {
      format_move_descriptive(*m, text, list, check, db_piece_query, letters);
      if (same_text(t, text)) type = kNotationDescriptive;
    }
    // The first move of the list that matches in any notation sets notation_type. For each move,
    // the notations are tried in the order coordinate, long, numeric, short, descriptive.
    if (type >= 0) {
      notation_type = static_cast<uint8_t>(type);
      return 1;
    }
  }
  return 0;
}
