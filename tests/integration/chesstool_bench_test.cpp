// chesstool bench: the node count of a reduced run is the same every time.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/run_program.h"

namespace {

TEST(ChesstoolBench, ReducedBenchRepeatsItsNodeCount) {
  std::string nodes[2];
  for (std::string& n : nodes) {
    const auto r = test_support::run_program("chesstool", {"bench", "--depth", "3"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::smatch m;
    const std::string last = test_support::last_line(r.out);
    ASSERT_TRUE(std::regex_match(last, m, std::regex(R"(bench: nodes (\d+) nps (\d+))"))) << last;
    n = m[1];
    EXPECT_NE(n, "0");
  }
  EXPECT_EQ(nodes[0], nodes[1]);
}

// The node count of the full bench is the search's fingerprint: tests/data/bench_nodes.txt
// holds it for each configuration ("chesstool N" lines). A change of the search changes it on
// purpose only, and the file is updated with the change.
TEST(ChesstoolBench, NodeCountsAreTheRecordedFingerprints) {
  std::ifstream file(std::string(CHESS_SOURCE_DIR) + "/tests/data/bench_nodes.txt");
  ASSERT_TRUE(file) << "tests/data/bench_nodes.txt";
  std::string line;
  int checked = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string tool, nodes;
    ASSERT_TRUE(words >> tool >> nodes) << line;
    const auto r = test_support::run_program(tool, {"bench"}, {}, 300);
    ASSERT_EQ(r.exit_code, 0) << tool << ": " << r.err;
    std::smatch m;
    const std::string last = test_support::last_line(r.out);
    ASSERT_TRUE(std::regex_match(last, m, std::regex(R"(bench: nodes (\d+) nps (\d+))"))) << last;
    EXPECT_EQ(m[1].str(), nodes) << tool;
    ++checked;
  }
  EXPECT_EQ(checked, 3) << "chesstool, chesstool-black and chesstool-cd";
}

// Move generation is the same in the three programs: known perft counts (start position, the
// "Kiwipete" middlegame, an en-passant and promotion ending).
TEST(ChesstoolBench, PerftCountsInEveryProgram) {
  struct Case {
    const char* fen;
    const char* depth;
    const char* nodes;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "4", "197281"},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "3", "97862"},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "4", "43238"},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", "3", "9483"},
  };
  for (const char* tool : {"chesstool", "chesstool-black", "chesstool-cd"}) {
    for (const Case& c : cases) {
      const auto r = test_support::run_program(tool, {"perft", c.fen, c.depth});
      ASSERT_EQ(r.exit_code, 0) << tool << ": " << r.err;
      EXPECT_EQ(test_support::last_line(r.out), std::string("Nodes searched: ") + c.nodes)
          << tool << " " << c.fen;
    }
  }
}

// A search of 20 positions for a fixed number of nodes each (the virtual clock stops it) is a
// pure function of the program's search: tests/data/fixed_node_search.txt holds each program's
// best moves and node total ("chesstool-cd TOTAL MOVE..." lines).
TEST(ChesstoolBench, FixedNodeSearchOfTwentyPositions) {
  std::ifstream file(std::string(CHESS_SOURCE_DIR) + "/tests/data/fixed_node_search.txt");
  ASSERT_TRUE(file) << "tests/data/fixed_node_search.txt";
  std::string line;
  int checked = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string tool, total, move, expected_moves;
    ASSERT_TRUE(words >> tool >> total) << line;
    while (words >> move) expected_moves += move + " ";
    const auto r = test_support::run_program(tool, {"bench", "--nodes", "20000"}, {}, 300);
    ASSERT_EQ(r.exit_code, 0) << tool << ": " << r.err;
    std::istringstream out(r.out);
    std::string moves, out_line;
    int positions = 0;
    unsigned long long sum = 0;
    const std::regex position_line(R"(position (\d+) bestmove (\S+) nodes (\d+))");
    while (std::getline(out, out_line)) {
      std::smatch m;
      if (!std::regex_match(out_line, m, position_line)) continue;
      ++positions;
      moves += m[2].str() + " ";
      sum += std::stoull(m[3].str());
      EXPECT_LT(std::stoull(m[3].str()), 20000u * 11 / 10) << tool << ": " << out_line;
    }
    EXPECT_EQ(positions, 20) << tool;
    EXPECT_EQ(std::to_string(sum), total) << tool;
    EXPECT_EQ(moves, expected_moves) << tool;
    ++checked;
  }
  EXPECT_EQ(checked, 3) << "chesstool, chesstool-black and chesstool-cd";
}

TEST(ChesstoolBench, BadDepthIsRefused) {
  const auto r = test_support::run_program("chesstool", {"bench", "--depth", "x"});
  EXPECT_EQ(r.exit_code, 2);
}

}  // namespace
