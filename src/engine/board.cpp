/*
 * Sets up and checks the engine board: cells are written whole, each piece gets a piece number
 * from fixed per-colour slots, and rebuild_board_state derives every incremental structure from
 * the pieces on the board. place_piece and remove_piece touch only the cell and the per-number
 * arrays, so rebuild_board_state must run after them before the position is used. The rebuild
 * first empties every square's attack words, then adds each piece's attacks, sums and keys, and
 * only then works out the slider covers. A snapshot copies the cells and the keyed state, so a
 * later comparison can report the first word that differs.
 */
#include "engine/board.h"

#include <cstring>

#include "engine/attack_sets.h"
#include "engine/delta_tables.h"
#include "system/program_exit.h"
#include "engine/material_tables.h"
#include "engine/position_keys.h"
#include "engine/ray_reach.h"

namespace {
bool g_tables_ready = false;

// Writes all nine words of a cell, with the piece word stored twice (kCellPiece and
// kCellPieceCopy) and both colours' attackers and x-ray words cleared; occupancy is updated only
// for board cells, so border cells never touch it.
void write_cell(uint8_t* B, unsigned cell, uint16_t code, uint16_t bit, uint16_t coarse) {
  write_u16(B + cell + kCellPiece, code);
  if (is_board_cell(cell)) set_cell_occupancy(static_cast<uint16_t>(cell), code);
  write_u16(B + cell + kCellWhiteAttackers, 0);
  write_u16(B + cell + kCellWhiteXray, 0);
  write_u16(B + cell + kCellPieceCopy, code);
  write_u16(B + cell + kCellBlackAttackers, 0);
  write_u16(B + cell + kCellBlackXray, 0);
  write_u16(B + cell + kCellPieceBit, bit);
  write_u16(B + cell + kCellCoarse, coarse);
}

// A number is free when its piece_squares entry is negative; clear_board sets every entry to -1.
bool number_free(const BoardState& S, int number) { return S.piece_squares[number] < 0; }

// The first free pawn number of a colour, or -1.
int first_free_pawn_number(const BoardState& S, int base) {
  for (int n = base; n < base + 8; ++n)
    if (number_free(S, n)) return n;
  return -1;
}

// A piece whose own numbers are taken: the pawn number of its file, else the first free one.
int fallback_number(const BoardState& S, int base, int file) {
  // Pawn numbers run from file h at base + 0 to file a at base + 7: a third white knight on the
  // b-file, with 8 and 9 taken, gets 6 if that number is free.
  if (number_free(S, base + 7 - file)) return base + 7 - file;
  return first_free_pawn_number(S, base);
}
}  // namespace

void init_engine_tables() {
  if (g_tables_ready) return;
  init_random_bytes();
  init_delta_tables();
  fill_material_only_tables();
  g_tables_ready = true;
}

bool engine_tables_ready() { return g_tables_ready; }

void clear_board() {
  uint8_t* B = board_base();
  BoardState& S = board_state();
  // All kCellCount cells are first marked as border, and the next loop then empties the 64
  // squares, so only cells off the board keep kBorderCode.
  for (unsigned cell = 0; cell < kCellCount * kCellSize; cell += kCellSize)
    write_cell(B, cell, kBorderCode, 0, 0);
  for (int square = 0; square < 64; ++square) write_cell(B, square_to_cell(square), 0, 0, 0);
  for (int n = 0; n < 32; ++n) {
    S.piece_cells[n] = 0;
    S.piece_squares[n] = -1;
    S.piece_kind[n] = -1;
    // piece_bit is filled for all 32 numbers, including absent ones, so place_piece can copy it
    // straight into the cell.
    S.piece_bit[n] = set_bit_of_number(n);
  }
  for (int k = 0; k < 6; ++k) S.coarse_values[k] = kCoarseValues[k];
  std::memset(slider_covers(), 0, sizeof(SliderCover) * 32);
}

uint16_t home_square_flag(PieceIndex kind, uint16_t cell) {
  // Anything that is not a piece kind, or is not on a board cell, counts as moved.
  if (kind > 11 || !is_board_cell(cell)) return kPcMoved;
  const int colour = kind >= 6 ? kBlack : kWhite;
  const int file = cell_file(cell);
  const int rank = cell_rank(cell);
  const int back_rank = colour == kWhite ? 0 : 7;
  bool home = false;
  switch (kind % 6) {
    case kPawn: home = rank == (colour == kWhite ? 1 : 6); break;
    case kKnight: home = rank == back_rank && (file == 1 || file == 6); break;
    case kBishop: home = rank == back_rank && (file == 2 || file == 5); break;
    case kRook: home = rank == back_rank && (file == 0 || file == 7); break;
    case kQueen: home = rank == back_rank && file == 3; break;
    case kKing: home = rank == back_rank && file == 4; break;
  }
  return home ? 0 : kPcMoved;
}

int place_piece(PieceIndex kind, uint16_t cell) {
  // A border cell fails is_board_cell before its piece word is read.
  if (kind > 11 || !is_board_cell(cell) || cell_piece(cell) != 0) return kPlaceBadCell;
  BoardState& S = board_state();
  const int colour = kind >= 6 ? kBlack : kWhite;
  // Numbers 0-15 are white and 16-31 black; within a colour, pawns take 0-7, knights 8-9, bishops
  // 10-11, rooks 12-13, the queen 14 and the king 15.
  const int base = 16 * colour;
  const int file = cell_file(cell);
  int number = -1;
  // first_of tries the kind's two slots in order, then the file's pawn number, then any free pawn
  // number, so extra promoted pieces take up pawn numbers.
  auto first_of = [&](int a, int b) {
    if (number_free(S, base + a)) return base + a;
    if (number_free(S, base + b)) return base + b;
    return fallback_number(S, base, file);
  };
  switch (kind % 6) {
    case kPawn:
      // Release builds take the lowest free pawn number; other builds prefer the file's own number
      // and only then the lowest free one.
      if constexpr (kBuild.release)
        number = first_free_pawn_number(S, base);
      else
        number = number_free(S, base + 7 - file) ? base + 7 - file
                                                 : first_free_pawn_number(S, base);
      break;
    case kKnight: number = first_of(8, 9); break;
    case kBishop: {
      // 11 on a square where file + rank is odd, 10 on the others.
      int preferred = ((file + cell_rank(cell)) & 1) ? 11 : 10;
      // 21 - preferred is the other bishop slot: c1 (file 2 + rank 0, even) tries 10 and then 11,
      // while f1 (5 + 0, odd) tries 11 and then 10.
      number = first_of(preferred, 21 - preferred);
      break;
    }
    case kRook: number = first_of(12, 13); break;
    case kQueen: number = number_free(S, base + 14) ? base + 14 : fallback_number(S, base, file); break;
    case kKing:
      // A second king is refused outright rather than being given a pawn number.
      if (!number_free(S, base + 15)) return kPlaceSecondKing;
      number = base + 15;
      break;
  }
  if (number < 0) return kPlaceNoNumber;

  // The piece word holds the kind bits, the number shifted left by one and the moved flag;
  // remove_piece reads the number back through piece_number_of.
  const uint16_t code = static_cast<uint16_t>(kKindBits[kind] | (number << 1) |
                                              home_square_flag(kind, cell));
  write_cell(board_base(), cell, code, S.piece_bit[number], S.coarse_values[kind % 6]);
  S.piece_squares[number] = static_cast<int16_t>(cell);
  S.piece_cells[number] = cell;
  S.piece_kind[number] = static_cast<int8_t>(kind);
  // Offset 8 for white and 2 for black: by the lane layout in attack_maps.h, these are the cell's
  // black and white attackers words, that is, the enemy's.
  S.piece_guard_word[number] = static_cast<uint16_t>(cell + (colour == kWhite ? 8 : 2));
  S.piece_coarse_values[number] = S.coarse_values[kind % 6];
  return kPlaced;
}

bool remove_piece(uint16_t cell) {
  if (!is_board_cell(cell)) return false;
  const uint16_t code = cell_piece(cell);
  // A border code on a board cell is refused like an empty one.
  if (code == 0 || (code & kBorderCode)) return false;
  BoardState& S = board_state();
  const int number = piece_number_of(code);
  write_cell(board_base(), cell, 0, 0, 0);
  S.piece_squares[number] = -1;
  S.piece_cells[number] = 0;
  S.piece_kind[number] = -1;
  return true;
}

void rebuild_board_state() {
  // reach_sets4 in attack_maps.h reads cells with aligned 16-byte loads, so any other base stops
  // the program through internal_error.
  if (reinterpret_cast<uintptr_t>(board_base()) % 16 != 0)
    internal_error("Board isn't paragraph aligned");
  uint8_t* B = board_base();
  BoardState& S = board_state();
  S.position_key[0] = S.position_key[1] = 0;
  S.pawn_key[0] = S.pawn_key[1] = 0;
  std::memset(S.kind_sets, 0, sizeof S.kind_sets);
  std::memset(S.pin_sets, 0, sizeof S.pin_sets);
  std::memset(S.partial_pins, 0, sizeof S.partial_pins);
  std::memset(S.pawn_files, 0, sizeof S.pawn_files);

  // Each square keeps only its piece word; the attack, x-ray, bit and coarse words are zeroed,
  // because add_piece_attacks ORs bits in and never clears a word.
  for (int square = 0; square < 64; ++square) {
    unsigned cell = square_to_cell(square);
    write_cell(B, cell, read_u16(B + cell + kCellPiece), 0, 0);
  }

  // running_sum is 16 bits and wraps; it gathers each piece's slider terms and its piece-square
  // entry.
  S.running_sum = 0;
  for (int n = 0; n < 32; ++n) {
    if (S.piece_squares[n] < 0) continue;
    const unsigned cell = static_cast<uint16_t>(S.piece_squares[n]);
    const PieceIndex kind = static_cast<PieceIndex>(S.piece_kind[n]);
    const int colour = n >= 16 ? kBlack : kWhite;
    const int k = kind % 6;
    const uint16_t bit = S.piece_bit[n];
    S.piece_coarse_values[n] = S.coarse_values[k];
    write_u16(B + cell + kCellCoarse, S.coarse_values[k]);
    write_u16(B + cell + kCellPieceBit, bit);
    // Kings go into no kind set; the slot index is the kind's slot plus the colour.
    if (k != kKing) S.kind_sets[kind_set_slot(k) + colour] |= bit;
    if (is_slider_kind(k)) S.kind_sets[kSetSliders + colour] |= bit;
    if (k == kPawn) {
      // pawn_files[colour][file] is a bitmask of ranks: a white pawn on e4 sets bit 3 of
      // pawn_files[0][4].
      S.pawn_files[colour][cell_file(cell)] |= static_cast<uint8_t>(1u << cell_rank(cell));
      xor_pawn_key(S, colour, cell, n);
    }
    add_piece_attacks(B, S, kind, bit, cell);
    S.running_sum = static_cast<uint16_t>(S.running_sum + pst_entry(static_cast<uint16_t>(cell), kind));
    xor_piece_key(S, kind, cell);
    S.piece_cells[n] = static_cast<uint16_t>(cell);
    S.piece_guard_word[n] = static_cast<uint16_t>(cell + (colour == kWhite ? 8 : 2));
  }

  // The sliders' covers, from the complete occupancy.
  for (int n = 0; n < 32; ++n) {
    SliderCover& cover = slider_covers()[n];
    cover = SliderCover{};
    if (S.piece_squares[n] < 0) continue;
    const PieceIndex kind = static_cast<PieceIndex>(S.piece_kind[n]);
    if (!is_slider_kind(kind % 6)) continue;
    const auto cell = static_cast<uint16_t>(S.piece_squares[n]);
    cover = slider_cover(ray_board(B, S, n >= 16 ? kBlack : kWhite), kind,
                         static_cast<int>(square_of_cell(cell)));
  }

  for (int colour = kWhite; colour <= kBlack; ++colour) {
    int king = colour == kWhite ? kWhiteKingNumber : kBlackKingNumber;
    // The king state key is taken from the king's whole piece word, so the moved flag set by
    // home_square_flag changes the key.
    if (S.piece_squares[king] >= 0)
      xor_king_state_key(S, colour, read_u16(B + static_cast<uint16_t>(S.piece_squares[king])));
  }
  if (side_to_move() == kBlack) {
    S.position_key[0] ^= kBlackToMoveKey[0];
    S.position_key[1] ^= kBlackToMoveKey[1];
  }
  // The rebuilt position never has an en-passant square.
  S.position_key[1] |= kNoEnPassantBit;
}

BoardSnapshot take_board_snapshot() {
  const BoardState& S = board_state();
  BoardSnapshot s;
  s.cells.assign(board_base(), board_base() + kCellCount * kCellSize);
  std::memcpy(s.position_key, S.position_key, sizeof s.position_key);
  std::memcpy(s.pawn_key, S.pawn_key, sizeof s.pawn_key);
  std::memcpy(s.kind_sets, S.kind_sets, sizeof s.kind_sets);
  std::memcpy(s.pawn_files, S.pawn_files, sizeof s.pawn_files);
  return s;
}

int compare_board_snapshot(const BoardSnapshot& s) {
  const uint8_t* B = board_base();
  // Steps two bytes at a time and returns the byte offset of the first differing 16-bit word.
  for (int off = 0; off < kCellCount * kCellSize; off += 2)
    if (read_u16(B + off) != read_u16(s.cells.data() + off)) return off;
  const BoardState& S = board_state();
  // Mismatches in the keys, kind sets and pawn files are reported as kBoardStateStart plus the
  // field's byte offset inside BoardState.
  auto offset_of = [](const void* field) {
    return kBoardStateStart +
           static_cast<int>(static_cast<const uint8_t*>(field) -
                            reinterpret_cast<const uint8_t*>(&board_state()));
  };
  // The keys are compared interleaved: position_key[0], pawn_key[0], position_key[1], then
  // pawn_key[1].
  for (int i = 0; i < 2; ++i) {
    if (S.position_key[i] != s.position_key[i]) return offset_of(&S.position_key[i]);
    if (S.pawn_key[i] != s.pawn_key[i]) return offset_of(&S.pawn_key[i]);
  }
  for (int i = 0; i < 12; ++i)
    if (S.kind_sets[i] != s.kind_sets[i]) return offset_of(&S.kind_sets[i]);
  for (int c = 0; c < 2; ++c)
    for (int f = 0; f < 8; ++f)
      if (S.pawn_files[c][f] != s.pawn_files[c][f]) return offset_of(&S.pawn_files[c][f]);
  return -1;
}

PieceIndex piece_index_of_code(uint16_t code) {
  if (code == 0 || (code & kBorderCode)) return kNoPiece;
  const int colour = colour_of(code);
  int kind;
  // Pawn, knight and king bits are tested first; a queen carries both kPcStraight and kPcDiagonal,
  // so the combined test must come before the single rook and bishop tests.
  if (code & kPcPawn)
    kind = kPawn;
  else if (code & kPcKnight)
    kind = kKnight;
  else if (code & kPcKing)
    kind = kKing;
  else if ((code & (kPcStraight | kPcDiagonal)) == (kPcStraight | kPcDiagonal))
    kind = kQueen;
  else if (code & kPcStraight)
    kind = kRook;
  else if (code & kPcDiagonal)
    kind = kBishop;
  else
    return kNoPiece;
  return piece_index(kind, colour);
}

void recompute_piece_kinds() {
  BoardState& S = board_state();
  for (int n = 0; n < 32; ++n) {
    if (S.piece_squares[n] < 0) {
      S.piece_kind[n] = -1;
      continue;
    }
    // A number whose square holds no recognisable piece word also gets -1.
    PieceIndex k = piece_index_of_code(cell_piece(static_cast<uint16_t>(S.piece_squares[n])));
    S.piece_kind[n] = k == kNoPiece ? int8_t{-1} : static_cast<int8_t>(k);
  }
}
