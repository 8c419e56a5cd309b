// Rated games: the performance rating, the provisional loss, the colour alternation, the
// settings of a rated game and their restoration, adjourning and resuming.
#include "control/rated_game.h"

#include <gtest/gtest.h>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/controller_state.h"
#include "control/player_kinds.h"
#include "control/profile_settings.h"
#include "control/profiles.h"
#include "control/speed_benchmark.h"
#include "control/time_control.h"
#include "engine/hash_tables.h"
#include "games/gam_file.h"
#include "support/game_builder.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"
#include "games/game_links.h"
#include "games/game_record.h"
#include "games/notation.h"
#include "system/game_clock.h"
#include "ui/layout.h"

namespace {

class RatedGameTest : public testing::Test {
 protected:
  // Loading the profiles creates CHESS.INI, so performance figures can be saved and read back.
  // Strength 2000 without full strength makes the opponent's rating 2000 in the figures below, and
  // the human plays White against the computer.
  void SetUp() override {
    dir.make_dir("DATAFILE");
    reset_control_ui();
    current_profile = 0;
    load_profiles_at_startup();
    benchmark_speed = 10750;  // top rating 2430
    full_strength = 0;
    strength_rating = 2000;
    rated_game = 0;
    game_state = kGamePlaying;
    game_clock_side = 0;
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerComputer;
    adjourned_game_name = nullptr;
  }
  // restore_after_rated_game undoes any rated settings a test left in force, before the defaults
  // are applied again.
  void TearDown() override {
    restore_after_rated_game();
    rated_game = 0;
    game_state = kGamePlaying;
    benchmark_speed = 0;
    apply_profile(default_profile());
    reset_control_ui();
    adjourned_game_name = nullptr;
  }
  // The performance figures as the file holds them.
  static std::pair<int32_t, int32_t> on_file() {
    // Slot -1 is the current profile.
    PlayerProfile p;
    EXPECT_EQ(read_profile(-1, &p), 1);
    return {p.performance_sum, p.rated_games};
  }
  // Form exits by form number.
  static void exits(std::vector<std::pair<int, int>> e) { control_ui_record().form_exits = e; }
  // A game on the test board whose files carry the settings block.
  static void start_game_with_files() {
    use_test_engine_board();
    notation_install_game_links();
    install_gam_settings_link();
    game_start();
  }
  // Plays the moves in a rated game and adjourns it (DATAFILE\CHESS1.BIN).
  static void play_and_adjourn(const char* line) {
    ASSERT_TRUE(game_play_line(line));
    // Form 53 answered 1 accepts the rated game, and form 70 answered 2 adjourns it;
    // leave_rated_game returns 3 on adjourning.
    exits({{53, 1}, {70, 2}, {69, 1}, {71, 1}, {76, 1}});
    ASSERT_EQ(ask_rated_game(), kVerbRatedGame);
    start_rated_game();
    ASSERT_EQ(leave_rated_game(), 3);  // adjourned
  }

  test_support::TempGameDir dir;
};

// Against rating 2000 a win adds 2400, a loss 1600 and a draw 2000, each with one game. A
// taken-back loss removes 1600 and one game (6000 to 4400, 3 to 2); with nothing to take back it
// changes nothing.
TEST_F(RatedGameTest, PerformanceKinds) {
  const struct {
    int kind;
    int32_t sum, count;
  } steps[] = {
      {kPerformanceTakeBackLoss, 0, 0},  // nothing to take back
      {kPerformanceWin, 2400, 1},        {kPerformanceLoss, 4000, 2},
      {kPerformanceDraw, 6000, 3},       {kPerformanceTakeBackLoss, 6400 - 2000, 2},
  };
  for (const auto& s : steps) {
    update_performance_rating(s.kind);
    EXPECT_EQ(performance_sum, s.sum) << s.kind;
    EXPECT_EQ(rated_game_count, s.count) << s.kind;
    EXPECT_EQ(on_file(), std::make_pair(s.sum, s.count)) << "saved at once";
  }
  // The rating is the sum divided by the count: 4400 / 2 = 2200.
  EXPECT_EQ(performance_rating(), 2200);
  // At full strength the opponent is the engine at its measured speed.
  full_strength = 1;
  update_performance_rating(kPerformanceDraw);
  EXPECT_EQ(performance_sum, 4400 + 2430);
  // With no rated games performance_rating gives 1000.
  performance_sum = rated_game_count = 0;
  EXPECT_EQ(performance_rating(), 1000);
}

TEST_F(RatedGameTest, DecliningTheQuestionStartsNothing) {
  // Form 53 answered 2 declines: no rated game starts and no loss is booked.
  exits({{53, 2}});
  EXPECT_EQ(ask_rated_game(), 0);
  EXPECT_EQ(rated_game_count, 0);
}

TEST_F(RatedGameTest, ColoursAlternateAndTheProvisionalLossIsReplacedByTheResult) {
  // ask_rated_game books a loss (1600, one game) at once; a win then replaces that entry, so the
  // count stays at game + 1 and the sum grows by 2400 per game.
  exits({{53, 1}, {76, 1}});
  int colours[3];
  for (int game = 0; game < 3; ++game) {
    ASSERT_EQ(ask_rated_game(), kVerbRatedGame);
    EXPECT_EQ(rated_game_count, game + 1) << "the provisional loss";
    colours[game] = rated_game_human_colour();
    start_rated_game();
    EXPECT_EQ(rated_game, 1);
    // The user wins: the computer is checkmated.
    player_kind[colours[game]] = kPlayerHuman;
    player_kind[colours[game] ^ 1] = kPlayerComputer;
    game_clock_side = colours[game] ^ 1;
    game_state = kGameCheckmate;
    end_rated_game();
    EXPECT_EQ(rated_game, 0);
    EXPECT_EQ(rated_game_count, game + 1);
    EXPECT_EQ(performance_sum, (game + 1) * 2400);
    game_state = kGamePlaying;
  }
  // The human's colour alternates from game to game, starting with White (0).
  EXPECT_EQ(colours[0], 0);
  EXPECT_EQ(colours[1], 1);
  EXPECT_EQ(colours[2], 0);
  EXPECT_EQ(profile_results[kRatedWins], 3);
  EXPECT_EQ(profile_results[kUnratedWins], 0);
}

TEST_F(RatedGameTest, AGameLeftUnfinishedKeepsTheProvisionalLoss) {
  exits({{53, 1}});
  ASSERT_EQ(ask_rated_game(), kVerbRatedGame);
  start_rated_game();
  // The program ends here without an answer: the loss is on file already.
  EXPECT_EQ(on_file(), std::make_pair(1600, 1));
}

TEST_F(RatedGameTest, GivingUpCountsOneLoss) {
  // Form 70 answered 1 gives up: leave_rated_game returns 3 and sets the resigned state, and
  // end_rated_game then keeps the booked loss as the only one.
  exits({{53, 1}, {70, 1}, {76, 1}});
  ASSERT_EQ(ask_rated_game(), kVerbRatedGame);
  start_rated_game();
  EXPECT_EQ(leave_rated_game(), 3);
  EXPECT_EQ(game_state.load(), kGameResignedOrAdjourned);
  end_rated_game();
  EXPECT_EQ(on_file(), std::make_pair(1600, 1));
  EXPECT_EQ(profile_results[kRatedLosses], 1);
}

TEST_F(RatedGameTest, LeavingCanBeCancelled) {
  // Form 70 answered 3 cancels leaving: leave_rated_game returns 0, and the tournament settings of
  // the rated game stay in force.
  exits({{53, 1}, {70, 3}});
  ASSERT_EQ(ask_rated_game(), kVerbRatedGame);
  start_rated_game();
  EXPECT_EQ(leave_rated_game(), 0);
  EXPECT_EQ(rated_game, 1);
  EXPECT_EQ(controller_flags.playing_mode, kModeTournament) << "still the rated settings";
}

TEST_F(RatedGameTest, AdjournedResumedAndGivenUpCountsOneLoss) {
  start_game_with_files();
  play_and_adjourn("e2e4 e7e5");
  EXPECT_EQ(rated_game, 0);
  EXPECT_EQ(game_state.load(), kGamePlaying);
  ASSERT_TRUE(dir.exists("DATAFILE/CHESS1.BIN"));
  end_rated_game();  // the quit after adjourning counts nothing
  EXPECT_EQ(on_file(), std::make_pair(1600, 1));

  // Resumed: no second provisional loss.
  ASSERT_EQ(ask_rated_game(), kVerbRatedGame);
  ASSERT_NE(adjourned_game_name, nullptr);
  EXPECT_EQ(rated_game_count, 1);
  ASSERT_EQ(gam_load(adjourned_game_name, true), 0);
  start_rated_game();
  EXPECT_EQ(leave_rated_game(), 3);  // given up
  end_rated_game();
  EXPECT_EQ(on_file(), std::make_pair(1600, 1));
  EXPECT_EQ(profile_results[kRatedLosses], 1);
  // Ending the resumed game clears adjourned_game_name.
  EXPECT_EQ(adjourned_game_name, nullptr);
  // The settings link and the game links are global, so they are put back to the headless ones for
  // later tests.
  set_gam_settings_link(GamSettingsLink{});
  install_headless_game_links();
}

TEST_F(RatedGameTest, DecliningToResumeCountsTheAdjournedGameLost) {
  dir.write("DATAFILE/CHESS1.BIN", "old");
  // Form 69 answered 2 refuses to resume: CHESS1.BIN is deleted, no game name is kept and the
  // count is 1.
  exits({{53, 1}, {69, 2}});
  ASSERT_EQ(ask_rated_game(), kVerbRatedGame);
  EXPECT_EQ(adjourned_game_name, nullptr);
  EXPECT_FALSE(dir.exists("DATAFILE/CHESS1.BIN"));
  EXPECT_EQ(rated_game_count, 1);
}

// Verb 51 resumes the adjourned game; a file that cannot be read is kept for another try.
TEST_F(RatedGameTest, ResumingTheAdjournedGame) {
  start_game_with_files();
  play_and_adjourn("e2e4 e7e5 g1f3");
  end_rated_game();
  ASSERT_TRUE(dir.exists("DATAFILE/CHESS1.BIN"));
  const std::string adjourned = dir.read("DATAFILE/CHESS1.BIN");

  // Unreadable: the user is told, a new game starts, the file stays.
  dir.write("DATAFILE/CHESS1.BIN", "not a game");
  ASSERT_EQ(ask_rated_game(), kVerbRatedGame);
  ASSERT_NE(adjourned_game_name, nullptr);
  control_ui_record().alerts.clear();
  // An unreadable file gives one alert with message 14 and a fresh rated game, and CHESS1.BIN is
  // left as it was.
  EXPECT_EQ(start_rated_game_verb(), kVerbNextTurn);
  ASSERT_EQ(control_ui_record().alerts.size(), 1u);
  EXPECT_EQ(control_ui_record().alerts[0].message, 14);
  EXPECT_TRUE(dir.exists("DATAFILE/CHESS1.BIN"));
  EXPECT_EQ(dir.read("DATAFILE/CHESS1.BIN"), "not a game");
  EXPECT_EQ(game_line_end(), -1) << "a new game";
  EXPECT_EQ(rated_game, 1);
  // Resets the rated state between the two halves, as TearDown would.
  restore_after_rated_game();
  rated_game = 0;

  // Readable: the game is back on the board and the file is gone.
  dir.write("DATAFILE/CHESS1.BIN", adjourned);
  ASSERT_EQ(ask_rated_game(), kVerbRatedGame);
  control_ui_record().alerts.clear();
  EXPECT_EQ(start_rated_game_verb(), kVerbNextTurn);
  EXPECT_TRUE(control_ui_record().alerts.empty());
  // Three moves take indexes 0 to 2, so the line ends at 2; a successful resume deletes
  // CHESS1.BIN.
  EXPECT_EQ(game_line_end(), 2) << "the three moves are back";
  EXPECT_FALSE(dir.exists("DATAFILE/CHESS1.BIN"));
  EXPECT_EQ(rated_game, 1);
  set_gam_settings_link(GamSettingsLink{});
  install_headless_game_links();
}

// The resumed game gives the side to move the kind its settings block recorded.
TEST_F(RatedGameTest, TheResumedSideToMoveTakesTheRecordedKind) {
  struct Case {
    const char* line;
    uint8_t white, black;  // the kinds after resuming
  };
  // White is the human while the game is adjourned.
  const Case cases[] = {{"e2e4 e7e5", kPlayerHuman, kPlayerComputer},
                        {"e2e4 e7e5 g1f3", kPlayerHuman, kPlayerComputer}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    start_game_with_files();
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerComputer;
    play_and_adjourn(c.line);
    end_rated_game();
    ASSERT_TRUE(dir.exists("DATAFILE/CHESS1.BIN"));
    player_kind[0] = player_kind[1] = kPlayerComputer;
    ASSERT_EQ(ask_rated_game(), kVerbRatedGame);
    EXPECT_EQ(start_rated_game_verb(), kVerbNextTurn);
    EXPECT_EQ(player_kind[0], c.white);
    EXPECT_EQ(player_kind[1], c.black);
    restore_after_rated_game();
    rated_game = 0;
  }
  set_gam_settings_link(GamSettingsLink{});
  install_headless_game_links();
}

// start_rated_game turns average mode into tournament mode, shows view 1 once, fixes both hash
// sizes at their automatic maxima, uses one book with variety 50 and mode 0x3F, and writes
// TEMP.STY. restore_after_rated_game puts back everything except the view.
TEST_F(RatedGameTest, RatedSettingsAndTheirRestoration) {
  controller_flags.playing_mode = kModeAverage;
  view_mode = 3;
  hash_size_setting = kHashSizeAutomatic;
  pawn_hash_size_setting = 0x10000;
  books_used = 3;
  book_variety = 10;
  book_mode = 0xFF;
  const std::vector<int>& views = control_ui_record().view_modes;
  const size_t views_before = views.size();
  start_rated_game();
  EXPECT_EQ(controller_flags.playing_mode, kModeTournament);
  ASSERT_EQ(views.size(), views_before + 1) << "the 2D board of mode 1 is shown";
  EXPECT_EQ(views.back(), 1);
  // Fixed sizes, not all the free memory.
  EXPECT_EQ(hash_size_setting, int32_t(kMainHashLimits.automatic_maximum));
  EXPECT_EQ(pawn_hash_size_setting, int32_t(kPawnHashLimits.automatic_maximum));
  EXPECT_EQ(books_used, 1);
  EXPECT_EQ(book_variety, 50);
  EXPECT_EQ(book_mode, 0x3F);
  EXPECT_TRUE(dir.exists("TEMP.STY"));
  restore_after_rated_game();
  EXPECT_EQ(controller_flags.playing_mode, kModeAverage);
  EXPECT_EQ(hash_size_setting, kHashSizeAutomatic);
  EXPECT_EQ(pawn_hash_size_setting, 0x10000);
  EXPECT_EQ(books_used, 3);
  EXPECT_EQ(book_variety, 10);
  EXPECT_EQ(book_mode, 0xFF);
  EXPECT_EQ(views.size(), views_before + 1) << "the view stays";

  // Whole-game mode is kept as it is for a rated game.
  controller_flags.playing_mode = kModeWholeGame;
  start_rated_game();
  EXPECT_EQ(controller_flags.playing_mode, kModeWholeGame);
  restore_after_rated_game();
  free_hash_tables();
}

// Outside a rated game, end_rated_game counts unrated results for the human playing White.
// Checkmate or a loss on time with White to move is a loss, a computer resignation is a win, and
// stalemate and repetition are draws. The resigned-or-adjourned state is a loss even with Black to
// move. rated_game_count stays 0.
TEST_F(RatedGameTest, UnratedResults) {
  const struct {
    uint8_t state;
    int clock_side;
    int result;  // index of the unrated results
  } cases[] = {
      {kGameCheckmate, 0, kUnratedLosses},  {kGameCheckmate, 1, kUnratedWins},
      {kGameLostOnTime, 0, kUnratedLosses}, {kGameComputerResigned, 0, kUnratedWins},
      {kGameStalemate, 0, kUnratedDraws},   {kGameRepetition, 1, kUnratedDraws},
      {kGameResignedOrAdjourned, 1, kUnratedLosses},
  };
  for (const auto& c : cases) {
    // The six result counters are cleared, so each case must add exactly one count.
    std::fill(profile_results, profile_results + 6, 0);
    game_state = c.state;
    game_clock_side = c.clock_side;
    end_rated_game();
    EXPECT_EQ(profile_results[c.result], 1) << int(c.state) << " " << c.clock_side;
    EXPECT_EQ(rated_game_count, 0);
  }
}

}  // namespace
