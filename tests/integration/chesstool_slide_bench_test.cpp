// chesstool slide-bench: the frames of one piece's slide (a knight's two legs), whatever the
// numbering of the pieces around it.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/ui_harness.h"

namespace {

TEST(ChesstoolSlideBench, FramesOfTheMovedPieceAlone) {
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  struct Case {
    const char* move;
    const char* frames;  // the slide's frames at the unmeasured speed (at most 24 a leg)
  } cases[] = {
      // The pawns after e2 would take other numbers if the position were numbered afresh.
      {"e2e4", "slide e2e4: 24 frames in "},
      {"a2a3", "slide a2a3: 24 frames in "},
      {"g1f3", "slide g1f3: 48 frames in "},
      {"d1d5", "slide d1d5: 24 frames in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    const auto r = test_support::run_program(
        "chesstool", {"slide-bench", start, "--view-mode", "1", "--move", c.move, "--count", "2"},
        {{"CHESS_HOME", BuiltHome().string()}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind(c.frames, 0), 0u) << r.out;
  }
}

}  // namespace
