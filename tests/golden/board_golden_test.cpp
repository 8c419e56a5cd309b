// Golden images of the board screen: view modes 1-4, four orientations, picture and plain
// boards, a few positions, square marks and the second piece set. Each case is compared by
// the hash of the framebuffer and the DAC; a mismatch writes the picture as PNG.
//
// The expected hashes are in board_hashes.txt beside this file. After an intended change of
// the pictures, run with CHESS_GOLDEN_UPDATE=1: the test writes a new table to the temporary
// directory it names, to be looked at and copied over.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/golden_hashes.h"
#include "support/ui_harness.h"
#include "ui/board_position.h"
#include "ui/board_view.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/screen.h"

namespace fs = std::filesystem;

namespace {

struct GoldenCase {
  std::string name;
  const char* board;  // FEN board field
  int mode, orientation;
  bool plain;
  const char* set = "marb.2ds";
  bool marks = false;
};

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
constexpr const char* kMiddle = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R";
constexpr const char* kEnding = "8/1Q3k2/6Q1/8/3K4/8/5q2/Q7";

std::vector<GoldenCase> Cases() {
  std::vector<GoldenCase> cases;
  for (int mode = 1; mode <= 4; ++mode)
    for (int orientation = 0; orientation < 4; ++orientation)
      for (bool plain : {false, true}) {
        char name[64];
        std::snprintf(name, sizeof name, "mode%d_orient%d_%s", mode, orientation, plain ? "plain" : "picture");
        cases.push_back({name, kMiddle, mode, orientation, plain});
      }
  cases.push_back({"start_mode1", kStart, 1, 2, false});
  cases.push_back({"ending_mode1", kEnding, 1, 2, false});
  cases.push_back({"ending_mode4_black", kEnding, 4, 3, false});
  GoldenCase marked{"marks_mode1", kMiddle, 1, 2, false};
  marked.marks = true;
  cases.push_back(marked);
  GoldenCase wood{"wood_mode1", kMiddle, 1, 2, false, "wood.2ds"};
  cases.push_back(wood);
  GoldenCase wood2{"wood_mode2_black", kStart, 2, 3, false, "wood.2ds"};
  cases.push_back(wood2);
  return cases;
}

class BoardGolden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartBoardScreen();
  }
  static void TearDownTestSuite() {
    FreeAllImages();
    FreeMonoImages();
    SetBoardPieceSource(nullptr);
    view_mode = 1, board_orientation = 2, plain_board = 0;
    std::snprintf(piece_set_2d_name, kPieceSetNameSize, "PIECES\\marb.2ds");
  }

  static void Show(const GoldenCase& c) {
    if (std::strcmp(piece_set_2d_name + 7, c.set) != 0) {
      std::snprintf(piece_set_2d_name, kPieceSetNameSize, "PIECES\\%s", c.set);
      LoadPieceSets();
    }
    PieceIndex squares[64];
    FenPlacementSquares(c.board, squares);
    SetBoardPosition(squares);
    view_mode = int16_t(c.mode);
    board_orientation = uint8_t(c.orientation);
    plain_board = c.plain ? 1 : 0;
    ClearSquareMarks(0);
    ApplyViewMode(1);
    if (c.marks) {
      MarkSquare(cell_offset(4, 1), 1);  // e2
      MarkSquare(cell_offset(4, 3), 1);  // e4
      MarkSquare(cell_offset(6, 0), 2);  // g1
      RepaintMarkedSquares();
    }
    SetPaletteLevel(current_palette, 64);
  }
};

TEST_F(BoardGolden, BoardScreens) {
  GoldenHashes golden("board_hashes.txt",
                      "# Framebuffer and DAC hashes of the board screens (tests/golden/board_golden_test.cpp).",
                      "chess-golden-");
  for (const GoldenCase& c : Cases()) {
    Show(c);
    golden.Check(c.name, ScreenHash());
  }
  golden.Finish();
}

}  // namespace
