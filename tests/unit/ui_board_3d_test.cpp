// The 3D board: every square's quadrilateral maps back to its square in every orientation and
// sprite style, a click on any visible pixel of a piece finds that piece (and a click on a
// transparent pixel the piece behind), the draw list's depth order, the nearest square outside
// the grid, the depth scale, the mirrored table, prescaled and scaled sprites, marks and the
// flat-symbol view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/platform.h"
#include "support/board_3d_screen.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "ui/board_3d.h"
#include "ui/board_3d_input.h"
#include "ui/board_paint.h"
#include "ui/board_view.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/menu_bar.h"
#include "ui/ui_services.h"
#include "ui/piece_set.h"
#include "ui/screen.h"

namespace {

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
constexpr const char* kMiddle = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R";
// Rows of the menu bar, drawn over the picture.
constexpr int kMenuRows = 18;

class Board3DTest : public test_support::ThreeDScreenSuite {
 protected:
  void TearDown() override { ClearSquareMarks(0); }

  // Which piece owns each screen pixel when the sprites are painted back to front.
  static std::map<std::pair<int, int>, DisplayPiece*> Owners() {
    std::map<std::pair<int, int>, DisplayPiece*> owner;
    for (DisplayPiece* p = draw_list; p; p = p->next) {
      if (!p->image) continue;
      Rect box = SpriteRect(p->image, p->x, p->y);
      for (int y = box.y1; y <= box.y2; ++y)
        for (int x = box.x1; x <= box.x2; ++x)
          if (GetImagePixel(p->image, x - box.x1, y - box.y1)) owner[{x, y}] = p;
    }
    return owner;
  }
};

TEST_F(Board3DTest, EveryQuadCentreAndFootPointMapBackToItsSquare) {
  for (int style = 0; style <= 4; ++style)
    for (int orientation = 0; orientation < 4; ++orientation) {
      test_support::ShowThreeD(kStart, style, orientation);
      for (int index = 0; index < 64; ++index) {
        const SquareOffset square = cell_offset(index & 7, 7 - (index >> 3));
        QuadPoint q[4];
        SquareQuad(index, q);
        const int cx = (q[0].x + q[1].x + q[2].x + q[3].x) / 4, cy = (q[0].y + q[1].y + q[2].y + q[3].y) / 4;
        EXPECT_EQ(PointToSquare(cx, cy), square) << "style " << style << " orientation " << orientation << " index " << index;
        EXPECT_EQ(NearestSquare3D(cx, cy), square) << "style " << style << " orientation " << orientation;
        int fx, fy;
        SquareFootPoint(square, &fx, &fy);
        EXPECT_EQ(PointToSquare(fx, fy), square) << "foot point, index " << index;
        Rect r;
        SquareRect(index, &r);
        EXPECT_TRUE(PointInRect(cx, cy, r)) << index;
      }
    }
}

TEST_F(Board3DTest, OrientationsPlaceTheCornersAsIn2D) {
  struct Case {
    int orientation;
    SquareOffset near_left;  // the square in the near left corner
  } cases[] = {{2, cell_offset(0, 0)}, {3, cell_offset(7, 7)}, {0, cell_offset(7, 0)}, {1, cell_offset(0, 7)}};
  for (const Case& c : cases) {
    test_support::ShowThreeD(kStart, 3, c.orientation);
    const QuadPoint& corner = square_grid[0][8];
    EXPECT_EQ(PointToSquare(corner.x + 6, corner.y - 3), c.near_left) << c.orientation;
  }
}

TEST_F(Board3DTest, AClickOnAnyVisiblePixelFindsThatPiece) {
  for (int style = 0; style <= 4; ++style)
    for (int orientation = 0; orientation < 4; ++orientation)
      for (const char* board : {kStart, kMiddle}) {
        test_support::ShowThreeD(board, style, orientation);
        const auto owners = Owners();
        ASSERT_GT(owners.size(), 1000u);
        const uint8_t* fb = platform::framebuffer();
        int wrong = 0, shown_wrong = 0;
        for (const auto& [point, piece] : owners) {
          int dx = 0, dy = 0;
          DisplayPiece* hit = PieceAtPoint3D(point.first, point.second, &dx, &dy);
          if (hit != piece) ++wrong;
          if (hit == piece && (dx != piece->x - point.first || dy != piece->y - point.second)) ++wrong;
          // The screen shows the owner's pixel there: painting and hit test agree on the order.
          if (point.second >= kMenuRows && point.first >= 0 && point.first < kScreenColumns) {
            Rect box = SpriteRect(piece->image, piece->x, piece->y);
            int want = GetImagePixel(piece->image, point.first - box.x1, point.second - box.y1);
            if (fb[point.second * platform::pitch() + point.first] != want) ++shown_wrong;
          }
        }
        EXPECT_EQ(wrong, 0) << "style " << style << " orientation " << orientation << " " << board;
        EXPECT_EQ(shown_wrong, 0) << "style " << style << " orientation " << orientation << " " << board;
        // Every piece shows some of its pixels.
        int live = 0;
        for (DisplayPiece* p = draw_list; p; p = p->next) ++live;
        std::vector<DisplayPiece*> seen;
        for (const auto& entry : owners) seen.push_back(entry.second);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), live);
      }
}

TEST_F(Board3DTest, TransparentPixelsAndEmptySquaresHitNothingOrThePieceBehind) {
  test_support::ShowThreeD(kStart, 2, 2);
  const auto owners = Owners();
  int dx, dy;
  // Inside a sprite's box but on its transparent corner: the owner (if any) there is hit.
  for (DisplayPiece* p = draw_list; p; p = p->next) {
    Rect box = SpriteRect(p->image, p->x, p->y);
    auto it = owners.find({box.x1, box.y1});
    DisplayPiece* want = it == owners.end() ? nullptr : it->second;
    ASSERT_EQ(GetImagePixel(p->image, 0, 0), 0);
    EXPECT_EQ(PieceAtPoint3D(box.x1, box.y1, &dx, &dy), want);
  }
  // The middle of the empty ranks.
  QuadPoint q[4];
  SquareQuad(4 + 8 * 4, q);  // e4
  EXPECT_EQ(PieceAtPoint3D((q[0].x + q[2].x) / 2, (q[0].y + q[2].y) / 2, &dx, &dy), nullptr);
}

TEST_F(Board3DTest, DrawListRunsFromFarToNearInAStableOrder) {
  for (int orientation = 0; orientation < 4; ++orientation) {
    test_support::ShowThreeD(kMiddle, 2, orientation);
    int count = 0;
    for (DisplayPiece* p = draw_list; p && p->next; p = p->next) {
      ++count;
      ASSERT_LE(p->y, p->next->y);
      if (p->y == p->next->y) {
        EXPECT_LT(p, p->next) << "equal rows keep table order";
      }
    }
    EXPECT_EQ(count + 1, 32 - __builtin_popcount(absent_pieces));
  }
}

TEST_F(Board3DTest, NearestSquareClampsPointsOutsideTheGrid) {
  test_support::ShowThreeD(kStart, 3, 2);
  const QuadPoint far_left = square_grid[0][0], near_right = square_grid[8][8];
  struct Case {
    int x, y;
    SquareOffset want;
  } cases[] = {
      {0, 0, cell_offset(0, 7)},                                    // above and left: a8
      {639, 0, cell_offset(7, 7)},                                  // above and right: h8
      {0, 479, cell_offset(0, 0)},                                  // below and left: a1
      {639, 479, cell_offset(7, 0)},                                // below and right: h1
      {far_left.x - 1, far_left.y + 1, cell_offset(0, 7)},          // just left of a8
      {near_right.x - 2, near_right.y - 1, cell_offset(7, 0)},      // inside h1's corner
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestSquare3D(c.x, c.y), c.want) << c.x << "," << c.y;
  }
  EXPECT_EQ(PointToSquare(0, 0), 0);
  EXPECT_EQ(PointToSquare(639, 479), 0);
}

TEST_F(Board3DTest, DepthScaleFollowsTheTable) {
  test_support::ShowThreeD(kStart, 2, 2);
  const int16_t* t = perspective_table;
  const int64_t far_width = t[kFarX + 8] - t[kFarX], near_width = t[kNearX + 8] - t[kNearX];
  EXPECT_EQ(far_scale, far_width * 1000000 / near_width);
  EXPECT_EQ(scale_per_row, (1000000 - far_scale) / t[kRowY + 8]);
  EXPECT_EQ(DepthScale256(board_rect.y1 + t[kRowY + 8]), 255);
  // Scaled sprites shrink with distance: a far pawn is smaller than a near one.
  DisplayPiece* near_pawn = FindDisplayPiece(cell_offset(0, 1), display_pieces);
  DisplayPiece* far_pawn = FindDisplayPiece(cell_offset(0, 6), display_pieces);
  ASSERT_TRUE(near_pawn && far_pawn);
  EXPECT_TRUE(near_pawn->own_image && far_pawn->own_image);
  EXPECT_GT(near_pawn->image->height, far_pawn->image->height);
}

TEST_F(Board3DTest, TurningTheBoardMirrorsTheTableOnceAndBack) {
  test_support::ShowThreeD(kStart, 3, 2);
  int16_t as_stored[kPerspectiveNumbers];
  std::memcpy(as_stored, perspective_table, sizeof as_stored);
  const int width = board_picture_3d->width;
  for (int orientation : {0, 1, 3, 2}) {
    test_support::ShowThreeD(kStart, 3, orientation);
    const bool mirrored = (orientation & 2) == 0;
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(perspective_table[kFarX + i], mirrored ? width - as_stored[kFarX + 8 - i] : as_stored[kFarX + i]);
      EXPECT_EQ(perspective_table[kNearX + i], mirrored ? width - as_stored[kNearX + 8 - i] : as_stored[kNearX + i]);
      EXPECT_EQ(perspective_table[kRowY + i], as_stored[kRowY + i]);
    }
  }
}

TEST_F(Board3DTest, PrescaledSpritesMirrorTheRightHalf) {
  test_support::ShowThreeD(kStart, 1, 2);
  ASSERT_EQ(layout_style_3d, 1);
  // b1 (column 1) uses its image; g1 (column 6) the mirror of column 1's at the same depth.
  DisplayPiece* b1 = FindDisplayPiece(cell_offset(1, 0), display_pieces);
  DisplayPiece* g1 = FindDisplayPiece(cell_offset(6, 0), display_pieces);
  ASSERT_TRUE(b1 && g1);
  const Image* table_image = image_table[kSlotPieces3D + 1 * 32 + 1 * 8 + 0];  // White knight
  EXPECT_EQ(b1->image, table_image);
  EXPECT_FALSE(b1->own_image);
  ASSERT_TRUE(g1->own_image);
  ASSERT_EQ(g1->image->width, table_image->width);
  for (int y = 0; y < table_image->height; ++y)
    for (int x = 0; x < table_image->width; ++x)
      ASSERT_EQ(GetImagePixel(g1->image, x, y), GetImagePixel(table_image, table_image->width - 1 - x, y));
  // Dragged across the middle, the piece takes the plain image of the mirrored column again.
  BeginSpriteDrag(int(g1 - display_pieces));
  int x, y;
  SquareFootPoint(cell_offset(1, 0), &x, &y);
  MoveDraggedSprite(x, y);
  EXPECT_EQ(g1->image, table_image);
  DropDraggedSprite(x, y);
  EXPECT_EQ(dragged_piece, nullptr);
}

TEST_F(Board3DTest, DraggedScaledSpriteTakesTheScaleOfTheSquareUnderIt) {
  test_support::ShowThreeD(kStart, 2, 2);
  DisplayPiece* queen = FindDisplayPiece(cell_offset(3, 0), display_pieces);
  ASSERT_NE(queen, nullptr);
  const int near_height = queen->image->height;
  BeginSpriteDrag(int(queen - display_pieces));
  int x, y;
  SquareFootPoint(cell_offset(3, 5), &x, &y);  // d6
  MoveDraggedSprite(x, y);
  EXPECT_LT(queen->image->height, near_height);
  EXPECT_EQ(draw_list ? FrontSprite()->y >= queen->y : false, true);
  // Off the grid the nearest square is used.
  MoveDraggedSprite(x, 5);
  EXPECT_NE(queen->image, nullptr);
  int hx, hy;
  SquareFootPoint(cell_offset(3, 0), &hx, &hy);
  DropDraggedSprite(hx, hy);
  EXPECT_EQ(queen->image->height, near_height);
}

TEST_F(Board3DTest, MarksFillTheSquaresQuadrilateral) {
  test_support::ShowThreeD(kStart, 3, 2);
  const int e4 = MarkSquare(cell_offset(4, 3), 1);
  const int d5 = MarkSquare(cell_offset(3, 4), 2);
  RepaintMarkedSquares();
  const uint8_t* fb = platform::framebuffer();
  for (int index : {e4, d5}) {
    QuadPoint q[4];
    SquareQuad(index, q);
    const int cx = (q[0].x + q[2].x) / 2, cy = (q[0].y + q[2].y) / 2;
    EXPECT_EQ(fb[cy * platform::pitch() + cx], index == e4 ? 1 : ui_face_colour);
  }
  ClearSquareMarks(1);
  QuadPoint q[4];
  SquareQuad(e4, q);
  EXPECT_NE(fb[((q[0].y + q[2].y) / 2) * platform::pitch() + (q[0].x + q[2].x) / 2], 1);
}

TEST_F(Board3DTest, FlatSymbolViewShowsTilesOfTheSidesColoursAndPutsThePiecesBack) {
  test_support::ShowThreeD(kMiddle, 2, 2);
  const uint64_t before = ScreenHash();
  DrawPieceSymbols3D();
  EXPECT_EQ(pieces_hidden, 1);
  const uint8_t* fb = platform::framebuffer();
  std::vector<Rect> tiles;
  std::vector<int> colours;
  for (DisplayPiece* p = draw_list; p; p = p->next) {
    const Image* symbol = mono_images[kMonoPieces + 24 + p->kind];
    ASSERT_NE(symbol, nullptr);
    tiles.push_back(SpriteRect(symbol, p->x, p->y));
    colours.push_back(p->kind < 6 ? ui_light_colour : ui_dark_colour);
  }
  // A tile's top corners show its side's colour where no later tile covers them.
  int checked = 0;
  for (size_t i = 0; i < tiles.size(); ++i)
    for (int x : {tiles[i].x1, tiles[i].x2}) {
      const int y = tiles[i].y1;
      bool covered = false;
      for (size_t j = i + 1; j < tiles.size(); ++j) covered = covered || PointInRect(x, y, tiles[j]);
      if (covered || y < kMenuRows) continue;
      EXPECT_EQ(fb[y * platform::pitch() + x], colours[i]) << "tile " << i;
      ++checked;
    }
  EXPECT_GT(checked, 20);
  RestorePieces3D();
  EXPECT_EQ(pieces_hidden, 0);
  EXPECT_EQ(ScreenHash(), before);
}

TEST_F(Board3DTest, FlatSymbolViewLeavesTheScreenAsItWas) {
  test_support::ShowThreeD(kMiddle, 2, 2);
  const uint64_t before = ScreenHash();
  ShowPieceSymbols3D();  // no button held: shows the symbols and puts the pieces back
  EXPECT_EQ(pieces_hidden, 0);
  EXPECT_EQ(ScreenHash(), before);
}

// The 3D picture fills the screen: repaints, whole or partial, leave the menu bar on its rows.
TEST_F(Board3DTest, RepaintsKeepTheMenuBar) {
  test_support::ShowThreeD(kStart, 3, 2);
  if (!main_menu_bar()) LoadMenus("DATAFILE\\eng.mnu", "DATAFILE\\engdb.mnu");
  const UiServices saved = ui_services();
  InstallMenuBarServices();
  ActivateMenuBar();
  DrawMenuBar();
  const uint8_t* fb = platform::framebuffer();
  auto bar_shown = [&] { return fb[8 * platform::pitch() + 600] == menu_colour && fb[17 * platform::pitch() + 600] == ui_dark_colour; };
  ASSERT_TRUE(bar_shown());
  RepaintScreen(0);
  EXPECT_TRUE(bar_shown()) << "a repaint without clearing";
  RepaintRect(Rect{0, 0, 639, 60});
  EXPECT_TRUE(bar_shown()) << "a partial repaint over the top rows";
  DisplayPiece* rook = FindDisplayPiece(cell_offset(0, 7), display_pieces);
  ASSERT_NE(rook, nullptr);
  BeginSpriteDrag(int(rook - display_pieces));
  MoveDraggedSprite(rook->x, rook->image->height + 1);  // the sprite's top on row 1
  EXPECT_TRUE(bar_shown()) << "a piece dragged to the top";
  int x, y;
  SquareFootPoint(cell_offset(0, 7), &x, &y);
  DropDraggedSprite(x, y);
  EXPECT_TRUE(bar_shown());
  ui_services() = saved;
}

}  // namespace
