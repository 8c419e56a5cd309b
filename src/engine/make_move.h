// Making and taking back moves on the engine board, the null move, the key history and the
// fifty-move and repetition tests.
//
// make_move changes only what the move touches and logs, per piece, the squares whose attack
// words it flips, so that unmake_move restores them by flipping the same bits again. Neither
// flips the side to move: the caller does (flip_side_to_move), as for the null move.
#pragma once

#include <cstdint>

#include "engine/engine_data.h"
#include "engine/engine_limits.h"
#include "engine/move.h"
#include "engine/ply_record.h"

// One per made move or null move.
struct UndoFrame {
  uint32_t key[2];  // position_key
  uint32_t pawn_key[2];
  uint16_t running_sum;
  uint32_t log_top;  // undo_log_ptr before the move
  uint16_t mover_code;
  // The captured piece (written by captures only).
  uint16_t captured_code;
  uint32_t captured_kind;  // PieceIndex
  uint16_t captured_coarse;
  uint16_t captured_bit;
  uint16_t mover_coarse;
  uint16_t mover_bit;
  uint32_t promotion_kind;  // PieceIndex of the new piece (written by promotions only)
  uint16_t fifty_move_count;
  // The move made with this frame (kNullMoveWord for a null move): unmake_move takes back only
  // the move on top of the stack.
  Move move;
  uint16_t rook_code;  // castling: the rook's word before the move
  uint8_t cover_count;  // the sliders' covers the move changed (logged in the frame's row)
  uint64_t occupancy;  // the occupancy bitboard before the move
  // A pending capture: the enemy's knight and slider sets before it.
  uint16_t pending_sets[2];
  // A quiet pawn move or a plain capture made in full: the pawn files before it.
  uint8_t pawn_files[2][8];
  // A move made in full: the form that takes it back.
  void (*take_back)(const UndoFrame&);
};

// The Move word of a null move in the key history and its frame.
constexpr Move kNullMoveWord = kMoveSquaresMask;

extern UndoFrame undo_frames[kUndoFrameCount];
extern int undo_frame_ptr;  // index of the next free frame

// The key history: one entry per position of the game and of the current search line.
struct KeyHistoryEntry {
  uint32_t key_low;
  Move move;  // the move played from this position (filled when it is made)
};
extern KeyHistoryEntry key_history[kKeyHistorySize];
// The entry of the position on the board.
inline KeyHistoryEntry* key_history_ptr() {
  return key_history + board_state().key_history_index;
}
// The game ply of the position on the board.
inline int key_history_ply() { return board_state().key_history_index; }
// Starts the history at the position on the board (entry 0).
void reset_key_history();

// Empties the frame and log stacks: before the controller makes a move at the root of the game.
// A pending move is dropped with them, its board half made: take it back or complete it first
// unless the board is set up anew.
void reset_undo_stacks();

// Set by the search: the null-move count of the line (selects the null-move key term) and the
// ply of the node (the release build's repetition rule reads it).
extern int null_move_count;
extern int current_ply;

enum class MakeResult {
  Made,     // the move is on the board
  Draw,     // made; the new position is a draw by the fifty-move count or by repetition
  Refused,  // nothing was changed and nothing is to be unmade
};

// Refused: a marked move (0x8000), from = to, an occupied destination without the capture flag,
// no piece on the from-cell, a capture of nothing, of an own piece or of a king, a castling or
// promotion the board does not allow, and a move for which the frame, log or key-history stacks
// have no room.
MakeResult make_move(Move* move, PlyRecord* ply);
// make_move of an unmarked move of the list generate_moves or generate_captures made for the
// position on the board: the board passes the checks such a move meets by construction, so
// only the stacks are tested (Refused when they have no room).
MakeResult make_generated_move(Move* move, PlyRecord* ply);
// Whether the frame, log and key-history stacks have room for one more move.
bool undo_stacks_have_room();
// make_generated_move once the stacks are known to have room and no move to be pending (the
// same for every move of a node, each taken back before the next).
MakeResult make_generated_move_with_room(Move move);
// Takes back the last make_move, which must have been made with this move word. Returns false
// (and changes nothing) when the top frame is not that move's.
bool unmake_move(Move* move, PlyRecord* ply);
// unmake_move of the move on top (not a null move) for a caller that made it and knows it is
// still there.
void take_back_top_move();

// make_move with only what a king test needs (a leaf of perft): the piece words of the cells
// the move changes, the occupancy, the mover's entry in piece_squares and, for a capture, the
// captured piece out of its colour's knight and slider sets are those after the move; all else
// (attack words, keys, sums, the other piece tables, the key history) is still as before it,
// and nothing may read it until complete_move_upkeep runs (square_attacked and
// move_exposes_king of ray_reach.h read only the former). The move must be one the generator
// made for the position on the board: it is checked only when completed. Refused only when the
// stacks are full; never Draw (no key is known yet). unmake_move takes back a pending move as
// well, and every make (or null move) completes a pending one first.
MakeResult make_move_deferred(Move* move, PlyRecord* ply);
// Brings the board in line with the pending move on top (as make_move leaves it, the key
// history included); does nothing when none is pending.
void complete_move_upkeep();
// Whether the move on top is pending (made by make_move_deferred, not completed).
extern bool move_upkeep_pending;

// Passes the turn inside the search; the caller flips the side bit. Draw when the fifty-move
// count reaches 100; Refused when the stacks are full.
MakeResult make_null_move();
bool unmake_null_move();

// Clears the no-en-passant bit of the position key when the previous move was a pawn double
// step that landed beside an enemy pawn (set-up from a FEN with an en-passant square).
void apply_en_passant_key_bit(Move previous_move);
