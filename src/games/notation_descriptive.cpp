// Descriptive notation: P-K4, N-QB3, QNxP, PxPep, P-K8/Q, checks as "ch". Squares are named
// from the mover's side: the wing (the queen's letter for files a-d, the king's for e-h), the
// file's piece letter (R, N, B; none on the d- and e-files) and the rank counted from the
// mover's first rank. A piece is named by its home file when another piece of its kind could
// make a comparable move (QN, KR, QBP).
#include <cstring>

#include "games/db_board.h"
#include "games/notation.h"
#include "games/notation_internal.h"

using namespace notation_detail;

namespace {

constexpr uint8_t kAllFiles = 0xFF;

// Piece kind whose letter names a file (rook a/h, knight b/g, bishop c/f); 0 for d and e.
constexpr int kFileLetterKind[8] = {3, 1, 2, 0, 0, 2, 1, 3};

bool queen_wing(int file) { return file <= 3; }
// The file of a wing that has no letter of its own (d for the queen's wing, e for the king's).
int plain_file(bool queen_side) { return queen_side ? 3 : 4; }
int file_of_kind(int kind, bool queen_side) {
  for (int f = 0; f < 8; ++f)
    if (kFileLetterKind[f] == kind && queen_wing(f) == queen_side) return f;
  return -1;
}
uint8_t bit(int file) { return static_cast<uint8_t>(1u << file); }

// Letters before a rank digit or a piece letter: [wing][file letter] -> the files they name;
// 0 when they are not such a run. `piece` is the kind named after them, or -1 for a square.
uint8_t files_named(const char* letters, const char* run, int n, int piece) {
  if (n == 0) return kAllFiles;
  int wing = -1;  // 1 queen's side, 0 king's side
  int i = 0;
  const int first = letter_kind(letters, run[0]);
  if (first == 4 || first == 5) {
    wing = first == 4 ? 1 : 0;
    ++i;
  }
  int file_kind = 0;
  if (i < n) {
    const int k = letter_kind(letters, run[i]);
    if (k < 1 || k > 3) return 0;
    file_kind = k;
    ++i;
  }
  if (i != n) return 0;
  if (file_kind) {
    if (wing < 0) return bit(file_of_kind(file_kind, true)) | bit(file_of_kind(file_kind, false));
    return bit(file_of_kind(file_kind, wing == 1));
  }
  // A wing alone: before a piece whose letter also names files, that file of the wing (QN is
  // the queen's knight), else the wing's plain file (QP, KQ).
  if (piece >= 1 && piece <= 3) return bit(file_of_kind(piece, wing == 1));
  return bit(plain_file(wing == 1));
}

// Reads a run of piece letters.
int read_letters(const char* letters, const char*& p, char* run, int max) {
  int n = 0;
  while (*p && letter_kind(letters, *p) >= 0) {
    if (n == max) return -1;
    run[n++] = *p++;
  }
  return n;
}

struct Designation {
  int kind = -1;
  uint8_t files = kAllFiles;
};

// A run of letters naming a piece: [wing][file letter] piece.
bool designation_from(const char* letters, const char* run, int n, Designation* d) {
  if (n < 1) return false;
  d->kind = letter_kind(letters, run[n - 1]);
  d->files = files_named(letters, run, n - 1, d->kind);
  return d->kind >= 0 && d->files != 0;
}

struct SquareSet {
  uint8_t files = kAllFiles;
  int digit = 0;  // 1-8 from the mover's side
};

// [wing][file letter] digit.
bool read_square(const char* letters, const char*& p, SquareSet* s) {
  char run[3];
  const char* q = p;
  const int n = read_letters(letters, q, run, 2);
  if (n < 0 || *q < '1' || *q > '8') return false;
  s->files = files_named(letters, run, n, -1);
  if (!s->files) return false;
  s->digit = *q++ - '0';
  p = q;
  return true;
}

bool square_fits(const SquareSet& s, uint16_t square, bool black) {
  return (s.files & bit(file_of(square))) && rank_digit(rank_of(square), black) == s.digit;
}

}  // namespace

int notation_detail::parse_descriptive_view(const char** cursor, Move* move, const Move* list,
                                            bool tested, const BoardView& view,
                                            const char* letters) {
  const char* p = *cursor;
  char run[6];
  int n = read_letters(letters, p, run, 3);
  Designation piece;
  if (n <= 0 || !designation_from(letters, run, n, &piece)) return kParseNotMove;

  bool from_given = false;
  SquareSet from;
  if (*p == '(') {
    ++p;
    if (!read_square(letters, p, &from) || *p != ')') return kParseNotMove;
    ++p;
    from_given = true;
  }

  bool capture;
  Designation victim;
  bool dest_given = false;
  SquareSet dest;
  if (*p == '-') {
    capture = false;
    ++p;
    if (!read_square(letters, p, &dest)) return kParseNotMove;
    dest_given = true;
  } else if (*p == 'x' || *p == 'X') {
    capture = true;
    ++p;
    n = read_letters(letters, p, run, 5);
    if (n <= 0) return kParseNotMove;
    if (*p >= '1' && *p <= '8') {
      // The last letters before the digit name the square, the rest the victim.
      bool split = false;
      for (int k = n - 1 < 2 ? n - 1 : 2; k >= 0 && !split; --k) {
        const uint8_t files = files_named(letters, run + n - k, k, -1);
        if (!files || !designation_from(letters, run, n - k, &victim)) continue;
        dest.files = files;
        dest.digit = *p++ - '0';
        dest_given = split = true;
      }
      if (!split) return kParseNotMove;
    } else if (!designation_from(letters, run, n, &victim)) {
      return kParseNotMove;
    }
  } else {
    return kParseNotMove;
  }

  bool en_passant = false;
  if (std::strncmp(p, "e.p.", 4) == 0) {
    p += 4;
    en_passant = true;
  } else if (p[0] == 'e' && p[1] == 'p') {
    p += 2;
    en_passant = true;
  }
  int promotion = -1;
  if ((*p == '/' || *p == '=') && letter_kind(letters, p[1]) >= 1 &&
      letter_kind(letters, p[1]) <= 4) {
    promotion = letter_kind(letters, p[1]);
    p += 2;
  }
  if (*p == '+') ++p;
  else if (p[0] == 'c' && p[1] == 'h') p += 2;

  int found = 0;
  Move first = 0;
  for (const Move* m = list; *m; ++m) {
    const Move c = *m;
    if (tested && (c & kMoveMarked)) continue;
    const uint16_t f = move_from_cell(c), t = move_to(c);
    const int mover = view.piece(f);
    if (mover < 0 || mover % 6 != piece.kind) continue;
    const bool black = mover >= 6;
    if (piece.files != kAllFiles) {
      // A piece is named by its home file, or by the file it stands on.
      const int home = home_file(view.number(f));
      if (!(piece.files & bit(file_of(f))) && (home < 0 || !(piece.files & bit(home))))
        continue;
    }
    if (from_given && !square_fits(from, f, black)) continue;
    if (is_capture(c) != capture) continue;
    if (capture) {
      const int v = view.victim(c);
      if (v < 0 || v % 6 != victim.kind) continue;
      if (victim.files != kAllFiles) {
        const int home = home_file(view.number(t));
        if (!(victim.files & bit(file_of(t))) && (home < 0 || !(victim.files & bit(home))))
          continue;
      }
    }
    if (dest_given && !square_fits(dest, t, black)) continue;
    if (en_passant && !is_en_passant(c)) continue;
    if (promotion >= 0 && (!is_promotion(c) || promotion_kind(c) != promotion)) continue;
    bool check;
    if (!candidate_legal(c, tested, &check)) continue;
    if (found++ == 0) first = c;
  }
  if (found == 0) return kParseNoSuchMove;
  if (found > 1) return kParseAmbiguous;
  *move = first;
  *cursor = p;
  return kParseFound;
}

// ---------------------------------------------------------------- the writer
namespace {

class DescriptiveWriter {
 public:
  DescriptiveWriter(Move move, const Move* list, bool check, PieceQueryFn query,
                    const char* letters)
      : move_(move), list_(list), check_(check), view_(view_for_move(move, query)),
        letters_(letters) {
    mover_ = view_.mover(move);
    kind_ = mover_ < 0 ? 0 : mover_ % 6;
    black_ = mover_ >= 6;
    home_ = home_file(view_.number(move_from_cell(move)));
    victim_ = view_.victim(move);
  }

  int write(char* out) {
    Move* own_list = nullptr;
    if (!list_) {
      db_legal_moves(&own_list, true);
      list_ = own_list;
    }
    const bool designate = designation_needed();
    // The plain form first; when it does not read back as this move alone (pieces of one kind
    // sharing a home file), a fuller destination, then the from square.
    compose(out, designate, designate, false, false);
    if (reads_back(out)) return static_cast<int>(std::strlen(out));
    compose(out, true, true, true, false);
    if (reads_back(out)) return static_cast<int>(std::strlen(out));
    compose(out, false, false, true, true);
    return static_cast<int>(std::strlen(out));
  }

 private:
  bool fits_kind(Move m) const {
    return view_.piece(move_from_cell(m)) == mover_ && !(m & kMoveMarked);
  }
  bool comparable(Move m) const {
    if (!fits_kind(m) || is_capture(m) != is_capture(move_)) return false;
    if (is_capture(m)) {
      const int v = view_.victim(m);
      if (v < 0 || victim_ < 0 || v % 6 != victim_ % 6) return false;
    }
    return true;
  }

  // Another piece of the mover's kind going to the same square, or, for a capture, taking a
  // piece of the same kind anywhere.
  bool designation_needed() const {
    for (const Move* m = list_; *m; ++m) {
      if (!comparable(*m) || move_from_cell(*m) == move_from_cell(move_)) continue;
      if (is_capture(move_) || move_to(*m) == move_to(move_)) return true;
    }
    return false;
  }

  // Other moves the text could still mean: comparable, by a piece the designation names.
  bool other_candidate(Move m, bool designated) const {
    if (!comparable(m) || same_squares(m, move_)) return false;
    if (designated && home_file(view_.number(move_from_cell(m))) != home_) return false;
    return true;
  }

  void put(char c) {
    if (n_ < kMoveTextSize - 1) out_[n_++] = c;
    out_[n_] = 0;
  }
  void put_letter(int kind) { put(letters_[kind]); }

  // [wing][file letter]rank of a square from the mover's side.
  void put_square(uint16_t square, bool with_wing) {
    const int f = file_of(square);
    if (with_wing || kFileLetterKind[f] == 0) put_letter(queen_wing(f) ? 4 : 5);
    if (kFileLetterKind[f]) put_letter(kFileLetterKind[f]);
    put(static_cast<char>('0' + rank_digit(rank_of(square), black_)));
  }

  void put_designation() {
    if (home_ < 0) {
      put_letter(kind_);
      return;
    }
    put_letter(queen_wing(home_) ? 4 : 5);
    const int file_kind = kFileLetterKind[home_];
    if (file_kind) put_letter(file_kind);
    if (kind_ == 0 || file_kind != kind_) put_letter(kind_);
  }

  void compose(char* out, bool designate, bool designated_filter, bool full_destination,
               bool from_square) {
    out_ = out;
    n_ = 0;
    out_[0] = 0;
    if (from_square) {
      put_letter(kind_);
      put('(');
      put_square(move_from_cell(move_), true);
      put(')');
    } else if (designate) {
      put_designation();
    } else {
      put_letter(kind_);
    }
    const uint16_t to = move_to(move_);
    const int mirror_file = 7 - file_of(to);
    bool destination = true, mirrored = false;
    if (!from_square) {
      bool another = false;
      for (const Move* m = list_; *m; ++m) {
        if (!other_candidate(*m, designated_filter)) continue;
        another = true;
        if (file_of(move_to(*m)) == mirror_file && rank_of(move_to(*m)) == rank_of(to))
          mirrored = true;
      }
      if (is_capture(move_)) destination = another || full_destination;
    }
    if (is_capture(move_)) {
      put('x');
      put_letter(victim_ < 0 ? 0 : victim_ % 6);
    } else {
      put('-');
    }
    if (destination) put_square(to, full_destination || mirrored);
    if (is_en_passant(move_)) {
      put('e');
      put('p');
    }
    if (is_promotion(move_)) {
      put('/');
      put_letter(promotion_kind(move_));
    }
    if (check_) {
      put('c');
      put('h');
    }
  }

  bool reads_back(const char* text) const {
    const char* p = text;
    Move found = 0;
    const int r = parse_descriptive_view(&p, &found, list_, true, view_, letters_);
    return r == kParseFound && same_squares(found, move_) &&
           ((found ^ move_) & (kMovePromotion | 3)) == 0;
  }

  Move move_;
  const Move* list_;
  bool check_;
  BoardView view_;
  const char* letters_;
  int mover_ = 0, kind_ = 0, home_ = -1, victim_ = -1;
  bool black_ = false;
  char* out_ = nullptr;
  int n_ = 0;
};

}  // namespace

int format_move_descriptive(Move move, char* out, const Move* list, bool check,
                            PieceQueryFn query, const char* alphabet) {
  if (is_castling(move)) return format_castling(move, out, check);
  return DescriptiveWriter(move, list, check, query, alphabet).write(out);
}
