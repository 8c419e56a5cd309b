// The 69-byte position record, the standard start, odds pieces and 16-bit packed moves.
#pragma once

#include <cstdint>

#include "engine/move.h"
#include "engine/packed_move.h"  // pack_move, unpack_move
#include "games/piece_query.h"

#pragma pack(push, 1)
struct PositionRecord {
  uint8_t squares[64];    // a1, b1, ..., h1, a2, ..., h8: PieceIndex, 255 empty
  uint8_t side;           // 1 = Black to move
  uint8_t flags[2];       // written 0, never read
  uint16_t move_counter;  // little-endian
};
#pragma pack(pop)
static_assert(sizeof(PositionRecord) == 69);

// Square index 0-63 of a record <-> square code of a move word.
constexpr int record_square(uint16_t square) { return cell_rank(square) * 8 + cell_file(square); }
constexpr uint16_t record_square_code(int index) { return cell_offset(index % 8, index / 8); }

// The standard start position as a record, White to move.
PositionRecord standard_start_record();
// 1 when the 64 squares are the standard start and White is to move.
int is_start_position(const PositionRecord& record);

// Pieces removed from the standard start (written by the odds dialog): bits 0-7 a2-h2,
// 8-15 b1 g1 c1 f1 a1 h1 d1 e1, 16-23 a7-h7, 24-31 b8 g8 c8 f8 a8 h8 d8 e8. Used once.
extern uint32_t odds_pieces;
// Removes the odds pieces from 64 squares and clears the set.
void apply_odds(uint8_t squares[64]);

// Four characters: file a-h (either case), rank 1-8, file, rank -> 1 and the two square codes.
int parse_coordinate_move(const char* text, Move* move);


// Fills a record square by square through a piece query (255 for empty); flag bytes 0.
void position_from_query(PieceQueryFn query, PositionRecord* record, int side, uint16_t counter);

// The engine board <-> record conversions (through the engine board link).
void position_pack(PositionRecord* record);
void position_unpack(const PositionRecord& record);
