// The engine data area: one 64 KB block on a 64 KB boundary that holds the board and the
// engine's hot data, addressed by 16-bit offsets from `board_base`.
//
//   0x0000-0x17FF  384 BoardCells, 16 bytes each, 24 rows of 16; the square (file f, rank r) is
//                  the cell at 0x800 + r x 0x100 + f x 0x10, every other cell is border
//   cell + 0x1000  the square's PieceSquareTable row for White (six i16, pawn to king);
//   cell + 0x1080  the row for Black (0x1800-0x1FFF in all)
//   0x2000-0x27FF  key_random_table: 2048 random bytes read as overlapping dwords
//   0x2800-        BoardState: piece tables, per-kind sets, pawn files, keys, flags, counters
//                  and after it the sliders' covers
//
// The cells, tables and key bytes are read and written through the little-endian accessors
// below; the rest is the typed BoardState record.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/move.h"
#include "system/build_config.h"

static_assert(std::endian::native == std::endian::little,
              "the engine data area is kept in little-endian order");

// ---------------------------------------------------------------- colours and cells
constexpr int kWhite = 0;
constexpr int kBlack = 1;

// The eight words of a BoardCell, as byte offsets inside the cell.
constexpr uint16_t kCellPiece = 0;           // PieceCode of the occupant, 0 empty, 0x8000 border
constexpr uint16_t kCellWhiteAttackers = 2;  // PieceSet of white pieces attacking the cell
constexpr uint16_t kCellWhiteXray = 4;       // white sliders attacking through one piece
constexpr uint16_t kCellPieceCopy = 6;       // copy of the piece word
constexpr uint16_t kCellBlackAttackers = 8;
constexpr uint16_t kCellBlackXray = 10;
constexpr uint16_t kCellPieceBit = 12;  // 1 << (piece number mod 16), 0 when empty
constexpr uint16_t kCellCoarse = 14;    // coarse value of the occupant, 0 when empty
constexpr uint16_t kCellSize = 16;
// Black's half cell starts 6 bytes after White's, so one routine serves both colours.
constexpr uint16_t kBlackHalf = 6;
constexpr uint16_t attackers_word(int colour) { return static_cast<uint16_t>(2 + 6 * colour); }
constexpr uint16_t xray_word(int colour) { return static_cast<uint16_t>(4 + 6 * colour); }

constexpr uint16_t kBorderCode = 0x8000;
constexpr uint16_t kFirstCell = 0x800;  // a1
constexpr uint16_t kLastCell = 0xF70;   // h8
constexpr int kCellCount = 384;

// Regions of the area.
constexpr uint16_t kPstWhiteOffset = 0x1000;  // from the cell
constexpr uint16_t kPstBlackOffset = 0x1080;
constexpr uint16_t kPstAreaStart = 0x1800;
constexpr uint16_t kPstAreaSize = 0x800;
constexpr uint16_t kKeyTableStart = 0x2000;
constexpr uint16_t kKeyTableSize = 0x800;
constexpr uint16_t kBoardStateStart = 0x2800;

// Steps in cells (16 = one rank up, 1 = one file right) and in bytes.
constexpr int cell_step_bytes(int cells) { return cells * kCellSize; }

// ---------------------------------------------------------------- piece numbers and kinds
// Piece numbers: white 0-15, black 16-31 (pawns 0-7, knights 8-9, bishops 10-11, rooks 12-13,
// queen 14, king 15). A PieceSet has bit (number mod 16) of one colour's pieces.
using PieceSet = uint16_t;
constexpr int kWhiteKingNumber = 15;
constexpr int kBlackKingNumber = 31;
constexpr int piece_number_of(uint16_t code) { return (code >> 1) & 0x1F; }
constexpr int colour_of(uint16_t code) { return (code & kPcBlack) ? kBlack : kWhite; }
constexpr PieceSet set_bit_of_number(int number) {
  return static_cast<PieceSet>(1u << (number & 15));
}

// PieceIndex kinds without colour (PieceIndex mod 6).
enum PieceKind : int { kPawn = 0, kKnight = 1, kBishop = 2, kRook = 3, kQueen = 4, kKing = 5 };
constexpr PieceIndex piece_index(int kind, int colour) {
  return static_cast<PieceIndex>(kind + 6 * colour);
}

// kind_sets: twelve words, each a white then a black word.
constexpr int kSetQueens = 0;
constexpr int kSetRooks = 2;
constexpr int kSetBishops = 4;
constexpr int kSetKnights = 6;
constexpr int kSetPawns = 8;
constexpr int kSetSliders = 10;
// The kind_sets slot of a kind (pawn to queen); kings have none.
constexpr int kind_set_slot(int kind) {
  constexpr int slots[6] = {kSetPawns, kSetKnights, kSetBishops, kSetRooks, kSetQueens, -1};
  return slots[kind];
}

// ---------------------------------------------------------------- values by configuration
namespace engine_values_detail {
constexpr std::array<uint16_t, 6> piece_values(int set) {
  if (set == 2) return {898, 3264, 3289, 5154, 9781, 0};
  return {770, 2816, 2841, 4386, 8437, 0};
}
constexpr std::array<uint16_t, 6> coarse_values(int set) {
  if (set == 2) return {14, 51, 51, 81, 153, 229};
  return {12, 44, 44, 69, 132, 198};
}
}  // namespace engine_values_detail

// Material values, pawn to king (the king has none); one pawn is shown as 768 units (896 in the
// second parameter set).
inline constexpr std::array<uint16_t, 6> kPieceValues =
    engine_values_detail::piece_values(kBuild.param_set);
// Coarse values (the value divided by 64, the king 198): what the generator and the exchange
// estimates compare.
inline constexpr std::array<uint16_t, 6> kCoarseValues =
    engine_values_detail::coarse_values(kBuild.param_set);

// ---------------------------------------------------------------- the typed part of the area
struct BoardState {
  // Per piece number 0-31.
  int16_t piece_squares[32];      // cell offset, -1 when the piece is not on the board
  uint16_t piece_cells[32];       // the cell (an offset into the area), 0 when absent
  uint16_t piece_guard_word[32];  // offset of the word holding the enemy's attackers of its cell
  uint16_t piece_coarse_values[32];
  uint16_t piece_bit[32];  // 1 << (number mod 16), filled by clear_board
  int8_t piece_kind[32];   // PieceIndex 0-11, -1 when absent
  uint16_t kind_sets[12];  // queens, rooks, bishops, knights, pawns, sliders; white then black
  uint8_t pawn_files[2][8];  // per colour and file: bit r set for a pawn on rank r
  uint16_t coarse_values[6];
  uint32_t position_key[2];  // low word, high word
  uint32_t pawn_key[2];
  uint16_t running_sum;  // static score from Black's side, modulo 2^16
  uint16_t fifty_move_count;
  uint8_t side_to_move_flags;  // 0x04 Black to move; the other bits belong to the root analysis
  uint8_t phase_flags;         // game phase of the root position (0x04 endgame)
  uint16_t pin_sets[4];        // evaluation's pinned pieces and pinners, zeroed by rebuilds
  uint16_t key_history_index;  // entry of the position on the board
  uint16_t partial_pins[2];    // per colour, the pinned pieces that can still move along the pin
  uint64_t occupancy;          // bit (rank * 8 + file) set for each cell whose piece word is not 0
};

// What a slider's attacks cover, by piece number (all zero for a piece that is absent or no
// slider): the squares (a1 = 0 ... h8 = 63) whose attackers and x-ray words hold it, and its
// running-sum terms per direction (ray_reach.h's numbering). make_move keeps it with the words.
struct SliderCover {
  uint64_t direct;
  uint64_t xray;
  int16_t terms[8];
};

struct EngineDataArea {
  uint16_t words[kKeyTableStart / 2];        // cells and piece-square rows
  uint8_t key_random_table[kKeyTableSize];  // at 0x2000
  BoardState state;                         // at 0x2800
  SliderCover slider_covers[32];
};
static_assert(offsetof(EngineDataArea, key_random_table) == kKeyTableStart);
static_assert(offsetof(EngineDataArea, state) == kBoardStateStart);
static_assert(sizeof(EngineDataArea) <= 0x10000);

// The area, on a 64 KB boundary. A static object rather than a pointer: every board access
// then addresses it directly instead of loading its address first.
struct alignas(0x10000) AlignedEngineDataArea {
  EngineDataArea area;
};
extern AlignedEngineDataArea g_engine_area_storage;
inline constexpr EngineDataArea* g_engine_area = &g_engine_area_storage.area;
inline EngineDataArea& engine_area() { return *g_engine_area; }
// The area's address; cells and piece-square rows are read and written through it by byte
// offset (always even: every word of the first 8 KB is a 16-bit word).
inline uint8_t* board_base() { return reinterpret_cast<uint8_t*>(g_engine_area->words); }
inline BoardState& board_state() { return g_engine_area->state; }
inline SliderCover* slider_covers() { return g_engine_area->slider_covers; }

// Side to move.
constexpr uint8_t kBlackToMove = 0x04;
inline int side_to_move() { return (board_state().side_to_move_flags & kBlackToMove) ? kBlack : kWhite; }
inline void set_side_to_move(int colour) {
  uint8_t& f = board_state().side_to_move_flags;
  f = static_cast<uint8_t>(colour == kBlack ? (f | kBlackToMove) : (f & ~kBlackToMove));
}
inline void flip_side_to_move() { board_state().side_to_move_flags ^= kBlackToMove; }

// ---------------------------------------------------------------- little-endian accessors
// A word of the first 8 KB at an even byte offset from board_base(). The accesses are typed
// 16-bit ones, so the compiler knows they leave the engine's other globals alone.
inline uint16_t read_u16(const uint8_t* p) { return *reinterpret_cast<const uint16_t*>(p); }
inline void write_u16(uint8_t* p, uint16_t v) { *reinterpret_cast<uint16_t*>(p) = v; }
// Two consecutive words as one 32-bit value (low word first).
inline uint32_t read_u32(const uint8_t* p) {
  return static_cast<uint32_t>(read_u16(p)) | (static_cast<uint32_t>(read_u16(p + 2)) << 16);
}
inline void write_u32(uint8_t* p, uint32_t v) {
  write_u16(p, static_cast<uint16_t>(v));
  write_u16(p + 2, static_cast<uint16_t>(v >> 16));
}

// A 16-bit word of the area at a byte offset.
inline uint16_t area_word(uint16_t offset) { return read_u16(board_base() + offset); }
inline void set_area_word(uint16_t offset, uint16_t v) { write_u16(board_base() + offset, v); }

// Cells.
inline bool is_board_cell(unsigned cell) {
  return cell >= kFirstCell && cell <= kLastCell && ((cell - kFirstCell) & 0x88F) == 0;
}
inline uint16_t cell_piece(uint16_t cell) { return area_word(cell + kCellPiece); }
inline uint16_t cell_attackers(uint16_t cell, int colour) {
  return area_word(static_cast<uint16_t>(cell + attackers_word(colour)));
}
inline uint16_t cell_xray(uint16_t cell, int colour) {
  return area_word(static_cast<uint16_t>(cell + xray_word(colour)));
}
inline uint16_t cell_piece_bit(uint16_t cell) { return area_word(cell + kCellPieceBit); }
inline uint16_t cell_coarse_value(uint16_t cell) { return area_word(cell + kCellCoarse); }

// PieceSquareTable entries, seen from Black's side: a White entry is the negated value.
namespace engine_data_detail {
constexpr std::array<uint16_t, 12> make_pst_kind_offsets() {
  std::array<uint16_t, 12> t{};
  for (int k = 0; k < 12; ++k)
    t[k] = static_cast<uint16_t>((k >= 6 ? kPstBlackOffset : kPstWhiteOffset) + 2 * (k % 6));
  return t;
}
}  // namespace engine_data_detail
// The offset of a kind's entry from the cell, by PieceIndex.
inline constexpr std::array<uint16_t, 12> kPstKindOffsets =
    engine_data_detail::make_pst_kind_offsets();
inline uint16_t pst_offset(uint16_t cell, PieceIndex kind) {
  return static_cast<uint16_t>(cell + kPstKindOffsets[kind]);
}
inline int16_t pst_entry(uint16_t cell, PieceIndex kind) {
  return static_cast<int16_t>(area_word(pst_offset(cell, kind)));
}
inline void set_pst_entry(uint16_t cell, PieceIndex kind, int16_t value) {
  set_area_word(pst_offset(cell, kind), static_cast<uint16_t>(value));
}

// The key table: byte i of key_random_table, and the dword starting at byte i (unaligned).
inline uint8_t key_random_byte(uint16_t i) { return g_engine_area->key_random_table[i]; }
inline uint32_t key_random_dword(uint16_t i) {
  uint32_t v;
  std::memcpy(&v, g_engine_area->key_random_table + i, 4);
  return v;
}

// Squares of the 64-square board (a1 = 0 ... h8 = 63) and cells.
constexpr uint16_t square_to_cell(int square) {
  return cell_offset(square & 7, square >> 3);
}
constexpr int cell_to_square(uint16_t cell) { return cell_rank(cell) * 8 + cell_file(cell); }

// Keeps the occupancy bit of a board cell in line with the piece word written to it; every
// write of a board cell's piece word goes with it.
inline void set_cell_occupancy(uint16_t cell, uint16_t code) {
  const uint64_t bit = uint64_t{1} << cell_to_square(cell);
  uint64_t& occupancy = board_state().occupancy;
  occupancy = code != 0 ? occupancy | bit : occupancy & ~bit;
}
// The occupancy worked out from the piece words of the 64 cells (for consistency checks).
inline uint64_t occupancy_of_cells() {
  uint64_t occupancy = 0;
  for (int square = 0; square < 64; ++square)
    if (cell_piece(square_to_cell(square)) != 0) occupancy |= uint64_t{1} << square;
  return occupancy;
}

// Number of pieces in a set (0-16), without relying on a population-count instruction: the
// counts of its two bytes from a table.
namespace engine_data_detail {
constexpr std::array<uint8_t, 256> byte_bit_counts() {
  std::array<uint8_t, 256> counts{};
  for (int i = 1; i < 256; ++i) counts[i] = static_cast<uint8_t>((i & 1) + counts[i >> 1]);
  return counts;
}
inline constexpr std::array<uint8_t, 256> kByteBitCounts = byte_bit_counts();
}  // namespace engine_data_detail
// Both table indexes cast to bytes (a set's high byte is one already): the high byte's index
// then needs no widening move.
constexpr int count_bits(PieceSet set) {
  return engine_data_detail::kByteBitCounts[static_cast<uint8_t>(set)] +
         engine_data_detail::kByteBitCounts[static_cast<uint8_t>(set >> 8)];
}
