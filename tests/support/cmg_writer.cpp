/*
 * Writes test bytes in the Chessmaster saved-game layout. A CmgFixture holds two names, a 64-byte
 * board, the side to move and a growing move buffer. record, tag_move, tag_variation and
 * end_of_list append little-endian words, with 'M' or 'T' tag bytes in the tagged layout. bytes()
 * builds a 452-byte header (banner, names, side flag and board) and appends the move buffer and a
 * final layout word, 88 when tagged and 0 otherwise.
 */
#include "support/cmg_writer.h"

#include <cstring>

namespace {
// Writes the low byte first.
void put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
}  // namespace

std::array<uint8_t, 64> CmgFixture::standard_board() {
  return board_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
}

// Fills the squares in FEN order starting at a8. A piece's code is 16 for White or 32 for Black
// plus its place in "kqrbnp", so 'Q' gives 17 and 'p' gives 37. Digits skip empty squares, which
// stay 0.
std::array<uint8_t, 64> CmgFixture::board_from_fen(const std::string& placement) {
  std::array<uint8_t, 64> b{};
  static const std::string kLetters = "kqrbnp";
  int square = 0;
  for (char c : placement) {
    if (c == '/') continue;
    if (c >= '1' && c <= '8') {
      square += c - '0';
      continue;
    }
    const bool white = c >= 'A' && c <= 'Z';
    const size_t k = kLetters.find(static_cast<char>(white ? c + 32 : c));
    b[square++] = static_cast<uint8_t>((white ? 16 : 32) + k);
  }
  return b;
}

uint16_t cmg_move(const std::string& c, int promotion) {
  // Rows count down from rank 8 as row 0. For "e2e4": from file 4, row 6; to file 4, row 4; so 4 |
  // 32 | 256 | 3072 = 3364.
  const int ff = c[0] - 'a', fr = 7 - (c[1] - '1'), tf = c[2] - 'a', tr = 7 - (c[3] - '1');
  return static_cast<uint16_t>(tf | tr << 3 | ff << 6 | fr << 9 | promotion << 12);
}

void CmgFixture::record(const std::string& coordinate, uint16_t value, int promotion) {
  put16(moves, cmg_move(coordinate, promotion));
  put16(moves, value);
}

void CmgFixture::tag_move(const std::string& coordinate, uint16_t value, int promotion) {
  moves.push_back('M');
  record(coordinate, value, promotion);
}

void CmgFixture::tag_variation(uint16_t n) {
  moves.push_back('T');
  put16(moves, n);
}

void CmgFixture::end_of_list() {
  // In the tagged layout the final zero move record also gets its 'M' prefix.
  if (tagged) moves.push_back('M');
  put16(moves, 0);
  put16(moves, 0);
}

std::string CmgFixture::bytes() const {
  std::vector<uint8_t> d(452, 0);
  std::memcpy(d.data(), "The Chessmaster 4000 Turbo", 26);
  // White's name is cut at 32 bytes, so it ends before the black name at offset 147.
  std::memcpy(d.data() + 114, white.c_str(), white.size() < 32 ? white.size() : 32);
  std::memcpy(d.data() + 147, black.c_str(), black.size());
  // Offset 383 holds 0x20 when Black is to move.
  d[383] = black_to_move ? 0x20 : 0;
  std::memcpy(d.data() + 384, board.data(), 64);
  d.insert(d.end(), moves.begin(), moves.end());
  put16(d, tagged ? 88 : 0);
  return std::string(d.begin(), d.end());
}
