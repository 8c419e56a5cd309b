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

TEST(ChesstoolBench, BadDepthIsRefused) {
  const auto r = test_support::run_program("chesstool", {"bench", "--depth", "x"});
  EXPECT_EQ(r.exit_code, 2);
}

}  // namespace
