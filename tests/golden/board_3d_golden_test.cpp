// Golden images of the 3D board (view mode 0): each sprite layout style 0-4 in the four
// orientations with a middle-game position, the start position and square marks. Each case is
// compared by the hash of the framebuffer and the DAC; a mismatch writes the picture as PNG.
//
// The expected hashes are in board_3d_hashes.txt beside this file; after an intended change of
// the pictures, run with CHESS_GOLDEN_UPDATE=1 and copy the new table over.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/board_3d_screen.h"
#include "support/golden_hashes.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "ui/board_paint.h"
#include "ui/board_view.h"

namespace {

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
constexpr const char* kMiddle = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R";

class Board3DGolden : public test_support::ThreeDScreenSuite {};

TEST_F(Board3DGolden, StylesOrientationsAndMarks) {
  GoldenHashes golden("board_3d_hashes.txt",
                      "# Framebuffer and DAC hashes of the 3D board (tests/golden/board_3d_golden_test.cpp).",
                      "chess-golden-3d-");
  for (int style = 0; style <= 4; ++style)
    for (int orientation = 0; orientation < 4; ++orientation) {
      test_support::ShowThreeD(kMiddle, style, orientation);
      char name[48];
      std::snprintf(name, sizeof name, "style%d_orient%d", style, orientation);
      golden.Check(name, ScreenHash());
    }
  test_support::ShowThreeD(kStart, 3, 2);
  golden.Check("start_style3", ScreenHash());
  test_support::ShowThreeD(kMiddle, 1, 2);
  MarkSquare(cell_offset(4, 1), 1);  // e2
  MarkSquare(cell_offset(4, 3), 1);  // e4
  MarkSquare(cell_offset(6, 0), 2);  // g1
  RepaintMarkedSquares();
  golden.Check("marks_style1", ScreenHash());
  golden.Finish();
}

}  // namespace
