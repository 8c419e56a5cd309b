/*
 * Fills the game records' engine board link with lambdas and engine routines, so game code reaches
 * the engine board only through that link. Each field forwards to one engine call, and piece_word
 * reports the border piece for any cell that is not on the board.
 */
#include "control/game_record_link.h"

#include "engine/board.h"
#include "engine/engine_data.h"
#include "engine/hash_tables.h"
#include "engine/make_move.h"
#include "games/engine_board_link.h"

namespace {
// A negative square in the piece table slot (15 for white, 31 for black) means the piece is off
// the board, and the side then counts as not attacked.
bool king_attacked(int colour) {
  const int16_t cell = board_state().piece_squares[colour == kWhite ? 15 : 31];
  const int enemy = colour == kWhite ? kBlack : kWhite;
  return cell >= 0 && cell_attackers(static_cast<uint16_t>(cell), enemy) != 0;
}
}  // namespace

void link_engine_board_to_game_records() {
  EngineBoardLink link;
  link.clear_board = clear_board;
  link.place_piece = [](int kind, uint16_t cell) {
    return place_piece(static_cast<PieceIndex>(kind), cell);
  };
  link.set_side_to_move = [](bool black) { set_side_to_move(black ? kBlack : kWhite); };
  link.clear_hash_tables = clear_hash_tables;
  link.rebuild_board_state = rebuild_board_state;
  link.piece_word = [](uint16_t cell) -> uint16_t {
    return is_board_cell(cell) ? cell_piece(cell) : kPcBorder;
  };
  link.black_to_move = [] { return side_to_move() == kBlack; };
  link.king_in_check = [] { return king_attacked(kWhite) || king_attacked(kBlack); };
  link.reset_history = [] {
    board_state().fifty_move_count = 0;
    reset_key_history();
  };
  set_engine_board_link(link);
}
