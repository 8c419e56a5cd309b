/*
 * Builds coordinate text from a move word: each cell's file and rank become a letter and digit,
 * and a promotion appends a piece letter picked by the word's low bits.
 */
#include "engine/move_text.h"

void coordinate_squares(Move move, char out[5]) {
  const uint16_t from = move_from_cell(move);
  const uint16_t to = static_cast<uint16_t>((move >> 16) & 0x0F70);
  out[0] = static_cast<char>('a' + cell_file(from));
  out[1] = static_cast<char>('1' + cell_rank(from));
  out[2] = static_cast<char>('a' + cell_file(to));
  out[3] = static_cast<char>('1' + cell_rank(to));
  out[4] = 0;
}

std::string coordinate_move_text(Move move) {
  char squares[5];
  coordinate_squares(move, squares);
  std::string text = squares;
  // The low two bits index "nbrq": 0 gives a knight, 3 a queen, so e7e8 with bits 3 reads "e7e8q".
  if (move & kMovePromotion) text += "nbrq"[move & 3];
  return text;
}
