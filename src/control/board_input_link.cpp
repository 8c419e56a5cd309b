/*
 * Fills the board's link table and the panel and controller hooks with the game-control routines
 * they call back, then installs setup mode and the board display link. The lambdas read the
 * controller variables at each call, so later changes to these settings take effect without
 * installing the links again.
 */
#include "control/board_input_link.h"

#include "control/board_display_link.h"
#include "control/controller.h"
#include "control/controller_state.h"
#include "control/profile_settings.h"
#include "control/setup_mode.h"
#include "control/speed_benchmark.h"
#include "control/turns.h"
#include "ui/board_3d_input.h"
#include "ui/board_input.h"
#include "ui/board_links.h"
#include "ui/panels.h"
#include "ui/setup_palette.h"

namespace {

// Suite kind 2: the user solves the test positions.
constexpr uint8_t kSuiteUserSolves = 2;

// Adapters that give the links the turn's move list and the listed root moves.
const Move* root_moves() { return game_move_list(); }
const Move* listed_moves() { return listed_root_moves; }

// Reorders the controller's arguments into HandlePanelClick's order, which takes the move first.
int panel_click(int x, int y, unsigned buttons, Move* move) { return HandlePanelClick(move, x, y, buttons); }

}  // namespace

void install_board_input_link() {
  BoardLinks& links = board_links();
  links.find_move_by_squares = find_move_by_squares;
  links.find_move_to_square = find_move_to_square;
  links.count_moves_from = count_moves_from;
  links.count_listed_moves_from = count_listed_moves_from;
  links.count_moves_to = count_moves_to;
  links.find_move_and_origin = find_move_and_origin;
  links.root_moves = root_moves;
  links.listed_moves = listed_moves;
  links.carry_until_target = [] { return carry_until_target != 0; };
  links.animate_moves = [] { return animate_moves != 0; };
  links.blink_moves = [] { return blink_moves != 0; };
  links.setup_mode = [] { return controller_flags.setup_mode != 0; };
  // The board counts as running a suite only when the user is solving the positions, kind 2.
  links.suite_running = [] { return suite_kind == kSuiteUserSolves; };
  links.slide_speed = [] { return benchmark_speed; };
  links.setup_board_click = SetupBoardClick;
  links.piece_at_point_3d = PieceAtPoint3D;
  links.show_piece_symbols_3d = ShowPieceSymbols3D;
  panel_hooks.board_click = HandleBoardClick;
  // The click position is dropped, because SetupPaletteClick takes no arguments.
  panel_hooks.setup_palette_click = [](int, int) { return SetupPaletteClick(); };
  install_setup_mode();
  panel_hooks.board_right_click = BoardRightClick;
  controller_hooks.panel_click = panel_click;
  install_board_display_link();
}
