// King line threats: along the eight lines from a king, the cells from which an enemy piece
// could give check next move, enemy batteries whose front piece can uncover a check, and own
// pieces shielding the king. Each checking cell is valued by how the own side holds it, and the
// mate-threat step rates the follow-up, raises the king danger and writes the checking move as a
// candidate. Templates over the side `K` whose king is measured (king_scratch must be reset).
#pragma once

#include <cstdint>

#include "engine/eval_colour.h"

// The sum of the costs of the eight lines (negative is worse for K's king).
template <class K>
int king_line_threats(uint16_t k);

// The value of the check-threat at cell x by the enemy pieces of `set` coming along line
// direction `dir` (0-7: left, up, right, down, up-left, down-right, down-left, up-right).
template <class K>
int check_threat_value(uint16_t k, uint16_t x, int dir, PieceSet set);

// The mate-threat step for checking cell x and the enemy piece `a` (bit) coming from cell
// `from`; reads the counts in king_scratch. Returns the step's value (candidates written).
template <class K>
int mate_threat_step(uint16_t k, uint16_t x, uint16_t from, PieceSet a);

// Steps in bytes of the eight line directions for White (the Black form negates rank steps).
inline constexpr int kLineSteps[8] = {-0x10, 0x100, 0x10, -0x100, 0xF0, -0xF0, -0x110, 0x110};
