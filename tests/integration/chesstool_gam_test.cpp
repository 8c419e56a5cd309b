/*
 * Builds two GAM files in-process with the games library, then runs chesstool gam on them as a
 * separate program and compares its output. The first file holds the sample game from
 * build_sample_game. The second holds three half-moves played from a set-up position with Black to
 * move. Each file is printed both as the plain listing and as PGN export. A file with wrong
 * content and a file that does not exist must each end with exit code 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "games/db_board.h"
#include "games/gam_file.h"
#include "games/game_record.h"
#include "games/rules_fen.h"
#include "support/game_builder.h"
#include "support/run_program.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"

TEST(ChesstoolGam, PrintsTheGame) {
  use_test_engine_board();
  test_support::TempGameDir dir;
  build_sample_game();
  ASSERT_EQ(gam_save("SAMPLE.GAM", false), 0);
  PositionRecord start;
  std::string error;
  // Only the piece placement and the side to move are given. The plain listing later prints this
  // start as "4k3/8/8/8/8/8/4P3/4K2R b K - 0 1": castling right K is filled in and the counters
  // start at 0 and 1.
  ASSERT_TRUE(fen_placement_to_record("4k3/8/8/8/8/8/4P3/4K2R b", &start, &error));
  game_start(&start);
  ASSERT_TRUE(game_play_line("e8d7 h1h7 d7c6"));
  current_game.result = 4;
  ASSERT_EQ(gam_save("SETUP.GAM", false), 0);
  // Clears the in-memory game so that only the saved files feed the tool runs below.
  game_clear();

  const std::string sample = (dir.path() / "SAMPLE.GAM").string();
  test_support::ProgramResult r = test_support::run_program("chesstool", {"gam", sample});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The plain listing uses from-to squares, puts comments in braces, puts the variation in
  // parentheses and prints "1..." before each Black move.
  EXPECT_EQ(r.out,
            "White: Anderssen\n"
            "Black: Kieseritzky\n"
            "Event: London 1851\n"
            "Result: 1-0\n"
            "Start: standard\n"
            "Moves: 1. e2e4 {King's pawn} 1... e7e5 (1... c7c5 2. g1f3) 2. g1f3 "
            "{Back to the main line} 2... b8c6\n");

  // As PGN, the way the program exports it.
  r = test_support::run_program("chesstool", {"gam", sample, "--pgn"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The Event tag reads "London", while the plain listing above shows "London 1851".
  EXPECT_EQ(r.out.rfind("[Event \"London\"]\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("[White \"Anderssen\"]\n[Black \"Kieseritzky\"]\n[Result \"1-0\"]\n\n"),
            std::string::npos) << r.out;
  // PGN export turns moves into SAN and puts spaces inside braces and parentheses.
  EXPECT_NE(r.out.find("1. e4 { King's pawn } 1... e5 ( 1... c5 2. Nf3 ) 2. Nf3"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Nc6 1-0\n"), std::string::npos) << r.out;
  r = test_support::run_program("chesstool", {"gam", (dir.path() / "SETUP.GAM").string(), "--pgn"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K2R b"), std::string::npos)
      << r.out;
  // The game starts with Black, so the moves begin "1...". The check sign on Rh7+ is worked out
  // from the position, and the stored result prints as "*".
  EXPECT_NE(r.out.find("1... Kd7 2. Rh7+ Kc6 *"), std::string::npos) << r.out;

  r = test_support::run_program("chesstool", {"gam", (dir.path() / "SETUP.GAM").string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Start: 4k3/8/8/8/8/8/4P3/4K2R b K - 0 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Moves: 1... e8d7 2. h1h7 d7c6\n"), std::string::npos) << r.out;

  // Four bytes that do not form a GAM file.
  dir.write("BROKEN.GAM", "sehC");
  r = test_support::run_program("chesstool", {"gam", (dir.path() / "BROKEN.GAM").string()});
  EXPECT_EQ(r.exit_code, 1);
  r = test_support::run_program("chesstool", {"gam", (dir.path() / "NONE.GAM").string()});
  EXPECT_EQ(r.exit_code, 1);
}
