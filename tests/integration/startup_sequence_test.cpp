// The whole start-up and exit in this process, with stand-ins for the resource file, the
// graphics, the mouse and the controller: the start-up log, the first turn's completion, and
// the exit routine's LASTGAME.GAM and profile. Each run is a child process (a death test), so
// the exit routine really runs; the parent reads the files it left in the game directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "control/controller.h"
#include "control/profile_settings.h"
#include "control/profiles.h"
#include "control/startup.h"
#include "control/strength.h"
#include "games/game_record.h"
#include "support/game_builder.h"
#include "support/temp_game_dir.h"
#include "system/program_exit.h"
#include "ui/layout.h"

namespace {

using test_support::TempGameDir;

// What the stand-in controller does on the first turn.
enum class Play { Nothing, OneMove, DatabaseView, CheckLoaded };
Play g_play = Play::Nothing;

uint32_t g_ticks = 0;
uint32_t counted_ticks() { return g_ticks++ / 2; }

// Leaves a mark in the game directory (the host file) so the parent sees the step ran.
std::string g_marks;
void mark(const char* what) {
  std::ofstream(g_marks, std::ios::app) << what << "\n";
}

// The first turn as the controller runs it, then the user's part; the exit code is the verb
// start-up gave (the exit routine runs on the way out).
int stand_in_controller() {
  if (g_play == Play::DatabaseView) view_mode = 5;
  const int verb = complete_startup();
  switch (g_play) {
    case Play::OneMove:
      if (!game_play("e2e4")) exit_program(90);
      strength_rating = 1777;  // a setting changed during the session
      break;
    case Play::CheckLoaded:
      if (verb == kVerbRebuild && current_game.moves[0] && !current_game.moves[1]) exit_program(91);
      break;
    case Play::DatabaseView:
      if (!game_play("d2d4")) exit_program(90);
      break;
    case Play::Nothing:
      break;
  }
  exit_program(verb);
}

[[noreturn]] void start_program(const std::string& home, Play play) {
  setenv("CHESS_HOME", home.c_str(), 1);
  setenv("CHESS_PLATFORM", "headless", 1);
  g_play = play;
  g_marks = home + "/marks.txt";
  set_speed_tick_source(counted_ticks);
  StartupSteps& steps = startup_steps();
  steps.load_resources = [](const char*) { return true; };
  steps.start_graphics = [] {
    mark("graphics");
    load_profiles_at_startup();
  };
  steps.start_mouse = [] { mark("mouse"); };
  steps.run_controller = stand_in_controller;
  steps.reset_mouse = [] { mark("reset mouse"); };
  steps.stop_graphics = [] { mark("stop graphics"); };
  steps.extlink_start = [] { mark("extlink"); };
  steps.show_notice = [] { mark("notice"); };
  char name[] = "chess";
  char* argv[] = {name, nullptr};
  std::exit(chess_main(1, argv));
}

class StartupSequence : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    dir.make_dir("DATAFILE");
    std::ifstream huf(std::string(CHESS_HOME_DIR) + "/DATAFILE/CHESS.HUF", std::ios::binary);
    dir.write("DATAFILE/CHESS.HUF", std::string(std::istreambuf_iterator<char>(huf), {}));
  }
  std::string home() const { return dir.path().string(); }
  std::string log() const { return dir.read("DATAFILE/REPORT.TXT"); }
  TempGameDir dir;
};

TEST_F(StartupSequence, TheLogFollowsTheSteps) {
  EXPECT_EXIT(start_program(home(), Play::Nothing), testing::ExitedWithCode(kVerbAfterMove), "");
  const std::string text = log();
  const std::string heap = "expand heap reports ";
  ASSERT_EQ(text.rfind("Interupts hooked\r\n" + heap, 0), 0u) << text;
  const size_t line2 = text.find("\r\n", 18);
  const std::string rest = text.substr(line2 + 2);
  EXPECT_EQ(rest,
            "DPMI - no virtual memory\r\n"
            "Graphics started\r\n"
            "Mouse started\r\n"
            "Startup sequence completed\r\n")
      << text;
  EXPECT_NE(text.find(" bytes free, currently "), std::string::npos);
  EXPECT_EQ(dir.read("marks.txt"),
            "graphics\nmouse\nextlink\nnotice\nreset mouse\nstop graphics\n");
  EXPECT_TRUE(dir.exists("DATAFILE/CHESS.INI")) << "the profiles came with the graphics";
  EXPECT_FALSE(dir.exists("DATAFILE/LASTGAME.GAM")) << "no move was played";
}

TEST_F(StartupSequence, ExitSavesTheGameAndTheProfileAndTheNextStartLoadsIt) {
  EXPECT_EXIT(start_program(home(), Play::OneMove), testing::ExitedWithCode(kVerbAfterMove), "");
  ASSERT_TRUE(dir.exists("DATAFILE/LASTGAME.GAM"));
  const std::string ini = dir.read("DATAFILE/CHESS.INI");
  ASSERT_EQ(ini.size(), 4u + 10 * 581);
  EXPECT_EQ(uint8_t(ini[4 + 58]) | uint8_t(ini[4 + 59]) << 8, 1777) << "saved at exit";

  EXPECT_EXIT(start_program(home(), Play::CheckLoaded), testing::ExitedWithCode(91), "");
}

TEST_F(StartupSequence, TheDatabaseScreenNeitherLoadsNorSavesTheLastGame) {
  dir.write("DATAFILE/LASTGAME.GAM", "not touched");
  EXPECT_EXIT(start_program(home(), Play::DatabaseView), testing::ExitedWithCode(kVerbDatabase),
              "");
  EXPECT_EQ(dir.read("DATAFILE/LASTGAME.GAM"), "not touched");
}

TEST_F(StartupSequence, AnUnreadableLastGameStartsANewOne) {
  dir.write("DATAFILE/LASTGAME.GAM", "garbage");
  EXPECT_EXIT(start_program(home(), Play::Nothing), testing::ExitedWithCode(kVerbAfterMove), "");
}

}  // namespace
