// A position set up with the mouse on the palette and the board is played on: the user's typed
// move, then the computer's mating reply; the game is saved as PGN with its FEN, and
// pgn-extract accepts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/board_input_link.h"
#include "control/control_ui.h"
#include "control/controller.h"
#include "control/controller_state.h"
#include "control/data_file_names.h"
#include "control/interface_links.h"
#include "control/menu_commands.h"
#include "control/player_kinds.h"
#include "control/playing_style.h"
#include "control/startup.h"
#include "control/time_control.h"
#include "games/game_record.h"
#include "games/pgn.h"
#include "platform/platform.h"
#include "support/control_fixture.h"
#include "support/run_program.h"
#include "support/squares.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "system/game_clock.h"
#include "ui/bios_keys.h"
#include "ui/board_sync.h"
#include "ui/board_view.h"
#include "ui/layout.h"
#include "ui/mouse_pointer.h"
#include "ui/panels.h"
#include "ui/resources.h"
#include "ui/setup_palette.h"
#include "ui/ui_input.h"

namespace {

namespace headless = platform::headless;
// Mask for the left button held down; a sample with buttons 0 is the release.
constexpr unsigned L = platform::kMouseLeft;
// Virtual milliseconds after which a game that does not end is given up.
constexpr uint64_t kGiveUpMs = 600000;

struct Point {
  int x, y;
};

// Piece items sit in a grid six to a row, inset 8 pixels in the palette (item 11 is row 1, column
// 5); command items are 16-pixel rows centred across the palette, starting 16 pixels below the
// second grid row, so the first command's centre is y1 + 2 * cell height + 24.
Point ItemCentre(int item) {
  if (item < kPalettePieceItems)
    return {palette_rect.x1 + 8 + (item % 6) * palette_cell_width + palette_cell_width / 2,
            palette_rect.y1 + 8 + (item / 6) * palette_cell_height + palette_cell_height / 2};
  return {(palette_rect.x1 + palette_rect.x2) / 2,
          palette_rect.y1 + 2 * palette_cell_height + 16 + 16 * (item - kPaletteFirstCommand) + 8};
}

// Centre of the square's rectangle as the board view lays it out.
Point SquareCentre(const char* square) {
  Rect r;
  SquareRect(SquareToIndex(test_support::square_cell(square)), &r);
  return {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
}

// A palette item: the press is read by the poll, the palette and its tracking.
void PushPaletteClick(int item) {
  const Point p = ItemCentre(item);
  for (int i = 0; i < 3; ++i) headless::push_mouse(p.x, p.y, L);
  headless::push_mouse(p.x, p.y, 0);
}

// One sample held and one released: a plain click on the board.
void PushSquareClick(const char* square) {
  const Point p = SquareCentre(square);
  headless::push_mouse(p.x, p.y, L);
  headless::push_mouse(p.x, p.y, 0);
}

// The first click of the game is the menu's set-up command; the others go to the screen.
bool g_entered = false;
// WaitMouseRelease consumes the rest of this press, so the palette does not see it again once
// set-up opens.
int PanelClick(int x, int y, unsigned buttons, Move* move) {
  if (!g_entered) {
    g_entered = true;
    WaitMouseRelease();
    return do_menu_command(56);
  }
  return HandlePanelClick(move, x, y, buttons);
}

// The test ends once the game has ended after both moves (or gives up).
int EndWhenDone(Move*) {
  if (game_state != kGamePlaying && ply_count >= 2) return kVerbQuit;
  if (headless::script_done() && platform::milliseconds() > kGiveUpMs) return kVerbQuit;
  return 0;
}

// Runs when the game starts, so it overrides whatever sides and mode set-up chose: White types its
// move, Black is the engine, limited to exact_seconds per move.
void GameStarted() {
  player_kind[0] = kPlayerHuman;
  player_kind[1] = kPlayerComputer;
  controller_flags.playing_mode = kModeExact;
}

TEST(SetupGame, APositionSetUpByClicksIsPlayedOnAndSavedAsPgn) {
  ASSERT_NO_FATAL_FAILURE(StartEngineForControlTests());
  StartBoardScreen();
  build_data_file_names();
  ASSERT_EQ(load_resources(resource_file_path), 0);
  StartMouse();
  clear_startup_flag();
  headless::set_console_echo(false);
  // Virtual engine speed; with one second a move this bounds how far the computer searches.
  headless::set_nodes_per_ms(10);
  hook_clock_interrupt();
  time_control.exact_seconds = 1;
  control_ui().beep = [] {};
  control_ui().sync_display_pieces = SyncDisplayPieces;
  control_ui().refresh_board = [](int clear) { RefreshBoard(uint8_t(clear)); };
  control_ui().end_pointer_drag = EndPointerDrag;
  // Cleared before the hooks below are installed, so no hook left by an earlier test in this
  // process stays active.
  controller_hooks = ControllerHooks{};
  install_board_input_link();
  show_engine_board_in_view();
  controller_hooks.panel_click = PanelClick;
  panel_hooks.setup_mode = [] { return controller_flags.setup_mode != 0; };
  controller_hooks.extlink_poll = EndWhenDone;
  controller_hooks.game_started = GameStarted;
  g_entered = false;

  // The palette's place on this screen.
  controller_flags.setup_mode = 1;
  OpenSetupPalette(0, 0);
  controller_flags.setup_mode = 0;

  // The position hardly matters: PanelClick sends the first click to the menu command whatever it
  // hits.
  headless::push_click(SquareCentre("e4").x, SquareCentre("e4").y);  // the menu command
  PushPaletteClick(13);                                             // clear the board
  const struct {
    int kind;
    std::vector<const char*> squares;
  } pieces[] = {{5, {"h1"}}, {0, {"a2", "g2", "h2"}}, {11, {"g8"}}, {9, {"e8"}}, {6, {"f7", "g7", "h7"}}};
  for (const auto& p : pieces) {
    PushPaletteClick(p.kind);
    for (const char* square : p.squares) PushSquareClick(square);
  }
  PushPaletteClick(15);                   // finish
  headless::push_key(bios_key::kEnter);  // White moves first
  // After the side-to-move prompt, a short pause before the move is typed; a3 leaves the back rank
  // open for Re1 mate.
  headless::push_wait_ms(100);
  headless::push_text("a2a3");

  run_game_controller();
  unhook_clock_interrupt();

  EXPECT_TRUE(headless::script_done());
  EXPECT_EQ(setup_flag, 1);
  EXPECT_EQ(player_kind[1], kPlayerComputer) << "the side not to move became the computer's";
  // Two plies: the typed a3 and the engine's reply, which must end the game in checkmate.
  ASSERT_EQ(ply_count, 2);
  EXPECT_EQ(game_state.load(), kGameCheckmate);
  const std::string pgn = pgn_game_text(current_game);
  EXPECT_NE(pgn.find("[SetUp \"1\"]"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("[FEN \"4r1k1/5ppp/8/8/8/8/P5PP/7K w - - 0 1\"]"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("1. a3 Re1"), std::string::npos) << "the computer's mate" << pgn;

  // Restores the shared globals so later tests in this binary start from the default sides and
  // hooks.
  ResetPointerForTest();
  controller_hooks = ControllerHooks{};
  controller_flags = ControllerFlags{};
  player_kind[0] = kPlayerHuman;
  player_kind[1] = kPlayerComputer;
  unload_resources();
  platform::shutdown();

  // Checked after the game assertions so they run even without the tool.
  if (!std::filesystem::exists(test_support::kPgnExtract)) GTEST_SKIP() << "no pgn-extract";
  test_support::TempDir dir;
  const auto game = dir.path() / "setup.pgn", checked = dir.path() / "checked.pgn";
  std::ofstream(game) << pgn;
  const std::string log = test_support::run_pgn_extract("-s -o " + checked.string() + " " + game.string());
  // Partial words catch both capitalised and lower-case forms of "error" and "illegal".
  EXPECT_EQ(log.find("rror"), std::string::npos) << log;
  EXPECT_EQ(log.find("llegal"), std::string::npos) << log;
  std::ifstream in(checked);
  const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(out.find("Re1"), std::string::npos) << log << out;
  EXPECT_NE(out.find("4r1k1/5ppp/8/8/8/8/P5PP/7K w"), std::string::npos) << out;
}

}  // namespace
