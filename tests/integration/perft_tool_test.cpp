// chesstool perft: its output lines (the format of a UCI engine's "go perft") and its errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// status is the tool's exit code, or -1 when popen fails or the tool did not exit normally.
struct ToolRun {
  int status;
  std::string out;
};

ToolRun chesstool(const std::string& arguments) {
  // Runs through the shell: a single-quoted FEN stays one argument, and 2>&1 merges stderr into
  // `out`, which is why error tests search `out`.
  const std::string command = std::string(CHESS_BIN_DIR) + "/chesstool " + arguments + " 2>&1";
  ToolRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // pclose returns a wait status, which is decoded into an exit code only when the process exited
  // normally.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

TEST(PerftTool, DivideListsRootMovesThenTheTotal) {
  const ToolRun run =
      chesstool("perft '4k3/1P6/8/8/8/8/8/4K2R w K - 0 1' 1 --divide");
  EXPECT_EQ(run.status, 0);
  // Every line is "move: count"; the list ends with an empty line and the total.
  EXPECT_NE(run.out.find("e1g1: 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("b7b8n: 1\n"), std::string::npos) << run.out;
  // 21 characters: the newline ending the last move line, the empty line, then "Nodes searched:
  // 19" (18 characters) and its newline.
  EXPECT_EQ(run.out.substr(run.out.size() - 21), "\n\nNodes searched: 19\n") << run.out;
  size_t lines = 0;
  for (char c : run.out) lines += c == '\n';
  // 19 root moves at depth 1, each counted as 1, plus the empty line and the total gives 21
  // newlines.
  EXPECT_EQ(lines, 19u + 2u);
}

TEST(PerftTool, WithoutDivideOnlyTheTotal) {
  const ToolRun run = chesstool(
      "perft 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' 3");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Nodes searched: 8902\n");
  // The FEN may also come as separate arguments.
  const ToolRun split = chesstool("perft 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 2");
  EXPECT_EQ(split.out, "Nodes searched: 191\n");
}

TEST(PerftTool, BadInputIsReportedWithoutOutput) {
  ToolRun run = chesstool("perft 'rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' 2");
  // A malformed FEN (a rank of 9) exits with 1 and a message. Bad arguments (depth -3, depth 99,
  // no arguments at all) exit with 2.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("bad FEN"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Nodes searched"), std::string::npos);
  run = chesstool("perft 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' -3");
  EXPECT_EQ(run.status, 2);
  run = chesstool("perft 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' 99");
  EXPECT_EQ(run.status, 2);
  run = chesstool("perft");
  EXPECT_EQ(run.status, 2);
}
