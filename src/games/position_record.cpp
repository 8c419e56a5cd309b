/*
 * Builds and converts the 69-byte position record: the standard start, odds removal, a coordinate
 * move reader, and transfers between a record and a piece query or the engine board link. Record
 * square i is file i % 8, rank i / 8, and record_square_code turns it into the board's square code
 * for every board access.
 */
#include "games/position_record.h"

#include <cstring>

#include "games/engine_board_link.h"
#include "system/program_exit.h"

uint32_t odds_pieces = 0;

PositionRecord standard_start_record() {
  static constexpr uint8_t kBackWhite[8] = {3, 1, 2, 4, 5, 2, 1, 3};
  static constexpr uint8_t kBackBlack[8] = {9, 7, 8, 10, 11, 8, 7, 9};
  PositionRecord r{};
  // Every square starts empty, so ranks 3 to 6 keep 255.
  std::memset(r.squares, kNoPiece, sizeof r.squares);
  for (int f = 0; f < 8; ++f) {
    r.squares[f] = kBackWhite[f];
    r.squares[8 + f] = 0;
    r.squares[48 + f] = 6;
    r.squares[56 + f] = kBackBlack[f];
  }
  return r;
}

int is_start_position(const PositionRecord& record) {
  PositionRecord start = standard_start_record();
  // The flag bytes and the move counter are not compared.
  return record.side == 0 && std::memcmp(record.squares, start.squares, 64) == 0 ? 1 : 0;
}

void apply_odds(uint8_t squares[64]) {
  // Files of bits 8-15 (and 24-31): b g c f a h d e.
  static constexpr int kPieceFiles[8] = {1, 6, 2, 5, 0, 7, 3, 4};
  for (int bit = 0; bit < 32; ++bit) {
    if (!(odds_pieces & (1u << bit))) continue;
    // Bit 27: group 3, i 3, file kPieceFiles[3] = 5, square 56 + 5 = 61, which is f8.
    int group = bit / 8, i = bit % 8;
    int square = 0;
    switch (group) {
      case 0: square = 8 + i; break;                   // a2-h2
      case 1: square = kPieceFiles[i]; break;          // rank 1
      case 2: square = 48 + i; break;                  // a7-h7
      default: square = 56 + kPieceFiles[i]; break;   // rank 8
    }
    squares[square] = kNoPiece;
  }
  odds_pieces = 0;
}

int parse_coordinate_move(const char* text, Move* move) {
  int v[4];
  for (int i = 0; i < 4; ++i) {
    char c = text[i];
    if (i % 2 == 0) {
      // Only files take capitals. A string shorter than four characters reaches its NUL, which
      // fails the test there, so no byte past it is read.
      if (c >= 'A' && c <= 'H') c = static_cast<char>(c - 'A' + 'a');
      if (c < 'a' || c > 'h') return 0;
      v[i] = c - 'a';
    } else {
      if (c < '1' || c > '8') return 0;
      v[i] = c - '1';
    }
  }
  *move = make_move_word(cell_offset(v[0], v[1]), cell_offset(v[2], v[3]));
  return 1;
}

void position_from_query(PieceQueryFn query, PositionRecord* record, int side, uint16_t counter) {
  for (int i = 0; i < 64; ++i) {
    int p = query(record_square_code(i), kQueryPiece);
    // Empty squares answer kPieceQueryEmpty, which is below 0; any answer outside 0-11 is stored
    // as 255.
    record->squares[i] = (p < 0 || p > 11) ? kNoPiece : static_cast<uint8_t>(p);
  }
  record->side = static_cast<uint8_t>(side);
  record->flags[0] = record->flags[1] = 0;
  record->move_counter = counter;
}

void position_pack(PositionRecord* record) {
  const EngineBoardLink& e = require_engine_board_link();
  for (int i = 0; i < 64; ++i) {
    uint16_t word = e.piece_word(record_square_code(i));
    // A border word at one of the 64 record squares means the square mapping is wrong; it goes to
    // internal_error.
    if (word & kPcBorder) internal_error("off board is on board");
    record->squares[i] = word == 0 ? kNoPiece : piece_index(word);
  }
  record->side = e.black_to_move() ? 1 : 0;
  record->flags[0] = record->flags[1] = 0;
}

void position_unpack(const PositionRecord& record) {
  const EngineBoardLink& e = require_engine_board_link();
  for (int i = 0; i < 64; ++i) {
    uint8_t p = record.squares[i];
    if (p == kNoPiece) continue;
    if (p > 11 || e.place_piece(p, record_square_code(i)) != 0) internal_error("bad board unpack");
  }
  e.set_side_to_move(record.side != 0);
  e.clear_hash_tables();
}
