#include "control/board_display_link.h"

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/controller_state.h"
#include "games/db_board.h"
#include "games/game_record.h"
#include "ui/board_sync.h"
#include "ui/board_view.h"
#include "ui/game_info_panel.h"
#include "ui/game_preview.h"
#include "ui/notation_panel.h"

namespace {

// The position before the entry with its squares flashing while the button is held.
void preview_move(int entry) { ShowGameAtMove(entry, current_game.moves); }

// After a step the board follows the game without animation.
void sync_after_step() {
  skip_next_animation = 1;
  ui_sync_display_pieces();
}

// A single or double step hands the move passed over to the outside board link.
void send_stepped_move(int entry) {
  if (entry < 0 || entry >= kGameMaxEntries || !controller_hooks.extlink_send_move) return;
  if (is_move_entry(current_game.moves[entry])) controller_hooks.extlink_send_move(current_game.moves[entry]);
}

void step_through_game(int key) { StepThroughGame(key); }

}  // namespace

void install_board_display_link() {
  set_db_display_fn(ShowRecordTable);
  notation_hooks.rated_game = [] { return rated_game != 0; };
  notation_hooks.preview_move = preview_move;
  notation_hooks.sync_display = sync_after_step;
  notation_hooks.send_link_move = send_stepped_move;
  notation_hooks.clear_square_marks = [] { ClearSquareMarks(1); };
  replay_line_on_board = ReplayLineOnBoard;
  controller_hooks.game_stepper = step_through_game;
}
