// The exit routine and fatal errors, each run in a child process (death tests), because they
// end the process.
#include "system/program_exit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "control/startup.h"
#include "platform/dos_files.h"
#include "support/temp_game_dir.h"

using test_support::TempGameDir;

namespace {

// The child's standard output goes to OUT.TXT in the game directory.
void capture_stdout(const TempGameDir& home) {
  // Output buffered so far goes to the old stdout before the stream is reopened on OUT.TXT.
  std::fflush(stdout);
  std::freopen((home.path() / "OUT.TXT").c_str(), "w", stdout);
}

void note(const char* text) {
  // Each step appends its text, so STEPS.TXT shows the order in which the steps ran; nothing is
  // written if the file cannot be opened.
  auto f = dos::File::open("STEPS.TXT", "ab");
  if (f) f->puts(text);
}

}  // namespace

TEST(ProgramExitDeathTest, FatalErrorLogsRunsTheStepsAndPrintsLast) {
  TempGameDir home;
  home.make_dir("DATAFILE");
  // The steps are set in one order but run as save, unhook, close, so the routine calls them in
  // its own order. A fatal error appends the message and "Heap enabled=1" to DATAFILE\REPORT.TXT,
  // prints it after a newline and exits with 100.
  EXPECT_EXIT(
      {
        capture_stdout(home);
        set_exit_step(ExitStep::CloseFiles, [] { note("close "); });
        set_exit_step(ExitStep::SaveLastGame, [] { note("save "); });
        set_exit_step(ExitStep::UnhookClock, [] { note("unhook "); });
        register_exit_routine();
        std::printf("before");
        fatal_error("No 2d pieces");
      },
      testing::ExitedWithCode(100), "");
  EXPECT_EQ(home.read("STEPS.TXT"), "save unhook close ");
  EXPECT_EQ(home.read("DATAFILE/REPORT.TXT"), "No 2d piecesHeap enabled=1\r\n");
  EXPECT_EQ(home.read("OUT.TXT"), "before\nError: No 2d pieces\n");
}

TEST(ProgramExitDeathTest, AFatalErrorInsideTheExitRoutineDoesNotReenterIt) {
  TempGameDir home;
  home.make_dir("DATAFILE");
  EXPECT_EXIT(
      {
        capture_stdout(home);
        set_exit_step(ExitStep::SaveLastGame, [] {
          note("save ");
          fatal_error("cannot save");
        });
        set_exit_step(ExitStep::CloseFiles, [] { note("close "); });
        register_exit_routine();
        fatal_error("first");
      },
      testing::ExitedWithCode(100), "");
  EXPECT_EQ(home.read("STEPS.TXT"), "save ");
  EXPECT_EQ(home.read("DATAFILE/REPORT.TXT"),
            "firstHeap enabled=1\r\ncannot saveHeap enabled=1\r\n");
  EXPECT_EQ(home.read("OUT.TXT"), "\nError: first\n\nError: cannot save\n");
}

TEST(ProgramExitDeathTest, ANormalExitRunsTheRoutineOnce) {
  TempGameDir home;
  EXPECT_EXIT(
      {
        capture_stdout(home);
        set_exit_step(ExitStep::StopGraphics, [] { note("stop "); });
        register_exit_routine();
        exit_cleanup();
        exit_program(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(home.read("STEPS.TXT"), "stop ");
  EXPECT_EQ(home.read("OUT.TXT"), "");
}

TEST(ProgramExitDeathTest, ARunTimeExitRunsTheRoutine) {
  TempGameDir home;
  EXPECT_EXIT(
      {
        set_exit_step(ExitStep::ResetMouse, [] { note("mouse "); });
        register_exit_routine();
        std::exit(7);
      },
      testing::ExitedWithCode(7), "");
  EXPECT_EQ(home.read("STEPS.TXT"), "mouse ");
}

TEST(ProgramExitDeathTest, ExitBeforeStartupCompletedSkipsTheRoutine) {
  TempGameDir home;
  EXPECT_EXIT(
      {
        set_exit_step(ExitStep::SaveProfile, [] { note("profile "); });
        register_exit_routine();
        exit_before_startup_completed();
      },
      testing::ExitedWithCode(3), "");
  EXPECT_FALSE(home.exists("STEPS.TXT"));
}

TEST(ProgramExitDeathTest, AFatalErrorBeforeRegistrationStillPrints) {
  TempGameDir home;
  home.make_dir("DATAFILE");
  EXPECT_EXIT(
      {
        capture_stdout(home);
        internal_error("cannot move after end of game");
      },
      testing::ExitedWithCode(100), "");
  EXPECT_EQ(home.read("OUT.TXT"), "\nError: cannot move after end of game\n");
  EXPECT_EQ(home.read("DATAFILE/REPORT.TXT"),
            "cannot move after end of gameHeap enabled=1\r\n");
}
