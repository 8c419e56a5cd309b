/*
 * Fills every cell's piece-square entry for all twelve piece indexes with the bare material value,
 * Black positive and White negated.
 */
#include "engine/material_tables.h"

#include "engine/engine_data.h"

void fill_material_only_tables() {
  for (int square = 0; square < 64; ++square) {
    uint16_t cell = square_to_cell(square);
    for (int k = 0; k < 6; ++k) {
      set_pst_entry(cell, piece_index(k, kBlack), static_cast<int16_t>(kPieceValues[k]));
      set_pst_entry(cell, piece_index(k, kWhite), static_cast<int16_t>(-kPieceValues[k]));
    }
  }
}
