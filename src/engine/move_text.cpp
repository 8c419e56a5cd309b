#include "engine/move_text.h"

std::string coordinate_move_text(Move move) {
  const uint16_t from = move_from_cell(move);
  const uint16_t to = static_cast<uint16_t>((move >> 16) & 0x0F70);
  std::string text;
  text += static_cast<char>('a' + cell_file(from));
  text += static_cast<char>('1' + cell_rank(from));
  text += static_cast<char>('a' + cell_file(to));
  text += static_cast<char>('1' + cell_rank(to));
  if (move & kMovePromotion) text += "nbrq"[move & 3];
  return text;
}
