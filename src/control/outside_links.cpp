/*
 * Routes the controller's outside-link hooks to the printed link or the sensory board. Each
 * routine checks extlink_mode and does nothing when its link is off, so install_outside_links can
 * connect all of them before any link is chosen. extlink_start then fixes the mode at the first
 * turn.
 */
#include "control/outside_links.h"

#include "control/controller.h"
#include "control/printer_link.h"
#include "control/sensory_board.h"
#include "control/startup.h"
#include "system/program_settings.h"
#include "ui/board_view.h"

namespace {

constexpr uint8_t kModeNone = 0;
constexpr uint8_t kModePrinted = 1;
constexpr uint8_t kModeBoard = 2;

// The printed link's words are read only while it is on.
int printed_link_word(const char* four) {
  // Words are forwarded to the printer link only in printed mode; any other mode gives 0.
  return extlink_mode == kModePrinted ? printer_link_word(four) : 0;
}

void mark_board_square(uint16_t cell, int kind) {
  // The mark is repainted at once rather than waiting for a full redraw.
  RepaintSquare(MarkSquare(cell, kind));
}
void clear_board_marks() { ClearSquareMarks(1); }

}  // namespace

void extlink_start() {
  // printer_link_open resets the mode to 0 and sets printed mode only when the printer answers, so
  // a requested link that fails leaves no link.
  if (extlink_mode != kModeNone) printer_link_open();
  // Checked after the printer, so a detected board overrides printed mode.
  if (sensory_board_option && lpt_detect_board()) extlink_mode = kModeBoard;
}

void extlink_send_move(Move move) {
  if (extlink_mode == kModePrinted) prn_send_move(move);
  else if (extlink_mode == kModeBoard) board_move_to_show = move;
}

void extlink_new_position() {
  if (extlink_mode == kModeBoard) check_board_setup();
}

int extlink_poll(Move* out) {
  if (extlink_mode != kModeBoard || !out) return 0;
  // A move read from the board becomes the commit verb.
  return lpt_read_move(out) ? kVerbCommitMove : 0;
}

int extlink_setup_poll(Move* out) {
  if (extlink_mode != kModeBoard || !out) return 0;
  return lpt_read_move(out);
}

void install_outside_links() {
  controller_hooks.extlink_send_move = extlink_send_move;
  controller_hooks.extlink_new_position = extlink_new_position;
  controller_hooks.extlink_poll = extlink_poll;
  // printer_link_sequence opens the printer and, in an automatic match, also the match log.
  controller_hooks.printer_link_open = printer_link_sequence;
  controller_hooks.printer_link_word = printed_link_word;
  controller_hooks.printer_new_game = printer_new_game;
  controller_hooks.log_match_result = log_match_result;
  startup_steps().extlink_start = extlink_start;
  SensoryBoardLinks& board = sensory_board_links();
  board.get_display_board = GetDisplayBoard;
  board.mark_square = mark_board_square;
  board.clear_marks = clear_board_marks;
}
