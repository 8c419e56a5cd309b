// The printed link: the moves on the printer device, the keyboard words, and in
// automatic-match mode the acknowledgement wait, the colours of each new game and the match log.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/input_poll.h"
#include "control/outside_links.h"
#include "control/player_kinds.h"
#include "control/printer_link.h"
#include "control/turns.h"
#include "engine/board_setup.h"
#include "engine/engine_data.h"
#include "games/game_record.h"
#include "games/notation.h"
#include "games/rules_fen.h"
#include "platform/platform.h"
#include "support/control_fixture.h"
#include "support/run_program.h"
#include "support/squares.h"
#include "support/temp_game_dir.h"
#include "system/game_clock.h"
#include "system/program_settings.h"
#include "ui/board_view.h"

namespace {

constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A game with both castlings, captures and checks, as coordinates.
constexpr char kGame[] =
    "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 g8f6 g1f3 c8f5 f1c4 e7e6 e1g1 c7c6 c1d2 b8d7 f1e1 "
    "f8b4 a2a3 e8c8 a3b4 a5a1 d1a1 d7b6 a1a5 b6c4 a5a7 c4d2 a7a8 c8c7 a8a5 b7b6 a5a7 c7d6 f3d2";

// Splits text on whitespace; runs of spaces and line ends give no empty words.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// SetUp starts the engine and makes both sides human. It points the printer device at PRN.TXT in a
// temporary directory and closes the link, with every link and match flag zeroed, so each test
// opens the link or types its own words. Moves print with English letters. TearDown goes back to a
// human-white, computer-black game with clock side 0.
class PrinterLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngineForControlTests());
    platform::headless::set_console_echo(false);
    controller_hooks = ControllerHooks{};
    install_outside_links();
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerHuman;
    reset_game();
    PrepareGameRoot(&root_);
    platform::set_printer_sink((dir_.path() / "PRN.TXT").string());
    printer_link_close();
    extlink_mode = 0;
    automatic_match = 0;
    alternate_colours = 0;
    match_log_column = 0;
    board_orientation = 0;
    notation_set_letters("PNBRQK", "WB");
  }
  void TearDown() override {
    printer_link_close();
    platform::set_printer_sink("");
    extlink_mode = 0;
    automatic_match = 0;
    alternate_colours = 0;
    board_orientation = 0;
    controller_hooks = ControllerHooks{};
    controller_flags = ControllerFlags{};
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerComputer;
    game_clock_side = 0;
    reset_game();
    platform::shutdown();
  }

  // Plays a coordinate move as the controller does, then hands it to the outside link.
  void play_and_send(const std::string& text) {
    // The move word is copied out of the move list before the move is played, and that copy is
    // what reaches the outside link.
    Move* m = find_move_by_squares(test_support::square_cell(text.c_str()),
                                   test_support::square_cell(text.c_str() + 2));
    ASSERT_NE(m, nullptr) << text;
    const Move move = *m;
    ASSERT_NO_FATAL_FAILURE(PlayGameMove(text.c_str(), &root_));
    extlink_send_move(move);
  }
  void start_from(const std::string& fen) {
    ASSERT_NO_FATAL_FAILURE(StartGameFrom(fen, &root_));
  }
  std::string prn() const { return dir_.read("PRN.TXT"); }
  // tourn.res is the match log written in automatic-match mode.
  std::string match_log() const { return dir_.read("tourn.res"); }

  test_support::TempGameDir dir_;
  PlyRecord* root_ = nullptr;
};

TEST_F(PrinterLinkTest, AGamePrintsAsTheGoldenFileAndPgnExtractReadsItsMoves) {
  printer_link_open();
  // Opening the link sets extlink_mode to 1 and posts exactly one alert, message 242 of kind 4.
  ASSERT_EQ(extlink_mode, 1);
  ASSERT_EQ(control_ui_record().alerts.size(), 1u);
  EXPECT_EQ(control_ui_record().alerts[0].message, 242);
  EXPECT_EQ(control_ui_record().alerts[0].kind, 4);
  for (const std::string& move : words(kGame)) ASSERT_NO_FATAL_FAILURE(play_and_send(move));
  const std::string golden_path = std::string(CHESS_SOURCE_DIR) + "/tests/golden/prn_game.txt";
  const std::vector<uint8_t> golden_bytes = test_support::ReadBytes(golden_path);
  const std::string golden(golden_bytes.begin(), golden_bytes.end());
  EXPECT_EQ(prn(), golden) << "printed output kept in " << (dir_.path() / "PRN.TXT");
  // On a mismatch the temporary directory is kept so the printed file can be inspected.
  if (prn() != golden) dir_.keep();

  if (!std::filesystem::exists(test_support::kPgnExtract))
    GTEST_SKIP() << test_support::kPgnExtract << " is not installed";
  // The operator's reading of the sheet: the castling's colour letter is for the eye only.
  std::string moves;
  for (std::string line : test_support::TextLines(golden)) {
    // Lines that start with O-O end in the colour letter (O-Ow, O-O-Ob), which PGN would not
    // accept, so it is cut off.
    if (line.rfind("O-O", 0) == 0) line.pop_back();
    moves += line + " ";
  }
  dir_.write("sheet.pgn", "[Event \"Printed link\"]\n[Result \"*\"]\n\n" + moves + "*\n");
  const std::string out = (dir_.path() / "coords.pgn").string();
  const std::string log = test_support::run_pgn_extract(
      "-s -Wlalg -o " + out + " " + (dir_.path() / "sheet.pgn").string());
  // Searching for "rror" and "llegal" catches both capitalised and lowercase messages.
  EXPECT_EQ(log.find("rror"), std::string::npos) << log;
  EXPECT_EQ(log.find("llegal"), std::string::npos) << log;
  std::string read_back;
  for (const std::string& line : test_support::TextLines(dir_.read("coords.pgn"))) {
    if (line.empty() || line[0] == '[') continue;
    for (const std::string& w : words(line))
      if (w.find('.') == std::string::npos && w != "*")
        read_back += (read_back.empty() ? "" : " ") + (w.back() == '+' ? w.substr(0, 4) : w);
  }
  EXPECT_EQ(read_back, kGame);
}

TEST_F(PrinterLinkTest, MoveTextsFollowTheLanguageAndTheMode) {
  struct Case {
    const char* fen;
    const char* move;
    bool automatic;
    const char* letters;
    const char* text;
  };
  const Case cases[] = {
      {kStartFen, "g1f3", false, "PNBRQK", "Ng1-f3"},
      {kStartFen, "g1f3", false, "BSLTDK", "Sg1-f3"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", false, "PNBRQK", "O-Ow"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", false, "PNBRQK", "O-O-Ob"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", true, "PNBRQK", "O-O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", true, "PNBRQK", "O-O"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", false, "PNBRQK", "a7-a8=Q+"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", false, "BSLTDK", "a7-a8=D+"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", false, "PNBRQK", "e5xd6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    notation_set_letters(c.letters, "WB");
    automatic_match = c.automatic;
    ASSERT_NO_FATAL_FAILURE(start_from(c.fen));
    Move* m = find_move_by_squares(test_support::square_cell(c.move),
                                   test_support::square_cell(c.move + 2));
    ASSERT_NE(m, nullptr);
    // A promotion occurs once per piece in the move list; replacing the low two bits with
    // kPromoQueen picks the queen promotion.
    if (*m & kMovePromotion) m = find_move((*m & ~Move{3}) | kPromoQueen);
    ASSERT_NE(m, nullptr);
    const Move move = *m;
    ASSERT_NO_FATAL_FAILURE(PlayGameMove(c.move, &root_));
    EXPECT_EQ(printer_move_text(move), c.text);
  }
}

TEST_F(PrinterLinkTest, NoPrinterLeavesTheLinkOffWithoutAMessage) {
  // The sink is in a directory that does not exist, so opening fails. The link stays off with no
  // alert, and sending a move then must still be harmless.
  platform::set_printer_sink((dir_.path() / "missing" / "PRN.TXT").string());
  printer_link_open();
  EXPECT_EQ(extlink_mode, 0);
  EXPECT_TRUE(control_ui_record().alerts.empty());
  extlink_send_move(
      make_move_word(test_support::square_cell("e2"), test_support::square_cell("e4")));
}

TEST_F(PrinterLinkTest, KeyboardWordsTurnTheBoardAndHandOverBothSides) {
  struct Case {
    const char* word;
    int verb;
    uint8_t orientation;
  };
  // Each ROTA turns the board on from the last: 0, 3, 1, 2, 0.
  const Case cases[] = {{"ROTA", 0, 3}, {"rota", 0, 1}, {"RoTa", 0, 2}, {"MONI", kVerbBothHuman, 2},
                        {"moni", kVerbBothHuman, 2}, {"BACK", 0, 2}, {"rotb", 0, 2},
                        {"ROTA", 0, 0}};
  static int applied = 0;
  applied = 0;
  // The lambda has no captures and counts through a static. Each call adds 1 without a full redraw
  // and 100 with one.
  control_ui().apply_view_mode = [](int full_redraw) { applied += full_redraw ? 100 : 1; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // The words are case-insensitive. MONI returns kVerbBothHuman and leaves the board as it is,
    // while BACK and rotb are not board words and return 0.
    EXPECT_EQ(printer_link_word(c.word), c.verb);
    EXPECT_EQ(board_orientation, c.orientation);
  }
  // 4 = the four ROTA words, each applying the view once without a full redraw.
  EXPECT_EQ(applied, 4) << "the view is applied, without full redraw, after each turn";

  // Typed: the words count only while the printed link is on.
  Move move = 0;
  // typed_key returns 0 while a word is incomplete. Before the link is on, a typed rota changes
  // nothing.
  for (char ch : std::string("rota")) EXPECT_EQ(typed_key(ch, &move), 0);
  EXPECT_EQ(board_orientation, 0);
  // Typing Q7WX switches the printed link on (extlink_mode 1); lowercase q7wx does the same in
  // TheMatchLogWrapsBeforeTheEightiethColumn.
  for (char ch : std::string("Q7WX")) EXPECT_EQ(typed_key(ch, &move), 0);
  ASSERT_EQ(extlink_mode, 1);
  for (char ch : std::string("rota")) EXPECT_EQ(typed_key(ch, &move), 0);
  EXPECT_EQ(board_orientation, 3);
  int verb = 0;
  for (char ch : std::string("MoNi")) verb = typed_key(ch, &move);
  EXPECT_EQ(verb, kVerbBothHuman);
}

TEST_F(PrinterLinkTest, AutomaticMatchWaitsForTheAcknowledgementAndRepeatsWithBack) {
  automatic_match = 1;
  player_kind[0] = kPlayerComputer;
  printer_link_open();
  // The headless platform queues a 25-second wait and then the typed answer "okay".
  platform::headless::push_wait_ms(25000);
  platform::headless::push_text("okay");
  const uint64_t start = platform::milliseconds();
  ASSERT_NO_FATAL_FAILURE(play_and_send("e2e4"));
  EXPECT_GE(platform::milliseconds() - start, 25000u);
  // The program's move prints once, then twice more after BACK, before the answer is taken.
  EXPECT_EQ(prn(), "e2-e4\r\nBACKe2-e4\r\nBACKe2-e4\r\n");
  // Three keys are taken as the answer; the fourth is the operator's next.
  ASSERT_TRUE(platform::key_available());
  // Only the y of "okay" is left in the keyboard queue.
  EXPECT_EQ(platform::key_read() & 0xFF, 'y');
  EXPECT_FALSE(platform::key_available());

  // The human side's move (the operator's own) is only logged; nothing is printed.
  ASSERT_NO_FATAL_FAILURE(play_and_send("e7e5"));
  // e7e5 is the human side's move, so the printed text stays as it was.
  EXPECT_EQ(prn(), "e2-e4\r\nBACKe2-e4\r\nBACKe2-e4\r\n");
}

TEST_F(PrinterLinkTest, OutsideAutomaticMatchAMoveIsPrintedWithoutWaiting) {
  player_kind[0] = kPlayerComputer;
  printer_link_open();
  const uint64_t start = platform::milliseconds();
  ASSERT_NO_FATAL_FAILURE(play_and_send("e2e4"));
  // Without automatic match there is no acknowledgement wait and the move prints once.
  EXPECT_LT(platform::milliseconds() - start, 500u);
  EXPECT_EQ(prn(), "e2-e4\r\n");
}

TEST_F(PrinterLinkTest, TheMatchLogWrapsBeforeTheEightiethColumn) {
  automatic_match = 1;
  Move move = 0;
  // The link is switched on by typing alone, and with both sides human nothing is printed, but
  // every move goes to the match log.
  for (char ch : std::string("q7wx")) typed_key(ch, &move);
  ASSERT_EQ(extlink_mode, 1);
  for (const std::string& m : words(kGame)) ASSERT_NO_FATAL_FAILURE(play_and_send(m));
  const std::vector<std::string> log = test_support::TextLines(match_log());
  ASSERT_GE(log.size(), 4u) << match_log();
  EXPECT_EQ(log[0].rfind("New Tournament: ", 0), 0u) << log[0];
  // Only the length of the heading is compared, since the date text differs on each run.
  EXPECT_EQ(log[0].size(), std::string("New Tournament: Tue Dec 15 04:45:49 2026").size());
  // 10 moves reach column 76; the 11th would pass 80 and opens the next line uncounted.
  EXPECT_EQ(log[1], "e2-e4 d7-d5 e4xd5 Qd8xd5 Nb1-c3 Qd5-a5 d2-d4 Ng8-f6 Ng1-f3 Bc8-f5 ");
  EXPECT_EQ(log[2].rfind("Bf1-c4 e7-e6 O-O c7-c6 ", 0), 0u) << log[2];
  // In automatic-match mode castling is logged without a colour letter.
  EXPECT_EQ(log[2].substr(log[2].size() - 18), "a2-a3 O-O-O a3xb4 ") << log[2];
  EXPECT_EQ(log[3].rfind("Qa5xa1 Qd1xa1 ", 0), 0u) << log[3];
  EXPECT_EQ(prn(), "") << "both sides human: nothing to print";
}

TEST_F(PrinterLinkTest, NewGamesAlternateTheProgramsColour) {
  automatic_match = 1;
  // Starts the match sequence, so printer_new_game below alternates the program's colour on each
  // call.
  printer_link_sequence();
  struct Expect {
    uint8_t white, black;
    const char* players;
    const char* prn;
  };
  const Expect games[] = {
      {kPlayerComputer, kPlayerHuman, "Veldran - Opponent", "NEWG"},
      {kPlayerHuman, kPlayerComputer, "Opponent - Veldran", "NEWGNEWGALTC"},
      {kPlayerComputer, kPlayerHuman, "Veldran - Opponent", "NEWGNEWGALTCNEWG"},
  };
  for (const Expect& e : games) {
    SCOPED_TRACE(e.players);
    match_log_column = 33;
    const uint64_t start = platform::milliseconds();
    printer_new_game();
    EXPECT_EQ(player_kind[0], e.white);
    EXPECT_EQ(player_kind[1], e.black);
    EXPECT_EQ(test_support::TextLines(match_log()).back(), e.players);
    // The printed text grows by NEWG each game, and ALTC follows when the program switches to
    // black.
    EXPECT_EQ(prn(), e.prn);
    EXPECT_EQ(match_log_column, 0);
    // The 3-second wait happens only when the human opponent is white.
    EXPECT_EQ(platform::milliseconds() - start >= 3000, e.white == kPlayerHuman);
  }
  // With the shared-directory link the program keeps the side to move and the colours do not
  // alternate.
  controller_hooks.link_connected = [] { return true; };
  const uint8_t alternate = alternate_colours;
  printer_new_game();
  EXPECT_EQ(player_kind[0], kPlayerComputer);
  EXPECT_EQ(player_kind[1], kPlayerHuman);
  EXPECT_EQ(test_support::TextLines(match_log()).back(), "Veldran - CM4000");
  EXPECT_EQ(alternate_colours, alternate);
}

TEST_F(PrinterLinkTest, ResultsNameTheWinningSide) {
  struct Case {
    int state;
    int side_to_move;
    uint8_t white, black;
    const char* result;
  };
  const Case cases[] = {
      {kGameCheckmate, 1, kPlayerComputer, kPlayerHuman, "Checkmate Veldran wins"},
      {kGameCheckmate, 0, kPlayerComputer, kPlayerHuman, "Checkmate Opponent wins"},
      // A mated program on the link is the opponent too.
      {kGameCheckmate, 1, kPlayerComputer, kPlayerLink, "Checkmate Veldran wins"},
      {kGameCheckmate, 0, kPlayerLink, kPlayerComputer, "Checkmate Veldran wins"},
      {kGameLostOnTime, 0, kPlayerComputer, kPlayerHuman, "Time fault Opponent wins"},
      {kGameLostOnTime, 1, kPlayerComputer, kPlayerLink, "Time fault Veldran wins"},
      {kGameComputerResigned, 0, kPlayerComputer, kPlayerHuman, "Resignation Opponent wins"},
      {kGameResignedOrAdjourned, 0, kPlayerHuman, kPlayerComputer, "Resignation Veldran wins"},
      {kGameStalemate, 1, kPlayerComputer, kPlayerHuman, "Draw"},
      {kGameDrawAgreed, 0, kPlayerComputer, kPlayerHuman, "Draw"},
      {kGameFiftyMoves, 0, kPlayerComputer, kPlayerHuman, "Draw"},
      {kGameRepetition, 1, kPlayerComputer, kPlayerHuman, "Draw"},
      {kGameDrawClaimable, 1, kPlayerComputer, kPlayerHuman, "Draw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    player_kind[0] = c.white;
    player_kind[1] = c.black;
    EXPECT_EQ(match_result_text(c.state, c.side_to_move), c.result);
  }
  // In the log: the result line, then an empty line.
  automatic_match = 1;
  printer_link_sequence();
  player_kind[0] = kPlayerComputer;
  player_kind[1] = kPlayerHuman;
  // log_match_result takes the side from game_clock_side: black is on move and mated, so the white
  // computer wins.
  game_clock_side = 1;
  game_state = kGameCheckmate;
  log_match_result();
  game_state = kGameStalemate;
  log_match_result();
  // game_state is put back to playing so later tests do not start with the game over.
  game_state = kGamePlaying;
  const std::string log = match_log();
  EXPECT_NE(log.find("\r\nResult: Checkmate Veldran wins\r\n\r\nResult: Draw\r\n\r\n"),
            std::string::npos)
      << log;
}

}  // namespace
