// Move-path enumeration (perft): counts the legal move sequences of a given length from the
// position on the board by generating, making, testing and taking back every move. Checks the
// generator and make/unmake against the published counts and other programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/move.h"
#include "engine/move_text.h"

constexpr int kMaxPerftDepth = 20;

struct PerftDivideEntry {
  Move move;
  uint64_t nodes;
};

// `previous_move` is the move that led to the position (a pawn double step makes en passant
// possible), 0 when none. The board is left as it was. Depth 0 counts 1.
uint64_t perft(int depth, Move previous_move);
// The count below each legal root move, in the generator's order.
std::vector<PerftDivideEntry> perft_divide(int depth, Move previous_move);

