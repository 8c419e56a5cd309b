/*
 * Runs the checks in a fixed order and returns the first code that fails: byte values and pawn
 * ranks square by square, then each side's counts, then the rules board and an attack test.
 * db_set_position is reached only by records that passed every count test.
 */
#include "games/playable_position.h"

#include "games/db_board.h"

int check_playable_position(const PositionRecord& record) {
  if (record.side > 1) return kPositionBadBytes;
  int men[2] = {0, 0}, pawns[2] = {0, 0}, kings[2] = {0, 0}, extra[2] = {0, 0};
  int kinds[12] = {};
  for (int i = 0; i < 64; ++i) {
    const uint8_t p = record.squares[i];
    if (p == kNoPiece) continue;
    if (p > 11) return kPositionBadBytes;
    const int colour = p >= 6;
    ++men[colour];
    ++kinds[p];
    if (p % 6 == 0) {
      ++pawns[colour];
      if (i < 8 || i >= 56) return kPositionPawnOnEdge;
    }
    if (p % 6 == 5) ++kings[colour];
  }
  for (int colour = 0; colour < 2; ++colour) {
    if (men[colour] > 16) return kPositionTooManyMen;
    if (pawns[colour] > 8) return kPositionTooManyPawns;
    if (kings[colour] != 1) return kPositionBadKings;
    // Pieces beyond the start set take pawn numbers on the engine board.
    const int base = colour * 6;
    // Queens past one and knights, bishops or rooks past two each need a pawn number: two queens,
    // three knights and six pawns give 6 + 1 + 1 = 8, which passes; a seventh pawn fails.
    extra[colour] = (kinds[base + 4] > 1 ? kinds[base + 4] - 1 : 0);
    for (int k = 1; k <= 3; ++k) extra[colour] += kinds[base + k] > 2 ? kinds[base + k] - 2 : 0;
    if (pawns[colour] + extra[colour] > 8) return kPositionTooManyMen;
  }
  if (db_set_position(&record) != 0) return kPositionTooManyMen;
  const bool black_to_move = record.side != 0;
  // The side to move must not be able to take the other king.
  const int other_king = db_board.king_cell[black_to_move ? 0 : 1];
  if (db_cell_attacked_by(other_king, black_to_move)) return kPositionInCheck;
  return kPositionPlayable;
}
