// The 3D board in the real window: a fresh installation starts in the 3D view (the default
// profile's view 0 with the 3D sets loaded); under a virtual X server the real pointer drags a
// pawn from e2 to e4 on the perspective board, and the screenshot shows it there as
// `chesstool render` draws the position in view mode 0. Skipped when Xvfb, xdotool or
// ImageMagick is missing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ui_harness.h"
#include "support/window_session.h"
#include "ui/board_3d.h"
#include "ui/board_view.h"
#include "ui/layout.h"
#include "ui/piece_set.h"

namespace fs = std::filesystem;
using namespace window_test;

namespace {

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
// Pixels that may differ from a rendered screen (the pointer, the clock texts).
constexpr int kTolerance = 400;

struct Point {
  int x, y;
};

// The middle of a square's quadrilateral as the program computes it from the built 3D set.
Point SquareCentre(const char* square) {
  std::ifstream in(BuiltHome() / "PIECES" / "staunt.3ds", std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  PieceSetHeader header{};
  std::copy(bytes.begin(), bytes.begin() + kPieceSetHeaderSize, header.bytes);
  LoadPerspective(header);
  view_mode = 0;
  board_orientation = 2;
  BuildSquareGrid();
  QuadPoint q[4];
  SquareQuad(SquareToIndex(cell_offset(square[0] - 'a', square[1] - '1')), q);
  view_mode = 1;
  return {(q[0].x + q[1].x + q[2].x + q[3].x) / 4, (q[0].y + q[1].y + q[2].y + q[3].y) / 4};
}

class Window3D : public WindowSession {
 protected:
  Window3D() { three_d_ = true; }
};

TEST_F(Window3D, APawnDraggedOnTheThreeDBoard) {
  const Screen start = Render("expect-start-3d", kStartFen, 0);
  const Screen after_e4 = Render("expect-e4-3d", kAfterE4, 0);
  ASSERT_TRUE(start.ok() && after_e4.ok());
  // White's half of the board: the rows from the middle row line down.
  const int half = SquareCentre("e4").y - 20;
  ASSERT_GT(Differences(start, after_e4, 0, half, kWidth - 1, kHeight - 1), 100);

  MoveTo(kRestX, kRestY);
  Screen main = WaitFor("main-3d", [&](const Screen& s) {
    return Differences(s, start, 0, 24, kWidth - 1, kHeight - 1) < kTolerance &&
           Report().find("Startup sequence completed") != std::string::npos;
  }, 30);
  ASSERT_LT(Differences(main, start, 0, 24, kWidth - 1, kHeight - 1), kTolerance) << "the 3D view shows the start";

  // A new game (Alt+N), as a player starts one.
  Key("alt+n");
  WaitFor("new-game-3d", [&](const Screen& s) { return Differences(s, start, 0, 24, kWidth - 1, kHeight - 1) < kTolerance; }, 15);
  const Point e2 = SquareCentre("e2"), e4 = SquareCentre("e4");
  DragFromTo(e2.x, e2.y, e4.x, e4.y);
  MoveTo(kRestX, kRestY);
  Screen moved = WaitFor("e4-3d", [&](const Screen& s) {
    return Differences(s, after_e4, 0, half, kWidth - 1, kHeight - 1) < 20;
  }, 20);
  EXPECT_LT(Differences(moved, after_e4, 0, half, kWidth - 1, kHeight - 1), 20) << "the pawn stands on e4";
  EXPECT_GT(Differences(moved, start, 0, half, kWidth - 1, kHeight - 1), 100);
}

}  // namespace
