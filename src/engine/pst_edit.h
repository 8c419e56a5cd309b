// Changing piece-square entries from the owner's point of view. Entries are seen from Black's
// side, so a bonus of v for the owner raises a Black entry by v and lowers a White one by v.
// Entries are 16-bit values kept modulo 2^16.
#pragma once

#include <cstdint>

#include "engine/engine_data.h"

inline void pst_add_raw(uint16_t cell, PieceIndex kind, int value) {
  const uint16_t off = pst_offset(cell, kind);
  set_area_word(off, static_cast<uint16_t>(area_word(off) + value));
}
// Bonus (value > 0) or penalty (value < 0) for the owner of a kind (0-5) of a colour.
inline void pst_gain(uint16_t cell, int kind, int colour, int value) {
  pst_add_raw(cell, piece_index(kind, colour), colour == kBlack ? value : -value);
}

// The cell `steps` bytes from `cell`, or 0 when that is off the board.
inline uint16_t board_cell_at(uint16_t cell, int step) {
  const auto c = static_cast<uint16_t>(cell + step);
  return (static_cast<uint16_t>(c - kFirstCell) & 0x880) == 0 ? c : uint16_t{0};
}

// One rank towards the enemy, in bytes.
constexpr int forward_step(int colour) { return colour == kWhite ? 0x100 : -0x100; }

// The piece at a board cell is a pawn, a rook or a queen of the colour.
inline bool is_pawn_of(uint16_t code, int colour) {
  return code != 0 && !(code & kBorderCode) && (code & kPcPawn) && colour_of(code) == colour;
}
