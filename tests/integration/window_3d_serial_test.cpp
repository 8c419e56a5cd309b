// The 3D board in the real window: a fresh installation starts in the 3D view (the default
// profile's view 0 with the 3D sets loaded); under a virtual X server the real pointer drags a
// pawn from e2 to e4 on the perspective board, and the screenshot shows it there as
// `chesstool render` draws the position in view mode 0. Skipped when Xvfb, xdotool or
// ImageMagick is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board_3d_screen.h"
#include "support/ui_harness.h"
#include "support/window_session.h"
#include "ui/board_3d.h"
#include "ui/board_3d_input.h"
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

// Where the pointer grips the pawn on e2 (a pixel of it that shows: the king in front hides the
// middle of its square) and where it puts the pawn's foot on e4, as the program computes them
// with the built sets; the first row of White's half of the board.
struct DragPoints {
  Point grip, drop;
  int white_half;
};

DragPoints PawnDrag() {
  test_support::StartThreeDScreen(BuiltHome());
  test_support::ShowThreeD("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 3, 2);
  DragPoints d{{-1, -1}, {-1, -1}, 0};
  DisplayPiece* pawn = FindDisplayPiece(cell_offset(4, 1), display_pieces);
  const Rect box = SpriteRect(pawn->image, pawn->x, pawn->y);
  int dx, dy;
  for (int y = box.y1 + 3; y <= box.y2 && d.grip.x < 0; ++y)
    if (PieceAtPoint3D(pawn->x, y, &dx, &dy) == pawn && PieceAtPoint3D(pawn->x, y - 3, &dx, &dy) == pawn)
      d.grip = {pawn->x, y};
  QuadPoint q[4];
  SquareQuad(SquareToIndex(cell_offset(4, 3)), q);
  const int cx = (q[0].x + q[1].x + q[2].x + q[3].x) / 4, cy = (q[0].y + q[1].y + q[2].y + q[3].y) / 4;
  d.drop = {cx - (pawn->x - d.grip.x), cy - (pawn->y - d.grip.y)};
  d.white_half = square_grid[0][4].y;
  test_support::StopThreeDScreen();
  return d;
}

class Window3D : public WindowSession {
 protected:
  Window3D() { three_d_ = true; }
};

TEST_F(Window3D, APawnDraggedOnTheThreeDBoard) {
  const Screen start = Render("expect-start-3d", kStartFen, 0);
  const Screen after_e4 = Render("expect-e4-3d", kAfterE4, 0);
  ASSERT_TRUE(start.ok() && after_e4.ok());
  const DragPoints drag = PawnDrag();
  ASSERT_GE(drag.grip.x, 0) << "the pawn on e2 shows";
  // White's half of the board: the rows from the middle row line down.
  const int half = drag.white_half;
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
  DragFromTo(drag.grip.x, drag.grip.y, drag.drop.x, drag.drop.y);
  MoveTo(kRestX, kRestY);
  Screen moved = WaitFor("e4-3d", [&](const Screen& s) {
    return Differences(s, after_e4, 0, half, kWidth - 1, kHeight - 1) < 20;
  }, 20);
  EXPECT_LT(Differences(moved, after_e4, 0, half, kWidth - 1, kHeight - 1), 20) << "the pawn stands on e4";
  EXPECT_GT(Differences(moved, start, 0, half, kWidth - 1, kHeight - 1), 100);
}

}  // namespace
