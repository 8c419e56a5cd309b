// What the game records need of the engine board. The engine registers its routines at
// start-up; tests register a small board of their own. Using a routine that nobody registered
// is an internal error naming it; the game record asks engine_board_linked() first where it can
// do without the board.
#pragma once

#include <cstdint>

struct EngineBoardLink {
  void (*clear_board)() = nullptr;
  // Puts a piece of PieceIndex `kind` on an empty cell: 0 placed, 2 no number free, 3 second king.
  int (*place_piece)(int kind, uint16_t cell) = nullptr;
  void (*set_side_to_move)(bool black) = nullptr;  // also the side flag word
  void (*clear_hash_tables)() = nullptr;
  void (*rebuild_board_state)() = nullptr;
  // The occupant's PieceCode of a cell (0 empty, 0x8000 border).
  uint16_t (*piece_word)(uint16_t cell) = nullptr;
  bool (*black_to_move)() = nullptr;
  // Either king stands in check.
  bool (*king_in_check)() = nullptr;
  // Empties the key history and resets the fifty-move counter.
  void (*reset_history)() = nullptr;
};

void set_engine_board_link(const EngineBoardLink& link);
bool engine_board_linked();
// The registered link; stops the program when none is registered.
const EngineBoardLink& require_engine_board_link();

// Puts a record on the engine board: clear, place, side, hash tables, derived state.
struct PositionRecord;
void engine_set_position(const PositionRecord& record);
