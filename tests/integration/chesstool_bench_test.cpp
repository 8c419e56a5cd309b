// chesstool bench: the node count of a reduced run is the same every time.
#include <gtest/gtest.h>

#include <regex>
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

TEST(ChesstoolBench, BadDepthIsRefused) {
  const auto r = test_support::run_program("chesstool", {"bench", "--depth", "x"});
  EXPECT_EQ(r.exit_code, 2);
}

}  // namespace
