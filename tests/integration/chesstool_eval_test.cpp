// chesstool eval FEN in the three configurations: the "score N" line first, the flags and the 13
// trace terms after it; a mirrored position prints the same score.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// "PREFIX N" with N a signed decimal number.
bool is_number_line(const std::string& line, const std::string& prefix) {
  if (line.rfind(prefix, 0) != 0) return false;
  std::string n = line.substr(prefix.size());
  if (!n.empty() && n[0] == '-') n.erase(0, 1);
  return !n.empty() && n.find_first_not_of("0123456789") == std::string::npos;
}

const char* const kTools[] = {"chesstool", "chesstool-black", "chesstool-cd"};

TEST(ChesstoolEval, ScoreLineThenFlagsAndTerms) {
  for (const char* tool : kTools) {
    const auto r = test_support::run_program(
        tool, {"eval", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"});
    ASSERT_EQ(r.exit_code, 0) << tool << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 18u) << r.out;
    EXPECT_TRUE(is_number_line(lines[0], "score ")) << lines[0];
    EXPECT_EQ(lines[1].rfind("flags 0x", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].size(), 16u) << lines[1];
    EXPECT_EQ(lines[4].rfind("psq ", 0), 0u);
    EXPECT_EQ(lines[16].substr(lines[16].find(' ')), lines[0].substr(lines[0].find(' ')))
        << "the last trace term is the score";
    // The unit, and the score in pawns for the side to move.
    EXPECT_EQ(lines[17].rfind(std::string("unit: ") + (std::string(tool) == "chesstool-black"
                                                           ? "896"
                                                           : "768") +
                                  " to a pawn; score ",
                              0),
              0u)
        << lines[17];
  }
}

TEST(ChesstoolEval, MirroredPositionPrintsTheSameScore) {
  for (const char* tool : kTools) {
    const auto a = test_support::run_program(
        tool, {"eval", "r2qkb1r/ppp2ppp/2n2n2/3p4/3P2b1/2N1PN2/PP3PPP/R1BQKB1R w KQkq - 0 6"});
    const auto b = test_support::run_program(
        tool, {"eval", "r1bqkb1r/pp3ppp/2n1pn2/3p2B1/3P4/2N2N2/PPP2PPP/R2QKB1R b KQkq - 0 6"});
    ASSERT_EQ(a.exit_code, 0);
    ASSERT_EQ(b.exit_code, 0);
    EXPECT_EQ(lines_of(a.out)[0], lines_of(b.out)[0]) << tool;
  }
}

TEST(ChesstoolEval, RookAgainstKnightIsHeldClose) {
  // White's rook against a knight: the lead of a piece shrinks to about a quarter.
  const auto r = test_support::run_program("chesstool", {"eval", "4k3/8/8/3n4/8/8/8/R3K3 b - - 0 1"});
  ASSERT_EQ(r.exit_code, 0);
  const int score = std::stoi(lines_of(r.out)[0].substr(6));
  EXPECT_LT(score, 0);
  EXPECT_GT(score, -800);
}

TEST(ChesstoolEval, BadInput) {
  const auto bad = test_support::run_program("chesstool", {"eval", "not a fen"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.err.find("bad FEN"), std::string::npos);
  // The side not to move in check: the position cannot follow a legal move.
  const auto illegal = test_support::run_program("chesstool", {"eval", "4k3/8/8/8/8/8/8/4K2R w - - 0 1"});
  EXPECT_EQ(illegal.exit_code, 0) << "e8 is not attacked";
  const auto check = test_support::run_program("chesstool", {"eval", "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.err.find("in check"), std::string::npos);
  const auto none = test_support::run_program("chesstool", {"eval"});
  EXPECT_EQ(none.exit_code, 2);
}

}  // namespace
