// A plain 64-square board that stands in for the engine board in tests of the game records.
#pragma once

#include <cstdint>

// Registers the test board as the engine board link and empties it.
void use_test_engine_board();
// Piece words of the test board by square index 0-63 (a1..h8).
uint16_t test_engine_word(int square);
bool test_engine_black_to_move();
int test_engine_reset_count();
