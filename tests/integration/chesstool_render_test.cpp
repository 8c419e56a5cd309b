// chesstool render: a PNG of the board screen for a FEN, and clear errors for bad arguments.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/temp_game_dir.h"
#include "support/ui_harness.h"

namespace fs = std::filesystem;

namespace {

// Outcome of one chesstool render run: the exit status, or -1 when the process did not exit
// normally, together with its stderr text.
struct ToolRun {
  int code;
  std::string err;
};

// Puts "render" before the arguments, runs the tool with CHESS_HOME set to the built home,
// discards stdout and reads stderr back from dir/stderr.txt.
ToolRun Render(const std::string& arguments, const fs::path& dir) {
  fs::path err = dir / "stderr.txt";
  std::string command = "CHESS_HOME='" + BuiltHome().string() + "' '" + std::string(CHESS_BIN_DIR) +
                        "/chesstool' render " + arguments + " 2>'" + err.string() + "' >/dev/null";
  int status = std::system(command.c_str());
  std::ifstream in(err);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST(ChesstoolRender, WritesThePictureOfAPosition) {
  test_support::TempDir temp;
  const fs::path& dir = temp.path();
  fs::path out = dir / "board.png";
  // The position after 1.e4, with Black to move. Orientation 3 is the top of its 0 to 3 range, and
  // view mode 2 lies inside 0 to 4.
  ToolRun r = Render("'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1' --view-mode 2 --orientation 3 --out '" +
                     out.string() + "'",
                 dir);
  EXPECT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(fs::exists(out));
  std::ifstream png(out, std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  // A PNG has "PNG" in bytes 1 to 3.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST(ChesstoolRender, RefusesBadArguments) {
  test_support::TempDir temp;
  const fs::path& dir = temp.path();
  // A bad board is bad input (1); a wrong command line is a usage fault (2).
  struct Case {
    const char* args;
    int code;
    const char* message;
  } cases[] = {
      {"'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP' --view-mode 1 --out x.png", 1, "8 ranks"},
      {"'rnbqkbnr/ppppXppp/8/8/8/8/PPPPPPPP/RNBQKBNR' --view-mode 1 --out x.png", 1,
       "unexpected character 'X'"},
      {"'rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR' --view-mode 1 --out x.png", 1,
       "more than 8 squares"},
      {"'rnbqkbnr/ppp3p/8/8/8/8/PPPPPPPP/RNBQKBNR' --view-mode 1 --out x.png", 1,
       "does not have 8 squares"},
      {"'8/8/8/8/8/8/8/8' --view-mode 5 --out x.png", 2, "--view-mode must be 0 to 4"},
      {"'8/8/8/8/8/8/8/8' --view-mode 1 --orientation 4 --out x.png", 2,
       "--orientation must be 0 to 3"},
      {"'8/8/8/8/8/8/8/8' --view-mode 1", 2, "missing --out FILE.png"},
  };
  for (const Case& c : cases) {
    ToolRun r = Render(c.args, dir);
    EXPECT_EQ(r.code, c.code) << c.args;
    // The message only has to appear somewhere in stderr.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "x.png"));
}

}  // namespace
