#include "engine/make_move.h"


#include "engine/attack_sets.h"
#include "engine/position_keys.h"

UndoLogEntry undo_log[kUndoLogSize];
UndoLogEntry* undo_log_ptr = undo_log;
UndoFrame undo_frames[kUndoFrameCount];
int undo_frame_ptr = 0;
KeyHistoryEntry key_history[kKeyHistorySize];
int null_move_count = 0;
int current_ply = 0;

namespace attack_detail {
uint64_t g_log_serial = 1;
uint64_t g_log_stamp[kCellCount * 2];
}  // namespace attack_detail

void begin_logged_change() { ++attack_detail::g_log_serial; }

void reset_key_history() {
  BoardState& S = board_state();
  S.key_history_index = 0;
  key_history[0] = KeyHistoryEntry{S.position_key[0], 0};
}

void reset_undo_stacks() {
  undo_log_ptr = undo_log;
  undo_frame_ptr = 0;
}

namespace {

constexpr unsigned kRankBytes = 0x100;
constexpr unsigned kFileBytes = 0x10;

inline bool is_enemy_pawn_code(uint16_t code, int colour) {
  return code != 0 && !(code & kBorderCode) && (code & kPcPawn) && colour_of(code) != colour;
}

// The double step of a pawn of `colour` that lands on `to` beside an enemy pawn.
inline bool double_step_beside_enemy_pawn(const uint8_t* B, unsigned to, int colour) {
  return is_enemy_pawn_code(read_u16(B + to - kFileBytes), colour) ||
         is_enemy_pawn_code(read_u16(B + to + kFileBytes), colour);
}

inline void add_pst(BoardState& S, unsigned cell, PieceIndex kind) {
  S.running_sum = static_cast<uint16_t>(S.running_sum + pst_entry(static_cast<uint16_t>(cell), kind));
}
inline void sub_pst(BoardState& S, unsigned cell, PieceIndex kind) {
  S.running_sum = static_cast<uint16_t>(S.running_sum - pst_entry(static_cast<uint16_t>(cell), kind));
}

inline void set_pawn_file_bit(BoardState& S, int colour, unsigned cell) {
  S.pawn_files[colour][cell_file(static_cast<uint16_t>(cell))] |=
      static_cast<uint8_t>(1u << cell_rank(static_cast<uint16_t>(cell)));
}
inline void clear_pawn_file_bit(BoardState& S, int colour, unsigned cell) {
  S.pawn_files[colour][cell_file(static_cast<uint16_t>(cell))] &=
      static_cast<uint8_t>(~(1u << cell_rank(static_cast<uint16_t>(cell))));
}

inline void set_piece_place(BoardState& S, int number, unsigned cell) {
  S.piece_squares[number] = static_cast<int16_t>(cell);
  S.piece_cells[number] = static_cast<uint16_t>(cell);
  S.piece_guard_word[number] = static_cast<uint16_t>(cell + (number < 16 ? 8 : 2));
}

// Takes a piece off the board for a capture: its attacks, sets, files, sum and key terms, and
// its entry in the piece tables. Its word stays on the cell until the caller replaces it (an
// ordinary capture) or `vacate` empties the cell (en passant).
inline void lift_captured(uint8_t* B, BoardState& S, UndoFrame& F, unsigned cell, bool vacate) {
  const uint16_t code = read_u16(B + cell);
  const int number = piece_number_of(code);
  const int colour = number >= 16 ? kBlack : kWhite;
  const PieceIndex kind = static_cast<PieceIndex>(S.piece_kind[number]);
  const uint16_t bit = read_u16(B + cell + kCellPieceBit);
  F.captured_code = code;
  F.captured_kind = kind;
  F.captured_coarse = read_u16(B + cell + kCellCoarse);
  F.captured_bit = bit;
  update_piece_attacks<false, true>(B, S, kind, bit, cell);
  const int k = kind % 6;
  S.kind_sets[kind_set_slot(k) + colour] &= static_cast<uint16_t>(~bit);
  if (is_slider_kind(k)) S.kind_sets[kSetSliders + colour] &= static_cast<uint16_t>(~bit);
  if (k == kPawn) {
    clear_pawn_file_bit(S, colour, cell);
    xor_pawn_key(S, colour, cell, number);
  }
  sub_pst(S, cell, kind);
  xor_piece_key(S, kind, cell);
  S.piece_squares[number] = -1;
  S.piece_cells[number] = 0;
  S.piece_kind[number] = -1;
  if (vacate) change_cell_occupant<true>(B, S, cell, 0, 0, 0);
}

// Moves a piece from `from` to `to` (empty, or holding a piece already lifted by lift_captured),
// as the kind `new_kind` with the word `new_code`.
inline void relocate_piece(uint8_t* B, BoardState& S, unsigned from, unsigned to,
                           PieceIndex new_kind, uint16_t new_code) {
  const uint16_t code = read_u16(B + from);
  const int number = piece_number_of(code);
  const int colour = number >= 16 ? kBlack : kWhite;
  const PieceIndex kind = static_cast<PieceIndex>(S.piece_kind[number]);
  const uint16_t bit = S.piece_bit[number];

  // A slider moving along one of its own lines keeps its rays along that line: they change
  // only at the two ends (below). All its other rays are taken off here and walked again from
  // the new cell.
  int line = 0;
  if (is_slider_kind(kind % 6) && new_kind == kind) {
    const int step = line_step_cells(from, to);
    if (step != 0 && (kLineMaskByStep[step + 17] & kKindBits[kind])) line = step;
  }
  if (line) {
    S.running_sum = static_cast<uint16_t>(
        S.running_sum - slider_rays_off_line<false, true>(B, kind, bit, from, line));
  } else {
    update_piece_attacks<false, true>(B, S, kind, bit, from);
  }
  sub_pst(S, from, kind);
  xor_piece_key(S, kind, from);
  if (kind % 6 == kPawn) {
    clear_pawn_file_bit(S, colour, from);
    xor_pawn_key(S, colour, from, number);
  }
  change_cell_occupant<true>(B, S, from, 0, 0, 0, number);

  if (new_kind != kind) {  // promotion: the pawn becomes the new piece and keeps its number
    const int k = new_kind % 6;
    S.kind_sets[kSetPawns + colour] &= static_cast<uint16_t>(~bit);
    S.kind_sets[kind_set_slot(k) + colour] |= bit;
    if (is_slider_kind(k)) S.kind_sets[kSetSliders + colour] |= bit;
    S.piece_kind[number] = static_cast<int8_t>(new_kind);
    S.piece_coarse_values[number] = S.coarse_values[k];
  }
  const uint16_t victim = read_u16(B + to);
  change_cell_occupant<true>(B, S, to, new_code, bit, S.piece_coarse_values[number], number);
  set_piece_place(S, number, to);
  add_pst(S, to, new_kind);
  xor_piece_key(S, new_kind, to);
  if (new_kind % 6 == kPawn) {
    set_pawn_file_bit(S, colour, to);
    xor_pawn_key(S, colour, to, number);
  }
  if (!line) {
    update_piece_attacks<true, true>(B, S, new_kind, bit, to);
    return;
  }
  int terms = slider_rays_off_line<true, true>(B, kind, bit, to, line);
  // Along the line the old cell becomes attacked and the new one not; the cells between stay
  // attacked (and empty), so the mobility moves from the new cell to the old one. Beyond the
  // new cell nothing changes, unless a piece was captured there: then the ray went no further
  // (or on as an x-ray) and now goes on.
  change_attack_bit<true, true>(B, from, colour, bit);
  change_attack_bit<false, true>(B, to, colour, bit);
  if (victim != 0) {
    const int step_bytes = cell_step_bytes(line);
    const int mobility = kDirectionMobility[kind][line + 17];
    const uint16_t mask = kLineMaskByStep[line + 17];
    terms += mobility;
    terms -= apply_ray_effect<false, true>(B, ray_effect(victim, colour, mask), bit, colour, to,
                                           step_bytes, mobility, mask);
    terms += slider_ray_from<true, true>(B, bit, colour, to + step_bytes, step_bytes, mobility,
                                         mask, false);
  }
  S.running_sum = static_cast<uint16_t>(S.running_sum + terms);
}

// The fifty-move and repetition test of the position just reached.
inline bool position_is_draw(const BoardState& S) {
  if (S.fifty_move_count >= 100) return true;
  const int index = S.key_history_index;
  const uint32_t key = S.position_key[0];
  int repeats = 0;
  for (int distance = 4; distance - 2 < S.fifty_move_count && distance <= index; distance += 2) {
    if (key_history[index - distance].key_low != key) continue;
    if constexpr (!kBuild.release) {
      return true;
    } else {
      // Near the root the position must stand there for the third time.
      if (current_ply >= 4 || ++repeats >= 2) return true;
    }
  }
  return false;
}

inline bool stacks_have_room(const BoardState& S) {
  return undo_frame_ptr < kUndoFrameCount &&
         undo_log_ptr + kUndoLogEntriesPerMove <= undo_log + kUndoLogSize &&
         S.key_history_index + 1 < kKeyHistorySize;
}

// The next frame with what every move restores: keys, sum, fifty count, the log top.
inline UndoFrame& open_frame(const BoardState& S, Move move) {
  UndoFrame& F = undo_frames[undo_frame_ptr];
  F.key_low = S.position_key[0];
  F.key_high = S.position_key[1];
  F.pawn_key_low = S.pawn_key[0];
  F.pawn_key_high = S.pawn_key[1];
  F.running_sum = S.running_sum;
  F.fifty_move_count = S.fifty_move_count;
  F.log_top = static_cast<uint32_t>(undo_log_ptr - undo_log);
  F.move = move;
  return F;
}

inline void push_key_history(BoardState& S, Move move) {
  key_history[S.key_history_index].move = move;
  ++S.key_history_index;
  key_history[S.key_history_index] = KeyHistoryEntry{S.position_key[0], 0};
}

// The castling rook's cells for the king's destination.
inline void castling_rook_cells(unsigned king_from, unsigned king_to, unsigned& rook_from,
                                unsigned& rook_to) {
  if (king_to > king_from) {
    rook_from = king_from + 3 * kFileBytes;
    rook_to = king_from + kFileBytes;
  } else {
    rook_from = king_from - 4 * kFileBytes;
    rook_to = king_from - kFileBytes;
  }
}

}  // namespace

void apply_en_passant_key_bit(Move previous_move) {
  BoardState& S = board_state();
  const unsigned flags = previous_move & 0xFFFF;
  const unsigned to = previous_move >> 16;
  if ((flags & kMoveEnPassant) != kMoveDoubleStep || !is_board_cell(to)) return;
  const uint16_t code = cell_piece(static_cast<uint16_t>(to));
  if (!(code & kPcPawn) || (code & kBorderCode)) return;
  if (double_step_beside_enemy_pawn(board_base(), to, colour_of(code)))
    S.position_key[1] &= ~kNoEnPassantBit;
}

MakeResult make_move(Move* move_ptr, PlyRecord* /*ply*/) {
  const Move move = *move_ptr;
  const unsigned flags = move & 0xFFFF;
  const unsigned from = move & 0x0F70;
  const unsigned to = move >> 16;
  if (flags & kMoveMarked) return MakeResult::Refused;
  if (from == to || !is_board_cell(from) || !is_board_cell(to)) return MakeResult::Refused;

  uint8_t* B = board_base();
  BoardState& S = board_state();
  const uint16_t mover = read_u16(B + from);
  if (mover == 0) return MakeResult::Refused;
  const int colour = colour_of(mover);
  const int number = piece_number_of(mover);
  const PieceIndex kind = static_cast<PieceIndex>(S.piece_kind[number]);
  const bool capture = (flags & kMoveCapture) != 0;
  const bool en_passant = (flags & kMoveEnPassant) == kMoveEnPassant;
  const bool castling = (flags & kMoveCastle) != 0;
  const bool promotion = (flags & kMovePromotion) != 0;
  const uint16_t target = read_u16(B + to);
  if (target != 0 && !capture) return MakeResult::Refused;

  // Moves the board cannot take without losing its consistency are refused as well.
  const int forward = colour == kWhite ? 1 : -1;
  unsigned capture_cell = to;
  if (capture) {
    if (en_passant) {
      capture_cell = to - forward * static_cast<int>(kRankBytes);
      if (target != 0 || !(mover & kPcPawn)) return MakeResult::Refused;
    }
    const uint16_t victim = read_u16(B + capture_cell);
    if (victim == 0 || colour_of(victim) == colour || (victim & kPcKing)) return MakeResult::Refused;
    if (en_passant && !(victim & kPcPawn)) return MakeResult::Refused;
  }
  const int to_rank = cell_rank(static_cast<uint16_t>(to));
  const bool last_rank = to_rank == (colour == kWhite ? 7 : 0);
  if ((mover & kPcPawn) && last_rank != promotion) return MakeResult::Refused;
  if (promotion && !(mover & kPcPawn)) return MakeResult::Refused;
  unsigned rook_from = 0, rook_to = 0;
  uint16_t rook = 0;
  if (castling) {
    if (capture || !(mover & kPcKing) || (mover & kPcMoved)) return MakeResult::Refused;
    if (to != from + 2 * kFileBytes && to != from - 2 * kFileBytes) return MakeResult::Refused;
    castling_rook_cells(from, to, rook_from, rook_to);
    rook = read_u16(B + rook_from);
    if (rook == 0 || (rook & kBorderCode) || !(rook & kPcStraight) || (rook & kPcDiagonal) ||
        colour_of(rook) != colour || read_u16(B + rook_to) != 0)
      return MakeResult::Refused;
  }
  if (!stacks_have_room(S)) return MakeResult::Refused;

  UndoFrame& F = open_frame(S, move);
  F.mover_code = mover;
  F.mover_coarse = read_u16(B + from + kCellCoarse);
  F.mover_bit = read_u16(B + from + kCellPieceBit);
  F.captured_code = 0;
  F.captured_kind = kNoPiece;
  F.captured_coarse = 0;
  F.captured_bit = 0;
  F.promotion_kind = kNoPiece;
  F.rook_code = rook;
  begin_logged_change();

  if (castling) {
    const int rook_number = piece_number_of(rook);
    relocate_piece(B, S, rook_from, rook_to, static_cast<PieceIndex>(S.piece_kind[rook_number]),
                   static_cast<uint16_t>(rook | kPcMoved));
  }
  if (capture) lift_captured(B, S, F, capture_cell, en_passant);

  PieceIndex new_kind = kind;
  uint16_t new_code = static_cast<uint16_t>(mover | kPcMoved);
  if (promotion) {
    new_kind = static_cast<PieceIndex>(1 + (flags & 3) + 6 * colour);
    F.promotion_kind = new_kind;
    new_code = static_cast<uint16_t>(kKindBits[new_kind] | (number << 1) | kPcMoved);
  }
  if (castling) new_code |= kPcCastled;
  relocate_piece(B, S, from, to, new_kind, new_code);

  // Key terms of the move itself.
  if ((mover & kPcKing) && !(mover & kPcMoved)) {
    const uint32_t* term = castling ? kKingCastledKey[colour] : kKingMovedKey[colour];
    S.position_key[0] ^= term[0];
    S.position_key[1] ^= term[1];
  }
  S.position_key[0] ^= kBlackToMoveKey[0];
  S.position_key[1] ^= kBlackToMoveKey[1];
  if (capture || (mover & kPcPawn))
    S.fifty_move_count = 0;
  else
    ++S.fifty_move_count;
  S.position_key[1] |= kNoEnPassantBit;
  if ((flags & kMoveEnPassant) == kMoveDoubleStep && (mover & kPcPawn) &&
      double_step_beside_enemy_pawn(B, to, colour))
    S.position_key[1] &= ~kNoEnPassantBit;

  push_key_history(S, move);
  ++undo_frame_ptr;
  return position_is_draw(S) ? MakeResult::Draw : MakeResult::Made;
}

bool unmake_move(Move* move_ptr, PlyRecord* /*ply*/) {
  if (undo_frame_ptr == 0) return false;
  UndoFrame& F = undo_frames[undo_frame_ptr - 1];
  if (F.move != *move_ptr || F.move == kNullMoveWord) return false;

  uint8_t* B = board_base();
  BoardState& S = board_state();
  const Move move = F.move;
  const unsigned flags = move & 0xFFFF;
  const unsigned from = move & 0x0F70;
  const unsigned to = move >> 16;

  S.running_sum = F.running_sum;
  S.fifty_move_count = F.fifty_move_count;
  S.position_key[0] = F.key_low;
  S.position_key[1] = F.key_high;
  S.pawn_key[0] = F.pawn_key_low;
  S.pawn_key[1] = F.pawn_key_high;
  UndoLogEntry* top = undo_log_ptr;
  UndoLogEntry* const bottom = undo_log + F.log_top;
  while (top > bottom) {
    --top;
    write_u32(B + top->address, top->old_value);
  }
  undo_log_ptr = top;

  auto put_occupant = [B](unsigned cell, uint16_t code, uint16_t bit, uint16_t coarse) {
    write_u16(B + cell + kCellPiece, code);
    set_cell_occupancy(static_cast<uint16_t>(cell), code);
    write_u16(B + cell + kCellPieceCopy, code);
    write_u16(B + cell + kCellPieceBit, bit);
    write_u16(B + cell + kCellCoarse, coarse);
  };

  const uint16_t mover = F.mover_code;
  const int number = piece_number_of(mover);
  const int colour = number >= 16 ? kBlack : kWhite;
  put_occupant(to, 0, 0, 0);

  if (flags & kMoveCapture) {
    const bool en_passant = (flags & kMoveEnPassant) == kMoveEnPassant;
    const unsigned cell =
        en_passant ? to - (colour == kWhite ? 1 : -1) * static_cast<int>(kRankBytes) : to;
    const uint16_t victim = F.captured_code;
    const int victim_number = piece_number_of(victim);
    const int victim_colour = 1 - colour;
    const PieceIndex victim_kind = static_cast<PieceIndex>(F.captured_kind);
    const int k = victim_kind % 6;
    put_occupant(cell, victim, F.captured_bit, F.captured_coarse);
    set_piece_place(S, victim_number, cell);
    S.piece_kind[victim_number] = static_cast<int8_t>(victim_kind);
    S.kind_sets[kind_set_slot(k) + victim_colour] |= F.captured_bit;
    if (is_slider_kind(k)) S.kind_sets[kSetSliders + victim_colour] |= F.captured_bit;
    if (k == kPawn) set_pawn_file_bit(S, victim_colour, cell);
  }

  put_occupant(from, mover, F.mover_bit, F.mover_coarse);
  set_piece_place(S, number, from);
  S.piece_coarse_values[number] = F.mover_coarse;
  if (flags & kMovePromotion) {
    const int k = F.promotion_kind % 6;
    S.kind_sets[kind_set_slot(k) + colour] &= static_cast<uint16_t>(~F.mover_bit);
    if (is_slider_kind(k)) S.kind_sets[kSetSliders + colour] &= static_cast<uint16_t>(~F.mover_bit);
    S.kind_sets[kSetPawns + colour] |= F.mover_bit;
    S.piece_kind[number] = static_cast<int8_t>(piece_index(kPawn, colour));
    set_pawn_file_bit(S, colour, from);
  } else if (mover & kPcPawn) {
    clear_pawn_file_bit(S, colour, to);
    set_pawn_file_bit(S, colour, from);
  }

  if (flags & kMoveCastle) {
    unsigned rook_from, rook_to;
    castling_rook_cells(from, to, rook_from, rook_to);
    const uint16_t rook = F.rook_code;
    const int rook_number = piece_number_of(rook);
    put_occupant(rook_from, rook, S.piece_bit[rook_number], S.piece_coarse_values[rook_number]);
    put_occupant(rook_to, 0, 0, 0);
    set_piece_place(S, rook_number, rook_from);
  }

  --S.key_history_index;
  --undo_frame_ptr;
  return true;
}

MakeResult make_null_move() {
  BoardState& S = board_state();
  if (!stacks_have_room(S)) return MakeResult::Refused;
  open_frame(S, kNullMoveWord);
  xor_null_move_key(S, static_cast<unsigned>(null_move_count));
  S.position_key[1] |= kNoEnPassantBit;
  push_key_history(S, kNullMoveWord);
  ++S.fifty_move_count;
  ++undo_frame_ptr;
  return S.fifty_move_count >= 100 ? MakeResult::Draw : MakeResult::Made;
}

bool unmake_null_move() {
  if (undo_frame_ptr == 0) return false;
  UndoFrame& F = undo_frames[undo_frame_ptr - 1];
  if (F.move != kNullMoveWord) return false;
  BoardState& S = board_state();
  S.position_key[0] = F.key_low;
  S.position_key[1] = F.key_high;
  S.fifty_move_count = F.fifty_move_count;
  --S.key_history_index;
  --undo_frame_ptr;
  return true;
}
