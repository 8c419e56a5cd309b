/*
 * Checks chesstool pgn, which reads every game in a PGN file and writes them again with --out. It
 * also checks chesstool fen, which prints a board and writes the FEN back. Each pgn run prints one
 * count line: games read, written and refused. Refused games make the exit code 1 while the good
 * games are still written. The fen checks cover the printed diagram, the normalised FEN and the
 * error prefixes for bad input.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/temp_game_dir.h"

namespace {

using test_support::run_program;

// Two games. The first has a full tag set, a variation and a comment. The second starts from a FEN
// with Black to move and ends with short castling.
const char kGames[] =
    "[Event \"Open\"]\n[Site \"?\"]\n[Date \"1992.05.01\"]\n[Round \"1\"]\n"
    "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
    "1.e4 e5 (1...c5) 2.Nf3 {develops} Nc6 1-0\n\n"
    "[Event \"?\"]\n[Result \"*\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R b K - 0 1\"]\n\n"
    "1... Kd7 2. O-O *\n";

TEST(ChesstoolPgn, ImportsAndExportsEveryGame) {
  test_support::TempDir dir;
  dir.write("in.pgn", kGames);
  const std::string in = (dir.path() / "in.pgn").string();
  const std::string out = (dir.path() / "out.pgn").string();
  const auto r = run_program("chesstool", {"pgn", in, "--out", out});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "2 games read, 2 written, 0 refused\n");
  EXPECT_EQ(dir.read("out.pgn"),
            "[Event \"Open\"]\n[Site \"Open\"]\n[Date \"1992.??.??\"]\n[Round \"?\"]\n"
            "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
            "1. e4 e5 ( 1... c5 ) 2. Nf3 { develops } 2... Nc6 1-0\n\n"
            "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
            "[White \"\"]\n[Black \"\"]\n[Result \"*\"]\n[SetUp \"1\"]\n"
            "[FEN \"4k3/8/8/8/8/8/8/4K2R b K - 0 1\"]\n\n1... Kd7 2. O-O *\n\n");
  // Without --out the games are only read.
  const auto read_only = run_program("chesstool", {"pgn", out});
  EXPECT_EQ(read_only.exit_code, 0);
  EXPECT_EQ(read_only.out, "2 games read, 0 refused\n");
}

TEST(ChesstoolPgn, BadFilesAreErrors) {
  test_support::TempDir dir;
  dir.write("bad.pgn", std::string(kGames) + "\n[Event \"?\"]\n\n1. e4 e5 2. Ke3 *\n");
  const std::string bad = (dir.path() / "bad.pgn").string();
  const auto r = run_program("chesstool", {"pgn", bad, "--out", (dir.path() / "o.pgn").string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("bad.pgn:19: the move Ke3 is not legal here"), std::string::npos) << r.err;
  // The two good games are still written although the run fails.
  EXPECT_EQ(r.out, "2 games read, 2 written, 1 refused\n");
  const auto missing = run_program("chesstool", {"pgn", (dir.path() / "none.pgn").string()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("none.pgn does not exist"), std::string::npos) << missing.err;
  const auto usage = run_program("chesstool", {"pgn"});
  // A run with no file named is a usage fault, code 2.
  EXPECT_EQ(usage.exit_code, 2);
}

TEST(ChesstoolFen, PrintsThePositionAndTheFenWrittenBack) {
  // The en passant square e3 and the counters 0 12 go in, but the FEN written back reads "- 0 1".
  const auto r = run_program("chesstool", {"fen", "r3k2r/8/8/8/4P3/8/8/R3K3 b Qkq e3 0 12"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "8  r . . . k . . r\n"
            "7  . . . . . . . .\n"
            "6  . . . . . . . .\n"
            "5  . . . . . . . .\n"
            "4  . . . . P . . .\n"
            "3  . . . . . . . .\n"
            "2  . . . . . . . .\n"
            "1  R . . . K . . .\n"
            "   a b c d e f g h\n"
            "Black to move\n"
            "FEN: r3k2r/8/8/8/4P3/8/8/R3K3 b Qkq - 0 1\n");
  struct Bad {
    const char* fen;
    const char* error;
  };
  // Errors are checked only as prefixes. "not a position" marks text that cannot be read as a
  // board, and "illegal position" marks a board that reads but breaks a rule.
  const Bad bad[] = {
      {"8/8/8/8/8/8/8/K+6k w", "chesstool fen: not a position: a signed number of empty squares"},
      {"9/8/8/8/8/8/8/K6k w", "chesstool fen: not a position: the number of empty squares does not fit"},
      {"8/8/8/8/8/8/8/Kk6 w", "chesstool fen: illegal position: the kings stand next to each other"},
      {"hello", "chesstool fen: not a position"},
  };
  for (const Bad& b : bad) {
    const auto e = run_program("chesstool", {"fen", b.fen});
    EXPECT_EQ(e.exit_code, 1) << b.fen;
    EXPECT_EQ(e.err.rfind(b.error, 0), 0u) << e.err;
  }
}

}  // namespace
