// The engine board: clearing it, placing pieces with their piece numbers, and recomputing
// everything derived from the pieces (attack sets, kind sets, pawn files, running sum, keys).
//
// How a position is put on the board: clear_board; place_piece for each piece; set the side to
// move, fifty_move_count and the key history; rebuild_board_state. board_setup.h does all of
// this from a FEN or a 64-square description.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine_data.h"

// The start-up tables: init_random_bytes, init_delta_tables and the material-only piece-square
// tables, in that order. Does nothing when already done (first_time = false).
void init_engine_tables();
bool engine_tables_ready();

// Every cell border, then the 64 squares empty; all pieces absent; piece bits and coarse values
// reset.
void clear_board();

// place_piece results.
constexpr int kPlaced = 0;
constexpr int kPlaceBadCell = 1;     // not an empty board cell, or not a piece kind
constexpr int kPlaceNoNumber = 2;    // no free piece number for it
constexpr int kPlaceSecondKing = 3;  // the colour has a king already

// Puts a piece of PieceIndex kind on an empty cell and gives it a piece number. Attack sets,
// sums and keys are left to rebuild_board_state.
int place_piece(PieceIndex kind, uint16_t cell);

// Takes the piece off a board cell during set-up: the cell empty, its number free. Attack sets,
// sums and keys are left to rebuild_board_state. False when the cell holds no piece.
bool remove_piece(uint16_t cell);

// 0 when the cell is an initial square of the kind, else the moved bit 0x0800.
uint16_t home_square_flag(PieceIndex kind, uint16_t cell);

// Recomputes the attack and x-ray sets, piece bits and values, kind sets, pawn files,
// running_sum and both keys from the pieces on the board. The no-en-passant bit is set.
void rebuild_board_state();

// Consistency checks: a copy of the board cells, keys, kind sets and pawn files, and its
// comparison word by word (-1 when equal, else the area offset of the first differing word;
// the keys, sets and files compare at their offsets in the BoardState).
struct BoardSnapshot {
  std::vector<uint8_t> cells;
  uint32_t position_key[2];
  uint32_t pawn_key[2];
  uint16_t kind_sets[12];
  uint8_t pawn_files[2][8];
};
BoardSnapshot take_board_snapshot();
int compare_board_snapshot(const BoardSnapshot& snapshot);
// Recomputes piece_kind from the piece words on the board.
void recompute_piece_kinds();

// The PieceIndex of a piece word (0-11), or kNoPiece for empty and border.
PieceIndex piece_index_of_code(uint16_t code);
