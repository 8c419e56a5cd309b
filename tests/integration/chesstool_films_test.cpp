// chesstool films: the release's generated CD tree plays its title and closing sequences
// headless, with the sound when BLASTER names a card and silently without it.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

namespace {

using test_support::last_line;
using test_support::run_program;

const std::string kCdTree = std::string(CHESS_HOME_DIR) + "/../home-cd";

TEST(ChesstoolFilms, SequencesWithAndWithoutSound) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> blaster;
    std::string summary;
  };
  const Case cases[] = {
      {{"films", kCdTree}, "A220 I5 D1 T4", "films: 108 frames, 6639 ms, sound on, 143477 samples played"},
      {{"films", kCdTree, "--closing"}, "A220 I5 D1 T4",
       "films: 97 frames, 5639 ms, sound on, 121738 samples played"},
      // Silent: 18.2 ticks a second and no cut at the sound positions.
      {{"films", kCdTree}, std::nullopt, "films: 114 frames, 6261 ms, sound off, 0 samples played"},
  };
  for (const Case& c : cases) {
    auto r = run_program("chesstool-cd", c.args, {{"BLASTER", c.blaster}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(last_line(r.out), c.summary);
    EXPECT_NE(r.out.find("frame 1 hash "), std::string::npos);
  }
  auto missing = run_program("chesstool-cd", {"films", kCdTree + "/nothing"});
  EXPECT_EQ(missing.exit_code, 1);
}

}  // namespace
