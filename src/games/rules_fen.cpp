/*
 * Translates between FEN text and the rules board. Text is split on blanks, and the placement goes
 * into a PositionRecord whose squares hold each letter's index in kLetters. db_set_fen hands that
 * record to the rules board, then narrows the castling rights and sets an en-passant file only
 * when the board shows a pawn that has just made a double step. db_fen reads the board cells back
 * into the same letters, and the outside entry tests legality on a record before the board is
 * touched.
 */
#include "games/rules_fen.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "games/db_board.h"
#include "games/position_legality.h"

namespace {

// A letter's position is the piece code stored in a square: 0 to 5 for White's P N B R Q K, 6 to
// 11 for Black's. db_fen writes kLetters[piece_index(p)] back the same way.
constexpr char kLetters[] = "PNBRQKpnbrqk";

std::vector<std::string> split_fields(std::string_view text) {
  std::vector<std::string> fields;
  std::istringstream in{std::string(text)};
  std::string f;
  while (in >> f) fields.push_back(f);
  return fields;
}

bool fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

bool read_placement(const std::string& placement, PositionRecord* record, std::string* error) {
  // Zeroing the whole record first leaves the side at 0, so a FEN without a side field means White
  // to move.
  std::memset(record, 0, sizeof *record);
  std::memset(record->squares, kNoPiece, sizeof record->squares);
  int rank = 7, file = 0;
  for (char c : placement) {
    if (c == '/') {
      if (file != 8) return fail(error, "rank " + std::to_string(rank + 1) + " has not 8 squares");
      if (--rank < 0) return fail(error, "more than 8 ranks");
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8) return fail(error, "rank " + std::to_string(rank + 1) + " has more than 8 squares");
    } else if (const char* p = std::strchr(kLetters, c); p && c) {
      if (file >= 8) return fail(error, "rank " + std::to_string(rank + 1) + " has more than 8 squares");
      record->squares[rank * 8 + file++] = static_cast<uint8_t>(p - kLetters);
    } else {
      return fail(error, std::string("unexpected character '") + c + "' in the placement");
    }
  }
  // Only seven slashes and a full last rank end at rank 0, file 8; "8/8" stops at rank 6 and is
  // refused.
  if (rank != 0 || file != 8) return fail(error, "the placement does not fill 8 ranks of 8 squares");
  return true;
}

bool read_side(const std::vector<std::string>& f, PositionRecord* record, std::string* error) {
  if (f.size() < 2) return true;
  if (f[1] == "w" || f[1] == "W") record->side = 0;
  else if (f[1] == "b" || f[1] == "B") record->side = 1;
  else return fail(error, "side to move '" + f[1] + "' is not w or b");
  return true;
}

}  // namespace

bool fen_placement_to_record(std::string_view text, PositionRecord* record, std::string* error) {
  std::vector<std::string> f = split_fields(text);
  if (f.empty()) return fail(error, "empty FEN");
  return read_placement(f[0], record, error) && read_side(f, record, error);
}

bool db_set_fen(std::string_view fen, std::string* error) {
  std::vector<std::string> f = split_fields(fen);
  if (f.empty()) return fail(error, "empty FEN");
  PositionRecord record;
  if (!read_placement(f[0], &record, error) || !read_side(f, &record, error)) return false;
  if (db_set_position(&record) != 0)
    return fail(error, "position refused (each side needs one king, at most 8 pawns and 16 men)");
  uint8_t rights = 0;
  if (f.size() >= 3 && f[2] != "-") {
    for (char c : f[2]) {
      const char* p = std::strchr("KQkq", c);
      if (!p || !c) return fail(error, std::string("castling field '") + f[2] + "' is not KQkq or -");
      rights |= static_cast<uint8_t>(1u << (p - "KQkq"));
    }
  }
  // The field can only take rights away: its bits (K 1, Q 2, k 4, q 8) are masked with the rights
  // the board reports after the position was set.
  db_set_castling_rights(rights & db_castling_rights());
  if (f.size() >= 4 && f[3] != "-") {
    const std::string& ep = f[3];
    const bool black = db_black_to_move();
    if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] != (black ? '3' : '6'))
      return fail(error, "en-passant square '" + ep + "' does not fit the side to move");
    const int file = ep[0] - 'a';
    // The pawn that made the double step must stand beyond the square, with the square and
    // the one it started from empty; otherwise the field is ignored.
    const int pawn_rank = black ? 3 : 4, step = black ? 16 : -16;
    // Cells are 16 wide from 128. For "e3" with Black to move, the file is 4 and a White pawn must
    // stand on cell 128+48+4=180, with 164 (e3) and 148 (e2) empty. ep_file then becomes 2*4+2=10.
    const int pawn_cell = 128 + 16 * pawn_rank + file;
    const int16_t expect = static_cast<int16_t>(black ? kKindBits[0] : kKindBits[6]);
    const int16_t p = db_board.cells[pawn_cell];
    if (p > 0 && (p & ~kPcNumberMask) == expect && db_board.cells[pawn_cell - step] == 0 &&
        db_board.cells[pawn_cell - 2 * step] == 0)
      db_set_en_passant_file(static_cast<int16_t>(2 * file + 2));
  }
  return true;
}

std::string db_fen() {
  std::string out;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const int16_t p = db_board.cells[128 + 16 * rank + file];
      if (p <= 0) {
        ++empty;
        continue;
      }
      if (empty) out += static_cast<char>('0' + empty);
      empty = 0;
      out += kLetters[piece_index(p)];
    }
    if (empty) out += static_cast<char>('0' + empty);
    if (rank) out += '/';
  }
  out += db_black_to_move() ? " b " : " w ";
  const uint8_t r = db_castling_rights();
  std::string castling;
  for (int i = 0; i < 4; ++i)
    if (r & (1 << i)) castling += "KQkq"[i];
  out += castling.empty() ? "-" : castling;
  out += ' ';
  if (db_board.ep_file) {
    // ep_file keeps 2*file+2 with 0 meaning none, so 10 gives 'e'. The rank follows from the side
    // to move, as db_set_fen required.
    out += static_cast<char>('a' + db_board.ep_file / 2 - 1);
    out += db_black_to_move() ? '3' : '6';
  } else {
    out += '-';
  }
  out += " 0 1";
  return out;
}

bool db_set_fen_from_outside(std::string_view fen, std::string* error) {
  PositionRecord record;
  // The placement is parsed here only for the legality test; db_set_fen parses the whole text
  // again, so a refused position never reaches the board.
  if (!fen_placement_to_record(fen, &record, error)) return false;
  if (std::string why; !position_is_legal(record, &why))
    return fail(error, "illegal position: " + why);
  return db_set_fen(fen, error);
}
