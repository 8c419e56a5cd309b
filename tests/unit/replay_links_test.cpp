// The controller's rebuild of the current line (game_goto_current): clocks from the stored
// readings, the draw-rule state the line ends in, stored trace records kept, and the names a
// fresh game takes from who plays each side.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/playing_style.h"
#include "control/profile_settings.h"
#include "control/replay_links.h"
#include "control/startup.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/hash_tables.h"
#include "engine/make_move.h"
#include "games/game_record.h"
#include "control/game_record_link.h"
#include "games/message_source.h"
#include "games/notation.h"
#include "platform/platform.h"
#include "support/control_fixture.h"
#include "system/game_clock.h"

namespace {

// Each test starts from a fresh control game with a human player and the replay links installed.
// TearDown resets the player kinds, controller flags, clock side and game clock, because these are
// shared state and later tests would otherwise start from this test's leftovers.
class ReplayLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngineForControlTests());
    install_replay_links();
    StartNewControlGame(kPlayerHuman);
    // prepare() builds the game root that play() then appends each move to.
    prepare();
  }
  void TearDown() override {
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerComputer;
    controller_flags = ControllerFlags{};
    game_clock_side = 0;
    reset_game();
    pause_game_clock();
    unhook_clock_interrupt();
    platform::shutdown();
  }
  void prepare() { PrepareGameRoot(&root_); }
  void play(const char* text) { PlayGameMove(text, &root_); }
  PlyRecord* root_ = nullptr;
};

// Entries 0 to 4 get the stored readings 90 to 700. Entry 3 ends after 2...Nc6, so the rebuild
// takes White's clock from entry 2 (310) and Black's from entry 3 (450). These replace the 5 ticks
// set by hand, and the clock side becomes White's (0).
TEST_F(ReplayLinksTest, ClocksComeFromTheStoredReadingsOfTheLine) {
  const char* kMoves[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4"};
  for (const char* m : kMoves) play(m);
  const int32_t kClocks[] = {90, 200, 310, 450, 700};
  for (int e = 0; e < 5; ++e) ply_info[e].clock = kClocks[e];
  used_ticks[0] = 5;
  used_ticks[1] = 5;
  game_set_current_entry(3);  // after 2...Nc6: White to move
  game_goto_current();
  EXPECT_EQ(used_ticks[0].load(), 310u);
  EXPECT_EQ(used_ticks[1].load(), 450u);
  EXPECT_EQ(game_clock_side.load(), 0);
  EXPECT_EQ(side_to_move(), kWhite);
}

// The knights go out and back twice, so the start position stands for a third time after the
// eighth ply. The rebuilt full line keeps kGameRepetition. Entry 6 is the seventh ply, f3g1, which
// leaves Black to move in a game still in play, so the clock side is 1.
TEST_F(ReplayLinksTest, ALineEndingInRepetitionKeepsItsDrawState) {
  const char* kMoves[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"};
  for (const char* m : kMoves) play(m);
  ASSERT_EQ(game_state, kGameRepetition);
  game_goto_current();
  EXPECT_EQ(game_state, kGameRepetition);
  // One move back the line is still in play.
  game_set_current_entry(6);
  game_goto_current();
  EXPECT_EQ(game_state, kGamePlaying);
  EXPECT_EQ(game_clock_side.load(), 1);
}

// Entry 1's trace is changed by hand before the rebuild. The byte comparison shows that
// game_goto_current keeps stored traces rather than recomputing them, and the last entry stays 2
// for the three moves.
TEST_F(ReplayLinksTest, ReplayKeepsTheStoredTraceAndAddsNoMoves) {
  const char* kMoves[] = {"d2d4", "d7d5", "c2c4"};
  for (const char* m : kMoves) play(m);
  GameEvalTrace saved[3];
  std::memcpy(saved, eval_trace, sizeof saved);
  eval_trace[1].terms[0] = 1234;
  saved[1].terms[0] = 1234;
  game_goto_current();
  EXPECT_EQ(std::memcmp(saved, eval_trace, sizeof saved), 0);
  EXPECT_EQ(game_last_entry(), 2);
  EXPECT_EQ(side_to_move(), kBlack);
}

// game_clear gives each human side its name from human_player_name and each computer side
// message_text(20). The names are set back to Player1 and Player2 at the end.
TEST_F(ReplayLinksTest, AFreshGameNamesItsPlayers) {
  std::strcpy(human_player_name[0], "Alice");
  std::strcpy(human_player_name[1], "Bob");
  player_kind[0] = kPlayerHuman;
  player_kind[1] = kPlayerComputer;
  game_clear();
  EXPECT_STREQ(current_game.white, "Alice");
  EXPECT_STREQ(current_game.black, message_text(20));
  player_kind[0] = kPlayerComputer;
  player_kind[1] = kPlayerHuman;
  game_clear();
  EXPECT_STREQ(current_game.white, message_text(20));
  EXPECT_STREQ(current_game.black, "Bob");
  std::strcpy(human_player_name[0], "Player1");
  std::strcpy(human_player_name[1], "Player2");
}

}  // namespace
