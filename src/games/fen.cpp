/*
 * Parses and writes FEN placements for a PositionRecord whose squares run rank * 8 + file from a1,
 * with PieceIndex 0–5 for White and 6–11 for Black in letter-set order. fen_read tries the
 * language letters quietly before the English set, and both go through read_placement; the writers
 * reverse that layout.
 */
#include "games/fen.h"

#include <cctype>
#include <cstring>

#include "games/notation.h"

namespace {

bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

int to_upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }
int to_lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// PieceIndex of a placement letter: the set's letter upper case for White, lower case for
// Black; -1 when it is none.
int piece_of_letter(char c, const char* pieces) {
  for (int k = 0; k < 6; ++k) {
    if (c == to_upper(pieces[k])) return k;
    if (c == to_lower(pieces[k])) return k + 6;
  }
  return -1;
}

bool read_placement(const char*& p, PositionRecord* record, const char* pieces,
                    std::string* error) {
  // The record is zeroed and every square set to kNoPiece before any letter is placed, so side,
  // flags and counter stay 0 unless set later.
  std::memset(record, 0, sizeof *record);
  std::memset(record->squares, kNoPiece, sizeof record->squares);
  int rank = 7, file = 0;
  bool slash = false;  // a "/" was read at the start of this rank
  while (*p && !is_blank(*p)) {
    const char c = *p;
    const std::string where = " in rank " + std::to_string(rank + 1);
    if (rank < 0) return fail(error, "text follows the eighth rank of the placement");
    if (c == '/') {
      // One "/" is allowed only where a rank starts, even before the first rank; "//" or a slash
      // after file 0 is refused.
      if (file != 0 || slash) return fail(error, "\"/\" in the middle of a rank" + where);
      slash = true;
      ++p;
      continue;
    }
    int run = 0;
    if ((c == '+' || c == '-') && std::isdigit(static_cast<unsigned char>(p[1]))) {
      return fail(error, "a signed number of empty squares" + where);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      long n = 0;
      // Adjacent digits form one number, and reading stops once it passes 8: "44" reads as 44 and
      // is refused, while "4" at file 4 fills the rank.
      while (std::isdigit(static_cast<unsigned char>(*p))) {
        n = n * 10 + (*p++ - '0');
        if (n > 8) break;
      }
      if (n < 1 || n > 8 - file)
        return fail(error, "the number of empty squares does not fit" + where);
      run = static_cast<int>(n);
    } else if (c == '-') {
      ++p;
      run = 1;
    } else {
      const int piece = piece_of_letter(c, pieces);
      if (piece < 0) return fail(error, std::string("unexpected character '") + c + "'" + where);
      record->squares[rank * 8 + file] = static_cast<uint8_t>(piece);
      ++p;
      run = 1;
    }
    file += run;
    // Completing a rank moves down one and resets the slash flag; after rank 1 the rank becomes
    // -1, and any further non-blank character is refused.
    if (file == 8) {
      --rank;
      file = 0;
      slash = false;
    }
  }
  if (rank >= 0) return fail(error, "the placement ends before the last square");
  return true;
}

}  // namespace

const char* fen_read_letters(const char* text, PositionRecord* record, const char* pieces,
                             const char* colours, std::string* error) {
  if (!text) return nullptr;
  const char* p = text;
  while (is_blank(*p)) ++p;
  if (!read_placement(p, record, pieces, error)) return nullptr;
  const char* q = p;
  while (is_blank(*q)) ++q;
  // The side field is optional; without it the zeroed side stays White and the returned pointer
  // sits just after the placement.
  if (*q) {
    // The side field: Black when its letter is the black colour letter, in either case.
    record->side = to_lower(*q) == to_lower(colours[1]) ? 1 : 0;
    while (*q && !is_blank(*q)) ++q;
    p = q;
  }
  return p;
}

const char* fen_read(const char* text, PositionRecord* record, std::string* error) {
  const char* pieces = notation_piece_letters();
  const char* colours = notation_colour_letters();
  // Language letters are tried silently, and only when they differ from the English set, so any
  // error text describes the English reading.
  if (std::strcmp(pieces, "PNBRQK") != 0 || std::strcmp(colours, "WB") != 0) {
    if (const char* end = fen_read_letters(text, record, pieces, colours, nullptr)) return end;
  }
  return fen_read_letters(text, record, "PNBRQK", "WB", error);
}

std::string fen_write(const PositionRecord& record, const char* pieces, const char* colours) {
  std::string out;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const uint8_t p = record.squares[rank * 8 + file];
      // Values above 11 count as empty and runs of them become a digit: a rank holding only a
      // white king on e1 writes "4K3".
      if (p > 11) {
        ++empty;
        continue;
      }
      if (empty) out += static_cast<char>('0' + empty);
      empty = 0;
      out += static_cast<char>(p < 6 ? to_upper(pieces[p]) : to_lower(pieces[p - 6]));
    }
    if (empty) out += static_cast<char>('0' + empty);
    if (rank) out += '/';
  }
  out += ' ';
  out += static_cast<char>(to_lower(colours[record.side ? 1 : 0]));
  return out;
}

std::string fen_full_text(const PositionRecord& record) {
  std::string out = fen_write(record);
  auto at = [&](int file, int rank) { return record.squares[rank * 8 + file]; };
  std::string castling;
  // A castling letter only needs the king and rook on their home squares: a white king on e1 with
  // a rook on h1 adds "K".
  if (at(4, 0) == 5) {
    if (at(7, 0) == 3) castling += 'K';
    if (at(0, 0) == 3) castling += 'Q';
  }
  if (at(4, 7) == 11) {
    if (at(7, 7) == 9) castling += 'k';
    if (at(0, 7) == 9) castling += 'q';
  }
  out += ' ';
  out += castling.empty() ? "-" : castling;
  out += " - 0 1";
  return out;
}

int fen_castling_rights(const std::string& field) {
  if (field == "-") return 0;
  if (field.empty()) return -1;
  int rights = 0;
  for (char c : field) {
    const char* p = std::strchr("KQkq", c);
    if (!p || !c) return -1;
    // Bits follow the order of "KQkq": "Kq" gives 1 | 8 = 9, and a repeated letter sets the same
    // bit again.
    rights |= 1 << (p - "KQkq");
  }
  return rights;
}
