#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The output of chesstool with `args`; `streams` "2>&1" takes stderr too, "2>/dev/null" stdout
// alone, "2>&1 >/dev/null" stderr alone.
std::string run(const std::string& args, int* status, const char* streams = "2>&1") {
  const std::string command = std::string(CHESS_BIN_DIR) + "/chesstool " + args + " " + streams;
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  *status = pipe ? pclose(pipe) : -1;
  return out;
}

}  // namespace

TEST(ChesstoolMate, ExactOutput) {
  int status = 0;
  // Promotion letters tell the four choices apart; mates first, then generation order.
  EXPECT_EQ(run("mate 'k7/7P/1K6/8/8/8/8/8 w - - 0 1' 1", &status, "2>/dev/null"),
            "h7h8q 1\n"
            "h7h8r 1\n"
            "b6a5 none\n"
            "b6a6 none\n"
            "b6b5 none\n"
            "b6c5 none\n"
            "b6c6 none\n"
            "b6c7 none\n"
            "h7h8b none\n"
            "h7h8n none\n");
  EXPECT_EQ(status, 0);
  // Mate in two (three half-moves; four search the same depth).
  const std::string two = run("mate '7k/pp4np/2p3p1/3pN1q1/3P4/Q7/1r3rPP/2R2RK1 w - - 0 1' 4",
                              &status, "2>/dev/null");
  EXPECT_EQ(two.substr(0, two.find('\n')), "a3f8 2");
}

TEST(ChesstoolMate, TellsTheSearchTimeOnStderr) {
  // Both searches: one line "time: N ms" with N in milliseconds to three places.
  for (const char* option : {"", " --plain"}) {
    int status = 0;
    const std::string err = run(std::string("mate '6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1' 3") + option,
                                &status, "2>&1 >/dev/null");
    EXPECT_EQ(status, 0) << option;
    const size_t dot = err.find('.');
    EXPECT_EQ(err.rfind("time: ", 0), 0u) << err;
    ASSERT_NE(dot, std::string::npos) << err;
    EXPECT_EQ(err.substr(dot + 4), " ms\n") << err;
    EXPECT_EQ(err.find_first_not_of("0123456789", 6), dot) << err;
  }
}

TEST(ChesstoolMate, BadArgumentsAreRefused) {
  int status = 0;
  for (const char* args : {"mate 'k7/7P/1K6/8/8/8/8/8 w - - 0 1' 0",
                           "mate 'k7/7P/1K6/8/8/8/8/8 w - - 0 1' 51",
                           "mate 'k7/7P/1K6/8/8/8/8/8 w - - 0 1' x",
                           "mate '8/8/8 w' 3",
                           "mate 'k7/8/8/8/8/8/8/8 w' 3",
                           "mate 'k7/7P/1K6/8/8/8/8/8 w - - 0 1'"}) {
    const std::string out = run(args, &status);
    EXPECT_NE(status, 0) << args;
    EXPECT_NE(out.find("mate"), std::string::npos) << args;
  }
}

TEST(ChesstoolDbPerft, Counts) {
  int status = 0;
  EXPECT_EQ(run("dbperft 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -' 3",
                &status),
            "97862\n");
  EXPECT_EQ(status, 0);
}
