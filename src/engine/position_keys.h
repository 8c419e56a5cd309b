// Hash keys: the 64-bit position key and the pawn key, made of terms read from the 2048 random
// bytes of key_random_table. The scheme is also a stored format (book learning keeps the low
// words of position keys), so the table and the terms must stay exactly as they are.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/engine_data.h"

// Fixed terms, {low word, high word}.
inline constexpr uint32_t kBlackToMoveKey[2] = {0x45FDF3B9, 0x74EB85E5};
inline constexpr uint32_t kKingCastledKey[2][2] = {{0x6B4FCDE2, 0x87CEA345},
                                                   {0x989FED23, 0x123FE635}};
inline constexpr uint32_t kKingMovedKey[2][2] = {{0xCED26B4F, 0xA34587CE},
                                                 {0xED23989F, 0xE635123F}};
// Bit 26 of the high word: set in every position except right after a pawn double step that
// lands beside an enemy pawn.
constexpr uint32_t kNoEnPassantBit = 0x04000000;

// Fills key_random_table from the program's random generator seeded with 1 (the same 2048 bytes
// on every run) and clears the piece-square area. In the release build the generator is then
// seeded from the clock. Once at start-up, before init_delta_tables.
void init_random_bytes();
// XOR of the 2048 key bytes: 0xF4 for a sound table.
uint8_t random_key_table_checksum();
constexpr uint8_t kRandomKeyTableChecksum = 0xF4;

// Byte offset in key_random_table of the term of a piece of PieceIndex kind on a cell.
namespace position_keys_detail {
constexpr std::array<uint16_t, 12> make_kind_key_offsets() {
  std::array<uint16_t, 12> t{};
  for (int kind = 0; kind < 12; ++kind) {
    const int k = kind % 6;
    t[kind] = static_cast<uint16_t>((kind >= 6 ? 0x80 : 0) + (k == kKing ? 1 : 2 * k));
  }
  return t;
}
}  // namespace position_keys_detail
inline constexpr std::array<uint16_t, 12> kKindKeyOffsets =
    position_keys_detail::make_kind_key_offsets();
inline uint16_t piece_key_offset(PieceIndex kind, unsigned cell) {
  return static_cast<uint16_t>(cell - kFirstCell + kKindKeyOffsets[kind]);
}

// The key pair's two dwords are the table's dwords at the offset and 4 bytes on: both come from
// one 8-byte read (the little-endian order of the low then the high word).
inline void xor_key_pair(uint32_t* key, uint16_t table_offset) {
  static_assert(std::endian::native == std::endian::little);
  uint64_t term;
  uint64_t pair;
  std::memcpy(&term, g_engine_area->key_random_table + table_offset, sizeof term);
  std::memcpy(&pair, key, sizeof pair);
  pair ^= term;
  std::memcpy(key, &pair, sizeof pair);
}
// The position-key term of a piece, and the pawn-key term of a pawn (offset by its number).
inline void xor_piece_key(BoardState& S, PieceIndex kind, unsigned cell) {
  xor_key_pair(S.position_key, piece_key_offset(kind, cell));
}
inline void xor_pawn_key(BoardState& S, int colour, unsigned cell, int number) {
  xor_key_pair(S.pawn_key, static_cast<uint16_t>(cell - kFirstCell + (colour == kBlack ? 0x80 : 0) +
                                                 (number & 15)));
}

// The castling-state term of a king from its piece word: castled, moved without castling, or none.
inline void xor_king_state_key(BoardState& S, int colour, uint16_t king_code) {
  const uint32_t* term = nullptr;
  if (king_code & kPcCastled)
    term = kKingCastledKey[colour];
  else if (king_code & kPcMoved)
    term = kKingMovedKey[colour];
  if (term) {
    S.position_key[0] ^= term[0];
    S.position_key[1] ^= term[1];
  }
}

// The null-move term for null-move count s of the line (low 5 bits used).
inline void xor_null_move_key(BoardState& S, unsigned s) {
  s &= 31;
  S.position_key[0] ^= (0x456789ABu << s) ^ kBlackToMoveKey[0];
  S.position_key[1] ^= (0xBA987654u << s) ^ kBlackToMoveKey[1];
}
