// PackedMove: a move in 16 bits, as the transposition table and the opening book keep it. The
// high byte is the from square, the low byte the to square, each rank x 32 + file x 2 (rank and
// file 0-7), so bits 0 and 4 of each byte are free for the owner's flags.
#pragma once

#include <cstdint>

#include "engine/move.h"

using PackedMove = uint16_t;

// The bits of a PackedMove that hold squares; the rest are flags of whoever stores it.
constexpr PackedMove kPackedSquaresMask = 0xEEEE;

// The square byte of an engine cell offset.
constexpr uint8_t pack_square(uint16_t cell) {
  return static_cast<uint8_t>((cell_rank(cell) & 7) * 32 + (cell_file(cell) & 7) * 2);
}
// The engine cell offset of a square byte (its free bits ignored).
constexpr uint16_t unpack_square(uint8_t square) {
  return cell_offset((square >> 1) & 7, (square >> 5) & 7);
}

// The squares of a Move, without its flags; 0 for no move.
constexpr PackedMove pack_move(Move m) {
  if (m == 0) return 0;
  return static_cast<PackedMove>((pack_square(move_from_cell(m)) << 8) |
                                 pack_square(move_to(m)));
}
// A Move with the two cell offsets and no flags; 0 when the word holds no squares.
constexpr Move unpack_move(PackedMove p) {
  if ((p & kPackedSquaresMask) == 0) return 0;
  return make_move_word(unpack_square(static_cast<uint8_t>(p >> 8)),
                        unpack_square(static_cast<uint8_t>(p)));
}
