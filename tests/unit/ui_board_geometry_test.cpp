// Board geometry of the 2D modes: orientations, hit tests, the plain board's colours, the
// board rectangle at the screen edge, display-piece queries and square marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/squares.h"
#include "support/ui_harness.h"
#include "ui/board_paint.h"
#include "ui/board_position.h"
#include "ui/board_view.h"
#include "ui/bmp_export.h"
#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/screen.h"

namespace {

constexpr auto Sq = test_support::square_cell;

// Each test gets a headless 640x480 screen in view mode 1 with White at the bottom. The plain
// board uses colours 11, 12 and 13, so face, light and dark squares can be told apart by their
// pixels. TearDown restores the shared globals and frees the images the next test would otherwise
// see.
class BoardGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessScreen(BuiltHome());
    ASSERT_TRUE(gfx::set_mode(gfx::kMode640x480));
    // One byte per pixel and 640 per row, so a pixel of the screen lies at y * 640 + x.
    bytes_per_line = 640;
    InstallDrawingHooks();
    // With plain_board set, BuildBoardImage paints the squares from the three colours rather than
    // from a board picture.
    plain_board = 1;
    ui_light_colour = 11, ui_dark_colour = 12, ui_face_colour = 13;
    view_mode = 1;
    board_orientation = 2;
    current_layout = &screen_layouts[1];
    // Marks or a highlight left by an earlier test would otherwise show up in the pixels and
    // counts checked here.
    std::memset(square_marks, 0, 64);
    marks_present = 0;
    move_highlight_age = 0;
  }
  void TearDown() override {
    plain_board = 0;
    board_orientation = 2;
    FreeImage(&board_picture_2d);
    FreeImage(&board_image);
    FreeImage(&sprite_buffer);
    std::memset(square_marks, 0, 64);
    marks_present = 0;
    move_highlight_age = 0;
    SetBoardPieceSource(nullptr);
  }
  // View mode, orientation and the mode's layout are set together before the board image is built
  // from them.
  void Build(int mode, int orientation) {
    view_mode = int16_t(mode);
    board_orientation = uint8_t(orientation);
    current_layout = &screen_layouts[mode];
    BuildBoardImage();
  }
};

// Column and row are screen cells, with row 0 at the top. With orientation 2, a1 sits in column 0,
// row 7.
TEST_F(BoardGeometryTest, OrientationsPlaceTheCorners) {
  struct Case {
    int orientation;
    const char* square;
    int column, row;
  } cases[] = {
      {2, "a1", 0, 7}, {2, "h8", 7, 0}, {2, "a8", 0, 0},  // White at the bottom
      {3, "a1", 7, 0}, {3, "h8", 0, 7},                   // Black at the bottom
      {0, "a1", 0, 0}, {0, "a8", 7, 0}, {0, "h1", 0, 7},  // turned, ranks left to right
      {1, "a1", 7, 7}, {1, "h8", 0, 0},
  };
  for (const Case& c : cases) {
    board_orientation = uint8_t(c.orientation);
    Cell cell = SquareToCell(Sq(c.square));
    EXPECT_EQ(cell.column, c.column) << c.orientation << " " << c.square;
    EXPECT_EQ(cell.row, c.row) << c.orientation << " " << c.square;
    EXPECT_EQ(CellToSquare(c.column, c.row), Sq(c.square));
    // The index counts from a8 along the screen rows: a1 gives 0 + (7 - 0) * 8 = 56, and h8 gives
    // 7 + 0 = 7.
    EXPECT_EQ(SquareToIndex(Sq(c.square)), (c.square[0] - 'a') + (7 - (c.square[1] - '1')) * 8);
    Cell via_index = IndexToCell(SquareToIndex(Sq(c.square)));
    EXPECT_EQ(via_index.column, c.column);
    EXPECT_EQ(via_index.row, c.row);
  }
}

// Any point off the grid gives 0. The board's first pixel is a8, and the last pixel of the 8 * s
// block is h1.
TEST_F(BoardGeometryTest, PointToSquareEdges) {
  for (int mode = 1; mode <= 4; ++mode) {
    Build(mode, 2);
    const Rect& layout = screen_layouts[mode].rects[kPanelBoard];
    int s = kViewSquareSize[mode];
    EXPECT_EQ(PointToSquare(layout.x1 - 1, layout.y1), 0) << mode;
    EXPECT_EQ(PointToSquare(layout.x1, layout.y1 - 1), 0) << mode;
    EXPECT_EQ(PointToSquare(layout.x1, layout.y1), Sq("a8")) << mode;
    EXPECT_EQ(PointToSquare(layout.x1 + 8 * s - 1, layout.y1 + 8 * s - 1), Sq("h1")) << mode;
    EXPECT_EQ(PointToSquare(layout.x1 + 8 * s, layout.y1), 0) << mode;
  }
}

TEST_F(BoardGeometryTest, PlainBoardHasA1InTheFaceColourInEveryOrientation) {
  for (int orientation = 0; orientation < 4; ++orientation) {
    Build(1, orientation);
    Cell a1 = SquareToCell(Sq("a1")), b1 = SquareToCell(Sq("b1"));
    int s = square_size_x;
    // The pixel sampled is the middle of a square: with s = 40 and cell (1, 2), it is offset (2 *
    // 40 + 20) * width + 40 + 20.
    auto at = [&](Cell c) { return board_image->pixels[(c.row * s + s / 2) * board_image->width + c.column * s + s / 2]; };
    EXPECT_EQ(at(a1), ui_face_colour) << orientation;
    EXPECT_EQ(at(b1), ui_light_colour) << orientation;
    // Pixel 0 lies on the top-left square, which is dark in every orientation.
    EXPECT_EQ(board_image->pixels[0], ui_dark_colour);
  }
}

TEST_F(BoardGeometryTest, PictureBoardRectangleIsTheWholeImage) {
  // A board picture with a wide frame: in mode 4 it reaches past column 639.
  plain_board = 0;
  // A 380x380 picture: eight squares of 40 plus a frame of 30 on each side.
  board_picture_2d = CreateImage(8 * 40 + 2 * 30, 8 * 40 + 2 * 30);
  std::memset(board_picture_2d->pixels, 20, size_t(board_picture_2d->width) * board_picture_2d->height);
  // The header holds 16-bit little-endian values, low byte first, so a square of 40 and a frame of
  // 30.
  piece_set_header_2d.bytes[kHeaderSquareSize] = 40;
  piece_set_header_2d.bytes[kHeaderSquareSize + 1] = 0;
  piece_set_header_2d.bytes[kHeaderFrameWidth] = 30;
  piece_set_header_2d.bytes[kHeaderFrameWidth + 1] = 0;
  for (int mode = 1; mode <= 4; ++mode) {
    Build(mode, 2);
    const int size = 8 * square_size_x + 2 * board_offset_x;
    EXPECT_EQ(board_rect.x2, board_rect.x1 + size - 1) << mode;
    EXPECT_EQ(board_rect.y2, board_rect.y1 + size - 1) << mode;
    if (mode == 4) {
      EXPECT_GT(board_rect.x2, 639);
    }
    // The top-left square still starts at the layout's corner where the frame fits left of it
    // (above it the frame is cut at row 0).
    const Rect& layout = screen_layouts[mode].rects[kPanelBoard];
    // The frame sticks out to the left of the layout's corner. The rectangle's top is fixed at row
    // 0, and the frame above is cut there.
    EXPECT_EQ(board_rect.x1 + board_offset_x, layout.x1) << mode;
    EXPECT_EQ(board_rect.y1, 0) << mode;
    PrepareBoardGeometry();
    RepaintScreen(1);
    RepaintRect(board_rect);
    // The export saves the part on the screen.
    ASSERT_EQ(WriteBoardBmp("EDGE.BMP", board_rect), 0) << mode;
    auto file = dos::File::open("EDGE.BMP", "rb");
    ASSERT_TRUE(file);
    uint8_t header[26];
    ASSERT_EQ(file->read(header, sizeof header), sizeof header);
    // The BMP width field starts at byte 18; only its low 16 bits are read. With x1 = 300 and x2 =
    // 679, the expected width is 639 - 300 + 1 = 340.
    const int width = header[18] | (header[19] << 8);
    EXPECT_EQ(width, std::min<int>(board_rect.x2, 639) - board_rect.x1 + 1) << mode;
  }
}

TEST_F(BoardGeometryTest, DisplayPiecesFromAPosition) {
  Build(1, 2);
  PieceIndex squares[64];
  std::memset(squares, kNoPiece, 64);
  // The squares run a1 = 0 to h8 = 63, so e1 is 4, e2 is 12, d1 is 3, c7 is 50 and e8 is 60.
  squares[4] = 5;        // white king e1
  squares[60] = 11;      // black king e8
  squares[12] = 0;       // white pawn e2
  squares[50] = 4;       // a second white queen on c7 ... and a first one
  squares[3] = 4;
  ASSERT_TRUE(SetBoardPosition(squares));
  BuildDisplayPieces(display_table_shown);
  display_pieces = display_table_shown;
  PlaceSprites();
  EXPECT_EQ(DisplayPieceAt(Sq("e1"), 0), 5);
  EXPECT_EQ(DisplayPieceAt(Sq("e1"), 1), 15);  // the white king's engine number
  EXPECT_EQ(DisplayPieceAt(Sq("e8"), 1), 31);
  EXPECT_EQ(DisplayPieceAt(Sq("d1"), 1), 14);
  EXPECT_EQ(DisplayPieceAt(Sq("c7"), 2), 4);
  // An empty square answers 0x8000 to the first three queries.
  for (int q = 0; q < 3; ++q) EXPECT_EQ(DisplayPieceAt(Sq("a5"), q), 0x8000) << q;
  EXPECT_EQ(DisplayPieceAt(Sq("e1"), 3), 0);
  // Bit 15 of absent_pieces is clear because the white king stands on the board. Bit 13 is set
  // because its piece is missing from this position.
  EXPECT_EQ(absent_pieces & (1u << 15), 0u);
  EXPECT_NE(absent_pieces & (1u << 13), 0u);
  uint8_t board[64];
  GetDisplayBoard(board);
  EXPECT_EQ(board[4], 5);
  EXPECT_EQ(board[60], 11);
  // An empty square reads 128 in the display board.
  EXPECT_EQ(board[5], 128);
  // The draw list holds the live pieces, in table order.
  int n = 0;
  for (DisplayPiece* p = draw_list; p; p = p->next) ++n;
  EXPECT_EQ(n, 5);
  // The black king is the front sprite, the last of the five in the draw list.
  EXPECT_EQ(FrontSprite()->kind, 11);
}

// A move highlight sets age 2 and marks e2 with 1. MarkSquare first removes that highlight (age 0,
// e2 and e4 cleared) and then puts mark 2 on g1.
TEST_F(BoardGeometryTest, MarkingASquareFirstRemovesAPendingHighlight) {
  Build(1, 2);
  PrepareBoardGeometry();
  show_move_targets = 1;
  HighlightMove(make_move_word(Sq("e2"), Sq("e4")));
  EXPECT_EQ(move_highlight_age, 2);
  EXPECT_EQ(square_marks[SquareToIndex(Sq("e2"))], 1);
  int index = MarkSquare(Sq("g1"), 2);
  EXPECT_EQ(index, SquareToIndex(Sq("g1")));
  EXPECT_EQ(move_highlight_age, 0);
  EXPECT_EQ(square_marks[SquareToIndex(Sq("e2"))], 0);
  EXPECT_EQ(square_marks[SquareToIndex(Sq("e4"))], 0);
  EXPECT_EQ(square_marks[index], 2);
  EXPECT_EQ(marks_present, 1);
  ClearSquareMarks(1);
  EXPECT_EQ(marks_present, 0);
  EXPECT_EQ(square_marks[index], 0);
}

}  // namespace
