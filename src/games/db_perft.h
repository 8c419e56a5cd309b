// Move-path counts (perft) through the rules board's legal lists, for checking the generator.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/move.h"

// Leaf count of the legal move tree of the rules board's position to `depth` plies (castling
// follows the castling rights). The board is left as it was.
uint64_t db_perft(int depth);
// The count below each legal root move, in generation order.
std::vector<std::pair<Move, uint64_t>> db_perft_divide(int depth);
