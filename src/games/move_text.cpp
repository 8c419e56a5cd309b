/*
 * Builds a move word's coordinate text from the file letter and rank digit of the from and to
 * squares, plus, for a promotion, a lower-case letter chosen by the word's low two bits.
 */
#include "games/move_text.h"

std::string coordinate_text(Move move) {
  const uint16_t from = move_from_cell(move), to = move_to(move);
  std::string s;
  s += static_cast<char>('a' + cell_file(from));
  s += static_cast<char>('1' + cell_rank(from));
  s += static_cast<char>('a' + cell_file(to));
  s += static_cast<char>('1' + cell_rank(to));
  if (move & kMovePromotion) s += "nbrq"[move & 3];
  return s;
}
