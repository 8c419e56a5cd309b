/*
 * Sets up and tears down the engine and game controller for the control tests, and drives a game
 * from a FEN one coordinate move at a time. StartEngineForControlTests is the base that the
 * controller, new-game and board-input starts build on, and StopControllerForGameTests undoes the
 * controller start. StartGameFrom and PlayGameMove share game_clock_side with PrepareGameRoot,
 * which prepares the root for that side's player kind, so the clock side must be set before each
 * preparation.
 */
#include "support/control_fixture.h"

#include <gtest/gtest.h>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/board_input_link.h"
#include "control/controller_state.h"
#include "control/interface_links.h"
#include "control/player_kinds.h"
#include "control/playing_style.h"
#include "control/startup.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/engine_data.h"
#include "engine/hash_tables.h"
#include "engine/move.h"
#include "control/game_record_link.h"
#include "games/game_record.h"
#include "games/notation.h"
#include "games/rules_fen.h"
#include "platform/platform.h"
#include "system/game_clock.h"
#include "support/squares.h"
#include "support/ui_harness.h"
#include "ui/mouse_pointer.h"

namespace {

// Sizes written into the hash size settings before the tables are first allocated: 1 MiB for the
// main table and 256 KiB for the pawn table.
constexpr int32_t kTestHashBytes = 1024 * 1024;
constexpr int32_t kTestPawnHashBytes = 256 * 1024;

}  // namespace

void StartEngineForControlTests() {
  ASSERT_TRUE(platform::init(platform::Backend::Headless));
  init_engine_tables();
  link_engine_board_to_game_records();
  notation_install_game_links();
  hash_size_setting = kTestHashBytes;
  pawn_hash_size_setting = kTestPawnHashBytes;
  // Allocated only when no table exists yet, so later calls in the same process keep the first
  // tables and these sizes count only the first time.
  if (!hash_table.table) allocate_hash_tables();
  reset_style_to_defaults();
  apply_style_scaling();
  reset_control_ui();
  controller_flags = ControllerFlags{};
}

void StartControllerForGameTests() {
  ASSERT_NO_FATAL_FAILURE(StartEngineForControlTests());
  platform::headless::set_console_echo(false);
  platform::headless::set_nodes_per_ms(10);
  hook_clock_interrupt();
  time_control.exact_seconds = 1;
  control_ui().beep = [] {};
  controller_hooks = ControllerHooks{};
}

void StartNewControlGame(uint8_t black) {
  clear_startup_flag();
  hook_clock_interrupt();
  resume_game_clock();
  controller_hooks = ControllerHooks{};
  // Player 0 is White and is always a human here; only Black's kind varies.
  player_kind[0] = kPlayerHuman;
  player_kind[1] = black;
  reset_game();
}

void StartBoardInputScreen() {
  ASSERT_NO_FATAL_FAILURE(StartEngineForControlTests());
  StartBoardScreen();
  StartMouse();
  StartNewControlGame();
  install_board_input_link();
  show_engine_board_in_view();
}

void StopControllerForGameTests() {
  unhook_clock_interrupt();
  platform::shutdown();
  controller_hooks = ControllerHooks{};
  controller_flags = ControllerFlags{};
  player_kind[0] = kPlayerHuman;
  player_kind[1] = kPlayerComputer;
}

// The player kind is looked up by game_clock_side (0 White, 1 Black), so that side must be the one
// to move.
int PrepareGameRoot(PlyRecord** root) {
  return prepare_root_search(player_kind[game_clock_side.load()], root, nullptr, 1);
}

void StartGameFrom(const std::string& fen, PlyRecord** root) {
  PositionRecord record{};
  std::string error;
  // The placement is checked and stored as the game's start before the engine board is set from
  // the same FEN; a refused FEN ends the test at the first assert.
  ASSERT_TRUE(fen_placement_to_record(fen, &record, &error)) << error;
  game_set_start_position(&record);
  const SetupResult r = setup_from_fen(fen);
  ASSERT_TRUE(r.ok) << r.error;
  setup_previous_move = r.previous_move;
  // The clock side follows the FEN's side to move, so PrepareGameRoot picks that side's player
  // kind.
  game_clock_side = static_cast<uint8_t>(side_to_move());
  PrepareGameRoot(root);
}

void PlayGameMove(const char* text, PlyRecord** root) {
  // Characters 0-1 give the from square and 2-3 the to square; only the squares are passed on, so
  // any promotion letter after them is not read.
  const uint16_t from = test_support::square_cell(text);
  const uint16_t to = test_support::square_cell(text + 2);
  Move* m = find_move_by_squares(from, to);
  ASSERT_NE(m, nullptr) << text;
  uint8_t check = 0;
  commit_move(*m, *root, &check, game_move_list(), -1);
  // Flips the clock side between 0 and 1: after White's move (0) it becomes 1.
  game_clock_side = static_cast<uint8_t>(1 - game_clock_side.load());
  // No new root is prepared once the game state leaves kGamePlaying.
  if (game_state == kGamePlaying) PrepareGameRoot(root);
}
