// The sensory board: a chessboard with an occupancy sensor and a light (LED) per square on a
// parallel printer port. The program probes the three printer ports for it, reads the user's
// moves by scanning the board's columns, and lights the squares where the board and the
// program's position differ (and the target of its own last move) until the user has made them
// match. Squares are indices rank x 8 + file (a1 = 0) unless named cells.
//
// The lights: a square lit by lpt_led_on stays lit, together with every other one lit since,
// until lpt_leds_off puts them all out; scanning the columns does not change them. So the set-up
// check shows all the squares that still differ at once, and they go out together when the
// board matches.
#pragma once

#include <cstdint>

#include "engine/move.h"

// The printer-port bases probed, in this order.
inline constexpr uint16_t kLptBases[3] = {0x3BC, 0x378, 0x278};
inline constexpr uint8_t kBoardFound = 2;
inline constexpr int16_t kNoBoardSquare = -1;
inline constexpr uint8_t kBoardViewEmpty = 128;

extern uint16_t lpt_data_port, lpt_status_port, lpt_control_port;
extern uint8_t lpt_data_shadow, lpt_control_shadow;
extern uint8_t extlink_board_type;
extern uint8_t board_scan[64];
extern uint8_t board_last_seen[64];
extern uint8_t board_program_view[64];
extern int16_t board_lifted_square;
extern int16_t board_captured_square;
extern Move board_move_to_show;

// What the board needs of the screen and of set-up mode. The program fills it with the board
// view's routines (install_outside_links); tests fill it with recorders.
struct SensoryBoardLinks {
  // The displayed piece on each square (PieceIndex, 128 empty).
  void (*get_display_board)(uint8_t out[64]) = nullptr;
  // Marks a square (kind 1) or clears its mark (kind 0), and repaints it.
  void (*mark_square)(uint16_t cell, int kind) = nullptr;
  // Clears every mark, with a repaint.
  void (*clear_marks)() = nullptr;
  // Set-up mode: the piece on the cell leaves the position (optional while set-up mode is not
  // in the program), and the set-up move of the board input from one cell to another (0 when
  // it is none).
  void (*remove_setup_piece)(uint16_t cell) = nullptr;
  Move (*setup_move)(uint16_t from_cell, uint16_t to_cell) = nullptr;
};
SensoryBoardLinks& sensory_board_links();
// Resets the board's state to none found (tests; a new run).
void reset_sensory_board();

// The probes: 1 and extlink_board_type 2 when a board answered (messages 218 and 219), else 0.
int lpt_detect_board();
// Reads every column into board_scan (1 occupied, 0 empty).
void lpt_scan_board();
void lpt_scan_column(int file);
void lpt_led_on(int file, int rank);
void lpt_leds_off();

// Blocks until the board matches the displayed position (or Escape), lighting the squares
// that differ and the target of board_move_to_show.
void check_board_setup();
// One look at the board for the user's move: 1 with the move in *out, else 0.
int lpt_read_move(Move* out);

// The cell offset of a board index, and back.
constexpr uint16_t board_index_cell(int index) { return cell_offset(index & 7, index >> 3); }
