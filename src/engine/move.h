// The move word and piece codes shared by the engine, the game records and the display.
#pragma once

#include <cstdint>

// Move: low half the from-cell offset with flags, high half the to-cell offset.
using Move = uint32_t;
constexpr uint16_t kMoveMarked = 0x8000;
constexpr uint16_t kMoveCapture = 0x4000;
constexpr uint16_t kMoveCastle = 0x2000;
constexpr uint16_t kMovePromotion = 0x1000;  // promotion piece in bits 0-1
constexpr uint16_t kMoveDoubleStep = 0x0080;
constexpr uint16_t kMoveEnPassant = 0x4080;
constexpr uint16_t kMoveFlagMask = 0xF000;
// Two moves are the same move when they agree under the first mask (their squares), or under
// the second when the promotion piece counts.
constexpr Move kMoveSquaresMask = 0x0F700F70;
constexpr Move kMoveSquaresPromotionMask = 0x0F700F73;
// Promotion pieces in bits 0 and 1.
enum PromotionPiece : uint16_t { kPromoKnight = 0, kPromoBishop = 1, kPromoRook = 2, kPromoQueen = 3 };

// Engine cell offsets: 0x800 + rank x 0x100 + file x 0x10 (rank 0 = White's first rank).
constexpr uint16_t cell_offset(int file, int rank) {
  return static_cast<uint16_t>(0x800 + rank * 0x100 + file * 0x10);
}
constexpr int cell_file(uint16_t cell) { return (cell >> 4) & 0x0F; }
constexpr int cell_rank(uint16_t cell) { return ((cell - 0x800) >> 8) & 0x0F; }
constexpr bool cell_off_board(uint16_t cell) { return ((cell - 0x800) & 0x880) != 0; }

constexpr uint16_t move_from(Move m) { return static_cast<uint16_t>(m & 0xFFFF); }
constexpr uint16_t move_to(Move m) { return static_cast<uint16_t>(m >> 16); }
// The from cell without its flag bits (cells are multiples of 0x10 inside 0x800..0xF70).
constexpr uint16_t move_from_cell(Move m) { return static_cast<uint16_t>(m & 0x0F70); }
constexpr Move make_move_word(uint16_t from_with_flags, uint16_t to) {
  return static_cast<Move>(from_with_flags) | (static_cast<Move>(to) << 16);
}

// PieceCode bits.
constexpr uint16_t kPcKnight = 0x0001;
constexpr uint16_t kPcNumberMask = 0x003E;
constexpr uint16_t kPcKing = 0x0040;
constexpr uint16_t kPcBlack = 0x0080;
constexpr uint16_t kPcPawn = 0x0100;
constexpr uint16_t kPcPawnDown = 0x0200;
constexpr uint16_t kPcDiagonal = 0x0400;
constexpr uint16_t kPcMoved = 0x0800;
constexpr uint16_t kPcPawnUp = 0x1000;
constexpr uint16_t kPcStraight = 0x2000;
constexpr uint16_t kPcCastled = 0x4000;
constexpr uint16_t kPcBorder = 0x8000;

// PieceIndex: 0-5 white pawn, knight, bishop, rook, queen, king; 6-11 black; 255 empty.
using PieceIndex = uint8_t;
constexpr PieceIndex kNoPiece = 255;
constexpr uint16_t kKindBits[12] = {0x1100, 0x0001, 0x0400, 0x2000, 0x2400, 0x0040,
                                    0x0380, 0x0081, 0x0480, 0x2080, 0x2480, 0x00C0};
