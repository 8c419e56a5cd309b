// chesstool render --game: the main screen with its panels for a game played by chesstool play
// on a fixed node budget; the same game and ply give the same picture every time.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_game_dir.h"
#include "support/ui_harness.h"

namespace fs = std::filesystem;

namespace {

// Outcome of one chesstool run: the exit status, or -1 when the process did not exit normally,
// together with its stderr text.
struct ToolRun {
  int code;
  std::string err;
};

// Same as a plain run, with CHESS_PLATFORM=headless added, so rendering happens without a display.
// stderr goes to dir/stderr.txt and is read back after the run.
ToolRun Tool(const std::string& arguments, const fs::path& dir) {
  const fs::path err = dir / "stderr.txt";
  const std::string command = "CHESS_PLATFORM=headless CHESS_HOME='" + BuiltHome().string() + "' '" +
                              std::string(CHESS_BIN_DIR) + "/chesstool' " + arguments + " 2>'" +
                              err.string() + "' >/dev/null";
  const int status = std::system(command.c_str());
  std::ifstream in(err);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// The whole file as a byte string; a file that cannot be opened gives an empty string.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ChesstoolRenderGame, PlayedGameGivesTheSamePictureEveryTime) {
  test_support::TempDir temp;
  const fs::path& dir = temp.path();
  const fs::path pgn = dir / "game.pgn";
  // One game is played once, at 20 nodes per millisecond, and every render below reads this same
  // PGN.
  ToolRun play = Tool("play --white human --black computer --moves 'e2e4 g1f3 f1c4 d2d3 b1c3' --mode 5 "
                      "--seconds 1 --nodes-per-ms 20 --out '" + pgn.string() + "'",
                      dir);
  ASSERT_EQ(play.code, 0) << play.err;
  // Ply 6 is drawn twice in each view mode from 1 to 4, into two separate files that must be byte
  // for byte the same.
  for (int mode = 1; mode <= 4; ++mode) {
    const fs::path a = dir / ("a" + std::to_string(mode) + ".png");
    const fs::path b = dir / ("b" + std::to_string(mode) + ".png");
    const std::string args = "render --game '" + pgn.string() + "' --ply 6 --view-mode " +
                             std::to_string(mode) + " --out ";
    ToolRun r1 = Tool(args + "'" + a.string() + "'", dir);
    ToolRun r2 = Tool(args + "'" + b.string() + "'", dir);
    ASSERT_EQ(r1.code, 0) << r1.err;
    ASSERT_EQ(r2.code, 0) << r2.err;
    // PNG files carry "PNG" in bytes 1 to 3.
    EXPECT_EQ(Bytes(a).substr(1, 3), "PNG");
    EXPECT_EQ(Bytes(a), Bytes(b)) << "mode " << mode;
  }
  // Another ply is another picture.
  ToolRun r = Tool("render --game '" + pgn.string() + "' --ply 2 --view-mode 4 --out '" +
                       (dir / "c.png").string() + "'",
                   dir);
  ASSERT_EQ(r.code, 0) << r.err;
  // a4.png from the loop shows ply 6 in mode 4, so ply 2 in the same mode must give different
  // bytes.
  EXPECT_NE(Bytes(dir / "c.png"), Bytes(dir / "a4.png"));
}

TEST(ChesstoolRenderGame, RefusesBadGames) {
  test_support::TempDir temp;
  const fs::path& dir = temp.path();
  // bad.pgn holds an illegal move, while ok.pgn reads cleanly, so the later cases can only fail on
  // their arguments.
  std::ofstream(dir / "bad.pgn") << "[Event \"x\"]\n\n1. e4 Ke7 Qxf7 *\n";
  std::ofstream(dir / "ok.pgn") << "[Event \"x\"]\n\n1. e4 e5 *\n";
  // A game that cannot be read is bad input (1); a wrong command line is a usage fault (2).
  struct Case {
    std::string args;
    int code;
    const char* message;
  } cases[] = {
      {"--game '" + (dir / "none.pgn").string() + "' --view-mode 1 --out x.png", 1, "cannot open"},
      {"--game '" + (dir / "bad.pgn").string() + "' --view-mode 1 --out x.png", 1,
       "cannot read the game"},
      {"--game '" + (dir / "ok.pgn").string() + "' --ply x --view-mode 1 --out x.png", 2,
       "--ply must be a number from 0 to 2000 (-1 the last move), not 'x'"},
      {"--game '" + (dir / "ok.pgn").string() + "' --graph 20 --view-mode 1 --out x.png", 2,
       "--graph must be 0 to 13, not '20'"},
      {"'8/8/8/8/8/8/8/8' --game '" + (dir / "ok.pgn").string() + "' --view-mode 1 --out x.png",
       2, "a FEN or --game FILE.pgn, not both"},
  };
  for (const Case& c : cases) {
    ToolRun r = Tool("render " + c.args, dir);
    EXPECT_EQ(r.code, c.code) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  // The runs got the bare name x.png, which is relative to the test's working directory, so the
  // check looks there for a file left by any failing run.
  EXPECT_FALSE(fs::exists("x.png"));
}

}  // namespace
