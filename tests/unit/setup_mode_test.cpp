// Set-up mode on the engine board: the legality check's codes, placing, removing and moving
// pieces (the set-up move of the square lookups), and the set-up loop's end: a new game from
// the position, also when only the side to move changed, and the game kept when nothing did.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/controller_state.h"
#include "control/menu_commands.h"
#include "control/player_kinds.h"
#include "control/setup_mode.h"
#include "control/turns.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/engine_data.h"
#include "engine/make_move.h"
#include "games/fen.h"
#include "games/game_record.h"
#include "games/position_record.h"
#include "platform/platform.h"
#include "support/control_fixture.h"
#include "support/squares.h"
#include "system/game_clock.h"
#include "ui/board_view.h"
#include "ui/layout.h"
#include "ui/setup_palette.h"

namespace {

constexpr auto Sq = test_support::square_cell;
constexpr const char* kStartPlacement = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

// Pieces as a FEN's placement field, put on the board piece by piece as set-up does.
void PutPosition(const char* placement) {
  static const char kLetters[] = "PNBRQKpnbrqk";
  clear_board();
  int rank = 7, file = 0;
  for (const char* p = placement; *p; ++p) {
    if (*p == '/') {
      --rank, file = 0;
    } else if (*p >= '1' && *p <= '8') {
      file += *p - '0';
    } else {
      const char* at = std::strchr(kLetters, *p);
      ASSERT_NE(at, nullptr) << *p;
      ASSERT_EQ(place_piece(PieceIndex(at - kLetters), cell_offset(file, rank)), kPlaced) << placement;
      ++file;
    }
  }
  rebuild_board_state();
}

int KindOn(const char* square) { return piece_index_of_code(cell_piece(Sq(square))); }

class SetupModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngineForControlTests());
    StartNewControlGame();
    install_setup_mode();
    // No screen here: the palette is not drawn (as in the 3D view).
    saved_view_mode_ = view_mode;
    view_mode = 0;
  }
  void TearDown() override {
    view_mode = saved_view_mode_;
    controller_hooks = ControllerHooks{};
    controller_flags = ControllerFlags{};
    reset_game();
    unhook_clock_interrupt();
    platform::shutdown();
  }
  int16_t saved_view_mode_ = 1;
};

TEST_F(SetupModeTest, LegalityCodes) {
  const struct {
    const char* name;
    const char* placement;
    int side;  // -1 the material check
    int code;
  } cases[] = {
      {"the initial position", kStartPlacement, -1, 0},
      {"White to move in the initial position", kStartPlacement, 0, 0},
      {"Black to move in the initial position", kStartPlacement, 1, 0},
      {"no white king", "4k3/8/8/8/8/8/8/8", -1, 3},
      {"no black king", "8/8/8/8/8/8/8/4K3", -1, 3},
      {"no kings at all", "8/8/8/8/8/8/8/8", -1, 3},
      {"kings alone", "4k3/8/8/8/8/8/8/4K3", -1, 0},
      {"the side not to move is in check", "4k3/4R3/8/8/8/8/8/4K3", 0, 4},
      {"the side to move is in check", "4k3/4R3/8/8/8/8/8/4K3", 1, 0},
      {"the side to move is stalemated", "7k/5Q2/6K1/8/8/8/8/8", 1, 4},
      {"the stalemating side to move", "7k/5Q2/6K1/8/8/8/8/8", 0, 0},
      {"the side to move is mated", "7k/6Q1/6K1/8/8/8/8/8", 1, 4},
      {"the mated king not to move", "7k/6Q1/6K1/8/8/8/8/8", 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(PutPosition(c.placement));
    EXPECT_EQ(check_setup_legal(c.side), c.code);
    if (c.side >= 0) {
      EXPECT_EQ(side_to_move(), c.side) << "the check leaves its side to move";
    }
  }
}

// A position read from a file without moves goes through the same checks, with its own side to
// move; the import loads it only when they accept it.
TEST_F(SetupModeTest, PositionsReadFromAFile) {
  const struct {
    const char* fen;
    bool accepted;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", true},
      {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", false},  // the side not to move is in check
      {"4k3/4R3/8/8/8/8/8/4K3 b - - 0 1", true},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false},    // stalemate
      {"4k3/8/8/8/8/8/8/8 w - - 0 1", false},       // one king
      {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", false},  // nine pawns
      {"4k3/8/8/8/8/8/PPPPPPP1/QQQK4 w - - 0 1", false},  // seven pawns and two extra queens
      {"3k4/8/8/8/8/8/8/3K4 w - - 0 1", true},
      {"3k4/3K4/8/8/8/8/8/8 w - - 0 1", false},  // the kings side by side
      {"3k4/8/8/8/8/8/8/P2K4 w - - 0 1", false},  // a pawn on the first rank
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    PositionRecord position{};
    std::string error;
    ASSERT_NE(fen_read(c.fen, &position, &error), nullptr) << error;
    EXPECT_EQ(setup_accepts_position(position), c.accepted);
  }
}

TEST_F(SetupModeTest, PlacingPieces) {
  const struct {
    const char* name;
    const char* placement;
    int kind;
    const char* square;
    int result;
    int kind_after;  // on the square afterwards
  } cases[] = {
      {"a piece on an empty square", "4k3/8/8/8/8/8/8/4K3", 4, "d4", 0, 4},
      {"a white pawn on the first rank", "4k3/8/8/8/8/8/8/4K3", 0, "a1", 5, kNoPiece},
      {"a black pawn on the last rank", "4k3/8/8/8/8/8/8/4K3", 6, "h8", 5, kNoPiece},
      {"a black pawn on the first rank", "4k3/8/8/8/8/8/8/4K3", 6, "c1", 5, kNoPiece},
      {"a second king", "4k3/8/8/8/8/8/8/4K3", 5, "a3", 3, kNoPiece},
      {"a piece replaces another", "4k3/8/8/8/3p4/8/8/4K3", 4, "d4", 0, 4},
      {"the seventeenth white man", kStartPlacement, 1, "e4", 1, kNoPiece},
      {"a full side cannot replace either", kStartPlacement, 4, "e2", 1, 0},
      {"a ninth pawn has no piece number", "4k3/8/8/8/8/8/PPPPPPPP/4K3", 0, "e4", 2, kNoPiece},
      {"a second queen beside eight pawns", "4k3/8/8/8/8/8/PPPPPPPP/3QK3", 4, "e4", 2, kNoPiece},
      {"a third knight takes a pawn's number", "4k3/8/8/8/8/8/8/1N2K1N1", 1, "e4", 0, 1},
      {"the seventeenth black man", kStartPlacement, 8, "e4", 1, kNoPiece},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(PutPosition(c.placement));
    controller_flags.setup_changed = 0;
    EXPECT_EQ(place_setup_piece(c.kind, Sq(c.square)), c.result);
    EXPECT_EQ(KindOn(c.square), c.kind_after);
    const bool edited = c.result == 0 || c.result == 2 || c.result == 3;
    EXPECT_EQ(controller_flags.setup_changed, edited ? 1 : 0);
  }
}

TEST_F(SetupModeTest, TheSixteenMenLimitFollowsRemovals) {
  ASSERT_NO_FATAL_FAILURE(PutPosition(kStartPlacement));
  EXPECT_EQ(check_setup_count(1), 1);
  EXPECT_EQ(check_setup_count(7), 1);
  remove_setup_piece(Sq("b1"));
  EXPECT_EQ(KindOn("b1"), kNoPiece);
  EXPECT_EQ(check_setup_count(1), 0);
  EXPECT_EQ(check_setup_count(7), 1) << "Black still has 16";
  EXPECT_EQ(place_setup_piece(4, Sq("e4")), 2) << "a second queen beside eight pawns has no number";
  EXPECT_EQ(place_setup_piece(1, Sq("e4")), 0);
  EXPECT_EQ(check_setup_count(1), 1);
  EXPECT_EQ(check_setup_legal(-1), 0);
}

TEST_F(SetupModeTest, TheSquareLookupsGiveSetUpMoves) {
  ASSERT_NO_FATAL_FAILURE(PutPosition("4k3/1P6/8/8/3n4/8/4P3/4K3"));
  controller_flags.setup_mode = 1;
  const struct {
    const char* move;
    bool found;
  } cases[] = {
      {"e2e6", true},   // any distance, any direction
      {"e1a8", true},   // the king anywhere
      {"d4e2", true},   // onto a piece of the other side
      {"e2e1", false},  // a pawn to the first rank
      {"b7b8", false},  // or to the last
      {"c3c4", false},  // from an empty square
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.move);
    Move* m = find_move_by_squares(Sq(c.move), Sq(c.move + 2));
    ASSERT_EQ(m != nullptr, c.found);
    if (!m) continue;
    EXPECT_EQ(move_from_cell(*m), Sq(c.move));
    EXPECT_EQ(move_to(*m) & kSquareMask, Sq(c.move + 2));
    EXPECT_EQ(resolve_promotion(*m), m) << "the poll keeps the set-up move";
  }
  EXPECT_EQ(count_moves_from(Sq("e2")), 2);
  EXPECT_EQ(count_moves_to(Sq("e4")), 0);

  // Moving a piece onto another takes that one off; numbers stay consistent.
  ASSERT_NE(find_move_by_squares(Sq("d4"), Sq("e2")), nullptr);
  move_setup_piece();
  EXPECT_EQ(KindOn("d4"), kNoPiece);
  EXPECT_EQ(KindOn("e2"), 7);
  EXPECT_NE(cell_attackers(Sq("c1"), kBlack), 0) << "the attack sets follow the move";
  EXPECT_EQ(cell_attackers(Sq("b5"), kBlack), 0);
  ASSERT_NE(find_move_by_squares(Sq("e1"), Sq("g1")), nullptr);
  move_setup_piece();
  EXPECT_EQ(KindOn("g1"), 5);
  EXPECT_NE(cell_piece(Sq("g1")) & kPcMoved, 0) << "a king away from e1 cannot castle";
}

// The set-up loop driven through the poll: a click gives the verb the test's hook returns.
int g_click_verb = 0;
int g_finish_side = 0;
int ClickVerb(int, int, unsigned, Move*) {
  if (g_click_verb == kVerbSetupDone && check_setup_legal(g_finish_side) != 0) return 0;
  return g_click_verb;
}

// A verb that keeps the loop running is followed by a quit request.
ActionVerb RunSetupWithClick(int verb, int finish_side = 0) {
  g_click_verb = verb;
  g_finish_side = finish_side;
  controller_hooks.panel_click = ClickVerb;
  platform::headless::push_click(300, 300);
  const bool stays = verb != kVerbNewGame && verb != kVerbSetupDone;
  if (stays) platform::headless::push_quit();
  const ActionVerb result = run_setup_mode();
  platform::clear_quit_request();
  return result;
}

TEST_F(SetupModeTest, OnlyTheSideToMoveChangedStartsANewGameFromThePosition) {
  ASSERT_EQ(setup_flag, 0);
  EXPECT_EQ(RunSetupWithClick(kVerbSetupDone, 1), kVerbAfterMove);
  EXPECT_EQ(controller_flags.setup_mode, 0);
  EXPECT_EQ(game_clock_side.load(), 1);
  EXPECT_EQ(setup_flag, 1);
  EXPECT_EQ(setup_record.side, 1);
  EXPECT_EQ(setup_record.squares[4], 5) << "the white king on e1";
  EXPECT_EQ(side_to_move(), kBlack);
  EXPECT_EQ(key_history_ply(), 0);
}

TEST_F(SetupModeTest, NothingChangedKeepsTheGame) {
  PlyRecord* root = nullptr;
  PrepareGameRoot(&root);
  ASSERT_NO_FATAL_FAILURE(PlayGameMove("e2e4", &root));
  ASSERT_EQ(ply_count, 1);
  EXPECT_EQ(RunSetupWithClick(kVerbSetupDone, 1), kVerbAfterMove);
  EXPECT_EQ(setup_flag, 0);
  EXPECT_EQ(ply_count, 1);
  EXPECT_EQ(key_history_ply(), 1);
  EXPECT_EQ(game_clock_side.load(), 1);
}

TEST_F(SetupModeTest, LoopVerbs) {
  EXPECT_EQ(RunSetupWithClick(kVerbNewGame), kVerbNewGame);
  EXPECT_EQ(controller_flags.setup_mode, 0);
  EXPECT_EQ(RunSetupWithClick(kVerbTakeBack), kVerbQuit) << "verb 37 stays in set-up mode";
  EXPECT_EQ(setup_tool, setup_tool_id::kRemove);
  EXPECT_EQ(RunSetupWithClick(0), kVerbQuit);
}

TEST_F(SetupModeTest, TheMenuCommandShowsHiddenPieces) {
  pieces_hidden = 1;
  control_ui().repaint_screen = [](int) {};
  EXPECT_EQ(do_menu_command(56), kVerbSetupMode);
  EXPECT_EQ(pieces_hidden, 0);
}

}  // namespace
