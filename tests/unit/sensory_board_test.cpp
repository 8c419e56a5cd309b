// The sensory board through the real port routines, against a simulated board on the emulated
// parallel port: the probes, the column scan, the lights, the set-up check and the moves read
// from lifted and placed pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/outside_links.h"
#include "control/player_kinds.h"
#include "control/sensory_board.h"
#include "control/turns.h"
#include "engine/board_setup.h"
#include "engine/engine_data.h"
#include "games/rules_fen.h"
#include "games/game_record.h"
#include "games/piece_query.h"
#include "platform/platform.h"
#include "support/control_fixture.h"
#include "support/sensory_board_sim.h"
#include "support/squares.h"
#include "system/game_clock.h"
#include "system/program_settings.h"

namespace {

using test_support::SensoryBoardSim;

// Only the piece placement of the usual start. connect compares the pointer with kStart, not the
// text, so only this constant skips start_from; any other string restarts the game from it, even
// one with the same text.
constexpr char kStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

// Records what the sensory board code asks of the display through the links installed in SetUp, so
// tests can check marks without a screen.
struct Marks {
  // One entry for each mark_square call, in call order. The tests see kind 1 after a lift and kind
  // 0 after the piece goes back.
  std::vector<std::pair<int, int>> marked;  // (index, kind)
  // Number of clear_marks calls.
  int cleared = 0;
  // Cells passed to remove_setup_piece, as 0..63 indices.
  std::vector<int> removed;  // set-up mode
};
// The link lambdas in SetUp capture nothing, so they write here. connect and play reset it, so a
// check sees only the marks from the steps after them.
Marks g_marks;

// Index as rank*8+file, e.g. g1 is rank 0, file 6, giving 6. It must agree with
// SensoryBoardSim::index, since the tests compare the two.
int index_of(uint16_t cell) { return cell_rank(cell) * 8 + cell_file(cell); }

// The program's view: the pieces of the engine board.
void engine_display_board(uint8_t out[64]) {
  for (int i = 0; i < 64; ++i) {
    const int piece = engine_piece_query(board_index_cell(i), kQueryPiece);
    out[i] = piece == kPieceQueryEmpty ? kBoardViewEmpty : static_cast<uint8_t>(piece);
  }
}

// The order in SetUp matters. The engine starts first, then the game is reset and its root
// prepared, and only then is the board state cleared and the links installed. extlink_mode stays
// 0, so the board is not the active link until connect sets it.
class SensoryBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngineForControlTests());
    platform::headless::set_console_echo(false);
    controller_hooks = ControllerHooks{};
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerComputer;
    reset_game();
    PrepareGameRoot(&root_);
    reset_sensory_board();
    g_marks = Marks{};
    SensoryBoardLinks& links = sensory_board_links();
    links = SensoryBoardLinks{};
    links.get_display_board = engine_display_board;
    links.mark_square = [](uint16_t cell, int kind) {
      g_marks.marked.emplace_back(index_of(cell), kind);
    };
    links.clear_marks = [] { ++g_marks.cleared; };
    links.remove_setup_piece = [](uint16_t cell) { g_marks.removed.push_back(index_of(cell)); };
    extlink_mode = 0;
    sensory_board_option = 0;
  }
  // Restores every global the tests change, so later tests in the same binary start from defaults.
  // platform::shutdown comes last, after the board state is cleared.
  void TearDown() override {
    extlink_mode = 0;
    sensory_board_option = 0;
    controller_flags = ControllerFlags{};
    game_clock_side = 0;
    reset_game();
    sensory_board_links() = SensoryBoardLinks{};
    reset_sensory_board();
    platform::shutdown();
  }

  // The board found on the port and matching the game's position.
  void connect(SensoryBoardSim& board, const char* fen = kStart) {
    if (fen != kStart) {
      ASSERT_NO_FATAL_FAILURE(start_from(fen));
    }
    board.set_position(fen);
    ASSERT_EQ(lpt_detect_board(), 1);
    extlink_mode = 2;
    check_board_setup();
    control_ui_record().alerts.clear();
    g_marks = Marks{};
  }
  // Plays the move in the record, then mirrors it on the simulated board by a lift and a put. It
  // uses the first four characters as from and to squares, and the set-up check confirms the board
  // again before marks are cleared.
  void play(const char* move, SensoryBoardSim& board) {
    PlayGameMove(move, &root_);
    std::string from(move, 2), to(move + 2, 2);
    board.lift(from.c_str());
    board.put(to.c_str());
    check_board_setup();
    g_marks = Marks{};
  }
  void start_from(const std::string& fen) {
    ASSERT_NO_FATAL_FAILURE(StartGameFrom(fen, &root_));
  }
  // The move is cleared first, so a 0 result (nothing complete yet) leaves no stale move. The
  // tests see 1 once a move is complete.
  int read(Move* move) {
    *move = 0;
    return lpt_read_move(move);
  }

  PlyRecord* root_ = nullptr;
};

// Prints "-" for a zero move, so a failed read shows readably in the failure message.
std::string text_of(Move move) { return move ? move_to_text(move) : std::string("-"); }

// For each base port and board kind: whether detection finds a board, the data port it settles on,
// and the status and control ports at data+1 and data+2. Each alert raised has kind 4.
TEST_F(SensoryBoardTest, ProbesFindTheBoardOnItsPortAndLightEverySquareInTurn) {
  struct Case {
    uint16_t base;
    int kind;
    int found;
    uint16_t port;
    std::vector<int> messages;
  };
  const Case cases[] = {
      {0x3BC, 1, 1, 0x3BC, {218}},
      {0x378, 1, 1, 0x378, {218}},
      {0x278, 1, 1, 0x278, {218}},
      {0x278, 3, 1, 0x278, {218, 219}},
      // A board of the second kind alone is announced but not used.
      {0x378, 2, 0, 0x378, {219}},
      {0x378, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.base << " kind " << c.kind);
    reset_control_ui();
    reset_sensory_board();
    SensoryBoardSim board(c.base, c.kind);
    EXPECT_EQ(lpt_detect_board(), c.found);
    EXPECT_EQ(extlink_board_type, c.found ? kBoardFound : 0);
    EXPECT_EQ(lpt_data_port, c.port);
    if (c.port) {
      EXPECT_EQ(lpt_status_port, c.port + 1);
      EXPECT_EQ(lpt_control_port, c.port + 2);
    }
    std::vector<int> messages;
    for (const RecordedAlert& a : control_ui_record().alerts) {
      messages.push_back(a.message);
      EXPECT_EQ(a.kind, 4);
    }
    EXPECT_EQ(messages, c.messages);
    // When nothing is found, no square is lit and the loop moves to the next case.
    if (!c.found) {
      EXPECT_TRUE(board.lit_history().empty());
      continue;
    }
    // Files a to h, within each file ranks 1 to 8, then every light out.
    ASSERT_EQ(board.lit_history().size(), 64u);
    // The n-th lit index is (n%8)*8+n/8. So n=0..7 gives 0,8,...,56 (a1 to a8), and n=8 gives 1
    // (b1).
    for (int n = 0; n < 64; ++n) EXPECT_EQ(board.lit_history()[n], (n % 8) * 8 + n / 8) << n;
    EXPECT_EQ(board.lit_count(), 0);
    EXPECT_EQ(board.lights_out(), 1);
  }
}

// A single piece must show on its own square only. One scan of the full start position reads 8
// columns and finds ranks 1-2 and 7-8 occupied, i.e. i<16 or i>=48.
TEST_F(SensoryBoardTest, ScanReadsEverySquareOfBothHalvesOfEachColumn) {
  SensoryBoardSim board;
  ASSERT_EQ(lpt_detect_board(), 1);
  // The corners and the squares on status bit 7 (ranks 4 and 8), which reads inverted.
  for (const char* square : {"a1", "h1", "a4", "h4", "a5", "d8", "h8", "e4", "d5"}) {
    SCOPED_TRACE(square);
    board.clear();
    board.put(square);
    lpt_scan_board();
    for (int i = 0; i < 64; ++i)
      EXPECT_EQ(board_scan[i], i == SensoryBoardSim::index(square) ? 1 : 0) << i;
  }
  board.set_position(kStart);
  const int before = board.columns_scanned();
  lpt_scan_board();
  EXPECT_EQ(board.columns_scanned() - before, 8);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(board_scan[i], (i < 16 || i >= 48) ? 1 : 0) << i;
}

// check_board_setup keeps scanning until the board matches. on_scan runs on each scan. By the
// third scan exactly three squares must be lit: the missing b1, the extra c3 and e5, the target of
// the move to show (e7 stays dark). The callback then fixes the board, so the next scan matches.
TEST_F(SensoryBoardTest, SetUpCheckLightsDifferencesAndTheLastMoveUntilTheBoardMatches) {
  SensoryBoardSim board;
  ASSERT_EQ(lpt_detect_board(), 1);
  board.set_position(kStart);
  board.lift("b1");  // a piece missing
  board.put("c3");   // and one too many
  board_move_to_show = make_move_word(test_support::square_cell("e7"),
                                      test_support::square_cell("e5"));
  int scans = 0;
  bool lit_while_wrong = false;
  board.on_scan = [&](SensoryBoardSim& b) {
    if (++scans == 3) {
      lit_while_wrong = b.lit("b1") && b.lit("c3") && b.lit("e5") && b.lit_count() == 3;
      b.put("b1");
      b.lift("c3");
    }
  };
  check_board_setup();
  EXPECT_EQ(scans, 3);
  EXPECT_TRUE(lit_while_wrong);
  EXPECT_EQ(board.lit_count(), 0);
  // The message stays open while the user works, and is closed at the end.
  ASSERT_EQ(control_ui_record().alerts.size(), 3u);
  EXPECT_EQ(control_ui_record().alerts[1].message, 220);
  EXPECT_EQ(control_ui_record().alerts[1].kind, 8);
  EXPECT_EQ(control_ui_record().alerts[2].kind, 0x10);
  EXPECT_EQ(board_move_to_show, 0u);
  // On leaving, the last seen board equals the final scan and the move to show is cleared.
  EXPECT_EQ(std::memcmp(board_last_seen, board_scan, 64), 0);
  EXPECT_EQ(board_last_seen[SensoryBoardSim::index("b1")], 1);
  EXPECT_EQ(g_marks.cleared, 1);

  // A matching board passes at once, without the message.
  control_ui_record().alerts.clear();
  board.on_scan = nullptr;
  check_board_setup();
  EXPECT_TRUE(control_ui_record().alerts.empty());
}

// The pushed wait lets scans run before Esc arrives. Esc ends the check while e2 is still missing,
// and the last scan is kept as the board last seen.
TEST_F(SensoryBoardTest, EscapeLeavesTheSetUpCheckWithTheLastScan) {
  SensoryBoardSim board;
  ASSERT_EQ(lpt_detect_board(), 1);
  board.set_position(kStart);
  board.lift("e2");
  platform::headless::push_wait_ms(200);
  platform::headless::push_key(platform::key_from_name("Esc"));
  check_board_setup();
  EXPECT_EQ(board_last_seen[SensoryBoardSim::index("e2")], 0);
  EXPECT_EQ(board_lifted_square, kNoBoardSquare);
  EXPECT_EQ(board.lit_count(), 0);
}

// A lift is only recorded and marked; a move comes only when a piece lands on another square.
TEST_F(SensoryBoardTest, LiftedAndPlacedPiecesGiveMoves) {
  SensoryBoardSim board;
  ASSERT_NO_FATAL_FAILURE(connect(board));
  Move move = 0;
  // Lifting shows nothing yet; the square is marked.
  board.lift("g1");
  EXPECT_EQ(read(&move), 0);
  EXPECT_EQ(board_lifted_square, SensoryBoardSim::index("g1"));
  ASSERT_FALSE(g_marks.marked.empty());
  EXPECT_EQ(g_marks.marked.back(), std::make_pair(SensoryBoardSim::index("g1"), 1));
  // Put back on its square: no move, the mark cleared.
  board.put("g1");
  EXPECT_EQ(read(&move), 0);
  EXPECT_EQ(board_lifted_square, kNoBoardSquare);
  EXPECT_EQ(g_marks.marked.back(), std::make_pair(SensoryBoardSim::index("g1"), 0));
  // Lifted and placed elsewhere: the move.
  board.lift("g1");
  EXPECT_EQ(read(&move), 0);
  board.put("f3");
  EXPECT_EQ(read(&move), 1);
  EXPECT_EQ(text_of(move), "g1f3");
}

// After an illegal placement the lifted square stays e2, so the piece moved on from e5 to e4 reads
// as e2e4, measured from where it was first lifted.
TEST_F(SensoryBoardTest, AnIllegalPlacementGivesNoMoveAndKeepsTheMark) {
  SensoryBoardSim board;
  ASSERT_NO_FATAL_FAILURE(connect(board));
  Move move = 0;
  board.lift("e2");
  EXPECT_EQ(read(&move), 0);
  board.put("e5");
  EXPECT_EQ(read(&move), 0);
  EXPECT_EQ(board_lifted_square, SensoryBoardSim::index("e2"));
  // Moved on to a legal square: the move.
  board.lift("e5");
  board.put("e4");
  EXPECT_EQ(read(&move), 1);
  EXPECT_EQ(text_of(move), "e2e4");
}

// The knight on e2 is pinned by the rook on e8 against the king on e1. Its placements give no
// move, and putting it back gives none either; the king's legal step then reads at once.
TEST_F(SensoryBoardTest, APinnedPieceMovedOnTheBoardGivesNoMove) {
  SensoryBoardSim board;
  ASSERT_NO_FATAL_FAILURE(connect(board, "4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1"));
  Move move = 0;
  board.lift("e2");
  EXPECT_EQ(read(&move), 0);
  board.put("c3");
  EXPECT_EQ(read(&move), 0);
  board.lift("c3");
  board.put("e2");
  EXPECT_EQ(read(&move), 0);
  board.lift("e1");
  EXPECT_EQ(read(&move), 0);
  board.put("d1");
  EXPECT_EQ(read(&move), 1);
  EXPECT_EQ(text_of(move), "e1d1");
}

// Lifting the opponent's pawn first records board_captured_square. The own pawn lifted next
// becomes the lifted square, and placing it on the captured square completes the capture.
TEST_F(SensoryBoardTest, VictimFirstCaptureGivesTheCaptureAtOnce) {
  SensoryBoardSim board;
  ASSERT_NO_FATAL_FAILURE(connect(board));
  ASSERT_NO_FATAL_FAILURE(play("e2e4", board));
  ASSERT_NO_FATAL_FAILURE(play("d7d5", board));
  Move move = 0;
  // The opponent's pawn first, then the own pawn, placed on the captured square.
  board.lift("d5");
  EXPECT_EQ(read(&move), 0);
  EXPECT_EQ(board_captured_square, SensoryBoardSim::index("d5"));
  board.lift("e4");
  EXPECT_EQ(read(&move), 0);
  EXPECT_EQ(board_lifted_square, SensoryBoardSim::index("e4"));
  board.put("d5");
  EXPECT_EQ(read(&move), 1);
  EXPECT_EQ(text_of(move), "e4d5");
  EXPECT_TRUE(move & kMoveCapture);
}

// Putting the opponent's piece back clears the captured square and the mark on d5, so a later lift
// starts fresh.
TEST_F(SensoryBoardTest, TheOpponentsPiecePutBackIsForgotten) {
  SensoryBoardSim board;
  ASSERT_NO_FATAL_FAILURE(connect(board));
  ASSERT_NO_FATAL_FAILURE(play("e2e4", board));
  ASSERT_NO_FATAL_FAILURE(play("d7d5", board));
  Move move = 0;
  board.lift("d5");
  EXPECT_EQ(read(&move), 0);
  board.put("d5");
  EXPECT_EQ(read(&move), 0);
  EXPECT_EQ(board_captured_square, kNoBoardSquare);
  EXPECT_EQ(g_marks.marked.back(), std::make_pair(SensoryBoardSim::index("d5"), 0));
  // Capturer first also works: the own pawn lifted, then the victim, then placed.
  board.lift("e4");
  EXPECT_EQ(read(&move), 0);
  board.lift("d5");
  EXPECT_EQ(read(&move), 0);
  board.put("d5");
  EXPECT_EQ(read(&move), 1);
  EXPECT_EQ(text_of(move), "e4d5");
}

// In set-up mode a second lift, before anything is placed, removes the first piece through the
// remove_setup_piece link. It also clears that square in board_last_seen, sets setup_changed, and
// makes the new square the lifted one. It is not taken as a capture.
TEST_F(SensoryBoardTest, ASecondLiftInSetUpModeRemovesTheFirstPiece) {
  SensoryBoardSim board;
  ASSERT_NO_FATAL_FAILURE(connect(board));
  controller_flags.setup_mode = 1;
  Move move = 0;
  board.lift("b1");
  EXPECT_EQ(read(&move), 0);
  EXPECT_TRUE(g_marks.removed.empty());
  // Also a piece of the side not to move counts as lifted in set-up mode.
  board.lift("d8");
  EXPECT_EQ(read(&move), 0);
  EXPECT_EQ(g_marks.removed, std::vector<int>{SensoryBoardSim::index("b1")});
  EXPECT_EQ(board_last_seen[SensoryBoardSim::index("b1")], 0);
  EXPECT_EQ(controller_flags.setup_changed, 1);
  EXPECT_EQ(board_lifted_square, SensoryBoardSim::index("d8"));
  EXPECT_EQ(board_captured_square, kNoBoardSquare);
  // Placed: set-up mode's own move from the lifted square.
  sensory_board_links().setup_move = [](uint16_t from, uint16_t to) {
    return make_move_word(from, to);
  };
  board.put("d4");
  EXPECT_EQ(read(&move), 1);
  EXPECT_EQ(move, make_move_word(test_support::square_cell("d8"), test_support::square_cell("d4")));
}

// Each case sets the serial link (extlink_mode 1), the board option and whether a board sits on
// the port. Board and option together give mode 2. Otherwise a serial link stays 1, and with none
// the mode is 0, even with a board present.
TEST_F(SensoryBoardTest, ExtlinkStartChoosesTheLink) {
  struct Case {
    bool c232, saitek, board;
    uint8_t mode;
  };
  const Case cases[] = {
      {true, false, true, 1},  {false, true, true, 2}, {true, true, true, 2},
      {true, true, false, 1},  {false, true, false, 0}, {false, false, true, 0},
  };
  // Printer output goes to a temporary file for the loop; the sink is reset and the file removed
  // afterwards.
  const std::string prn = (std::filesystem::temp_directory_path() / "sensory_prn.txt").string();
  platform::set_printer_sink(prn);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.c232 << c.saitek << c.board);
    reset_sensory_board();
    extlink_mode = c.c232 ? 1 : 0;
    sensory_board_option = c.saitek ? 1 : 0;
    SensoryBoardSim board(0x378, c.board ? 1 : 0);
    extlink_start();
    EXPECT_EQ(extlink_mode, c.mode);
  }
  platform::set_printer_sink("");
  std::filesystem::remove(prn);
}

// The program's move is played in the record before it is sent. The set-up check then sees the
// board lagging at e2 and e4 until the callback makes the move on the simulated board once e4 is
// lit.
TEST_F(SensoryBoardTest, TheControllerSeamsReachTheBoard) {
  SensoryBoardSim board;
  ASSERT_NO_FATAL_FAILURE(connect(board));
  // The program's move is remembered and lit by the next set-up check until the user makes it.
  PlayGameMove("e2e4", &root_);
  extlink_send_move(
      make_move_word(test_support::square_cell("e2"), test_support::square_cell("e4")));
  ASSERT_NE(board_move_to_show, 0u);
  bool target_lit = false;
  board.on_scan = [&](SensoryBoardSim& b) {
    if (b.lit("e4")) {
      target_lit = true;
      b.lift("e2");
      b.put("e4");
    }
  };
  extlink_new_position();
  EXPECT_TRUE(target_lit);
  EXPECT_EQ(board_move_to_show, 0u);
  board.on_scan = nullptr;
  // The user's reply comes through the input poll's seam as verb 1.
  Move move = 0;
  board.lift("e7");
  // Only a completed placement turns the poll into kVerbCommitMove. A null move pointer, or a mode
  // other than the board link, makes the poll return 0.
  EXPECT_EQ(extlink_poll(&move), 0);
  board.put("e5");
  EXPECT_EQ(extlink_poll(&move), kVerbCommitMove);
  EXPECT_EQ(text_of(move), "e7e5");
  EXPECT_EQ(extlink_poll(nullptr), 0);
  extlink_mode = 1;
  EXPECT_EQ(extlink_poll(&move), 0);
}

}  // namespace
