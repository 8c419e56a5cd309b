// Set-up mode on the 3D board: the palette's images taken from the 3D set by its layout style,
// a new piece dragged from the pointer onto a square (the square under the drop point, a click
// off the board, the right button or Esc giving up), and the whole placing path from a press on
// the board through the pop-up palette to the pieces placed, in two sprite styles.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "support/board_3d_screen.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "ui/bios_keys.h"
#include "ui/board_3d.h"
#include "ui/board_input.h"
#include "ui/board_view.h"
#include "ui/image.h"
#include "ui/mouse_pointer.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/setup_board_3d.h"
#include "ui/setup_links.h"
#include "ui/setup_palette.h"
#include "ui/ui_input.h"

namespace {

namespace headless = platform::headless;
constexpr unsigned L = platform::kMouseLeft, R = platform::kMouseRight;
constexpr const char* kKings = "4k3/8/8/8/8/8/8/4K3";

struct Point {
  int x, y;
};

// The centre of a square's quadrilateral on the screen.
Point SquareCentre(int index) {
  QuadPoint q[4];
  SquareQuad(index, q);
  return {(q[0].x + q[1].x + q[2].x + q[3].x) / 4, (q[0].y + q[1].y + q[2].y + q[3].y) / 4};
}

int LiveEntries() {
  return int(std::count_if(display_pieces, display_pieces + kDisplayPieceCount,
                           [](const DisplayPiece& p) { return p.kind >= 0; }));
}

DisplayPiece* FreeEntry() {
  for (int i = 0; i < kDisplayPieceCount; ++i)
    if (display_pieces[i].kind < 0) return &display_pieces[i];
  return nullptr;
}

// A point in the drag limits of a kind whose clamped position is on no square.
Point OffBoardPoint(int kind) {
  int x = 0, y = 0;
  ClampToDragLimits(PieceDragLimits(piece_images[kind]), &x, &y);
  return {x, y};
}

class SetupBoard3DTest : public test_support::ThreeDScreenSuite {
 protected:
  void SetUp() override {
    saved_links_ = setup_links();
    StartMouse();
    HidePointer();  // kept off the screen, whose hash is compared
  }
  void TearDown() override {
    setup_links() = saved_links_;
    ResetPointerForTest();
  }

  // A new piece of `kind` entered as the placing code enters it, with the pointer at `at`.
  static DisplayPiece* NewPiece(int kind, Point at) {
    DisplayPiece* entry = FreeEntry();
    *entry = DisplayPiece{};
    entry->kind = int16_t(kind);
    entry->square = int16_t(PointToSquare(at.x, at.y));
    entry->x = int16_t(at.x), entry->y = int16_t(at.y);
    entry->depth_cell = -1;
    return entry;
  }

  SetupLinks saved_links_{};
};

TEST_F(SetupBoard3DTest, ThePaletteShowsThe3DSetsImagesByItsStyle) {
  // Slots of White's king (kind 5) and Black's pawn (kind 6) in each style.
  const struct {
    int style, white_king, black_pawn;
  } cases[] = {
      {0, 95 + 5, 95 + 6},
      {1, 95 + 32 * 5 + 24, 95 + 32 * 6 + 24},
      {2, 95 + 5, 95 + 6},
      {3, 131 + 5, 119 + 6},
      {4, 107 + 5, 95 + 6},
  };
  setup_links().palette_images_3d = PaletteImages3D;
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    test_support::ShowThreeD(kKings, c.style, 2);
    ASSERT_EQ(layout_style_3d, c.style);
    EXPECT_EQ(PaletteSlot3D(c.style, 5), c.white_king);
    EXPECT_EQ(PaletteSlot3D(c.style, 6), c.black_pawn);
    const Image* images[12] = {};
    ASSERT_TRUE(PaletteImages3D(images));
    int width = 0, height = 0;
    for (int kind = 0; kind < 12; ++kind) {
      ASSERT_NE(images[kind], nullptr) << kind;
      EXPECT_EQ(images[kind], image_table[PaletteSlot3D(c.style, kind)]) << kind;
      width = std::max<int>(width, images[kind]->width);
      height = std::max<int>(height, images[kind]->height);
    }
    // The palette opened in the 3D view shows them, its cells as large as the largest.
    OpenSetupPalette(320, 240);
    restore_screen();
    for (int kind = 0; kind < 12; ++kind) EXPECT_EQ(palette_images[kind], images[kind]) << kind;
    EXPECT_GE(palette_cell_width, width);
    EXPECT_GE(palette_cell_height, height);
  }
  EXPECT_EQ(PaletteSlot3D(5, 0), -1);
  EXPECT_EQ(PaletteSlot3D(0, 12), -1);
}

TEST_F(SetupBoard3DTest, AMissingImageLeavesThePaletteTo2DImages) {
  test_support::ShowThreeD(kKings, 3, 2);
  const int slot = PaletteSlot3D(3, 10);
  Image* saved = image_table[slot];
  image_table[slot] = nullptr;
  const Image* images[12] = {};
  EXPECT_FALSE(PaletteImages3D(images));
  for (const Image* image : images) EXPECT_EQ(image, nullptr) << "untouched";
  PalettePieceImages(images);
  for (int kind = 0; kind < 12; ++kind) EXPECT_EQ(images[kind], piece_images[kind]) << kind;
  image_table[slot] = saved;
}

TEST_F(SetupBoard3DTest, ANewPieceIsDraggedFromThePointer) {
  const int e4 = 3 * 8 + 4, c6 = 5 * 8 + 2, b2 = 1 * 8 + 1;
  for (int style : {1, 3}) {
    test_support::ShowThreeD(kKings, style, 2);
    const Point start = SquareCentre(e4), target = SquareCentre(c6), other = SquareCentre(b2);
    const Point off = OffBoardPoint(4);
    ASSERT_EQ(PointToSquare3D(off.x, off.y), 0) << "style " << style;
    const SquareOffset start_square = PointToSquare3D(start.x, start.y);
    const SquareOffset target_square = PointToSquare3D(target.x, target.y);
    ASSERT_NE(start_square, 0);
    ASSERT_NE(target_square, 0);
    struct Step {
      Point at;
      unsigned buttons;
      uint16_t key = 0;
    };
    const struct {
      const char* name;
      std::vector<Step> steps;
      int result;
    } cases[] = {
        {"held, moved and released over a square", {{target, L}, {target, 0}}, target_square},
        {"released on its square, then a click on another", {{start, 0}, {target, 0}, {target, L}}, target_square},
        {"released on its square, then a click on it", {{start, 0}, {start, L}}, start_square},
        {"released off the board, then a click off it", {{off, 0}, {off, L}}, kNewPieceOffBoard},
        {"a click off the board wherever it started", {{start, 0}, {other, 0}, {off, L}}, kNewPieceOffBoard},
        {"the right button", {{target, L}, {target, L | R}}, kNewPieceGivenUp},
        {"the right button while free", {{start, 0}, {target, R}}, kNewPieceGivenUp},
        {"Esc", {{target, L}, {target, L, bios_key::kEsc}}, kNewPieceGivenUp},
        {"other keys are dropped", {{target, L, 'x'}, {target, 0}}, target_square},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string("style ") + std::to_string(style) + ": " + c.name);
      const uint64_t before = ScreenHash();
      const int live = LiveEntries();
      DisplayPiece* piece = NewPiece(4, start);  // a white queen
      for (const Step& s : c.steps) {
        headless::push_mouse(s.at.x, s.at.y, s.buttons);
        if (s.key) headless::push_key(s.key);
      }
      EXPECT_EQ(DragNewPiece(piece, start.x, start.y), c.result);
      EXPECT_TRUE(headless::script_done());
      EXPECT_EQ(piece->kind, -1) << "the entry is free again";
      EXPECT_EQ(piece->image, nullptr);
      EXPECT_EQ(dragged_piece, nullptr);
      EXPECT_EQ(LiveEntries(), live);
      EXPECT_EQ(ScreenHash(), before) << "the dragged sprite is gone from the screen";
      while (platform::key_available()) platform::key_read();
      WaitMouseRelease();
    }
  }
}

TEST_F(SetupBoard3DTest, PiecesPlacedThroughThePopUpPalette) {
  // What the position code is asked to do.
  static std::vector<std::pair<int, uint16_t>> placed;
  static int changes = 0;
  for (int style : {0, 4}) {
    SCOPED_TRACE("style " + std::to_string(style));
    test_support::ShowThreeD(kKings, style, 2);
    placed.clear();
    changes = 0;
    SetupLinks& links = setup_links();
    links.check_count = [](int) { return 0; };
    links.place_piece = [](int kind, uint16_t cell) {
      placed.emplace_back(kind, cell);
      return 0;
    };
    links.position_changed = [] { ++changes; };
    links.show_error = [](int) { ADD_FAILURE() << "no error expected"; };
    links.palette_images_3d = PaletteImages3D;
    links.drag_new_piece_3d = DragNewPiece;
    SelectSetupTool(setup_tool_id::kMove);

    const Point press = SquareCentre(4 * 8 + 3);  // d5, empty
    OpenSetupPalette(press.x, press.y);  // where the press will open it
    restore_screen();
    const int kind = 9;  // a black rook
    const Point item{palette_rect.x1 + 8 + (kind % 6) * palette_cell_width + palette_cell_width / 2,
                     palette_rect.y1 + 8 + (kind / 6) * palette_cell_height + palette_cell_height / 2};
    const Point a3 = SquareCentre(2 * 8 + 0), h6 = SquareCentre(5 * 8 + 7);
    const uint64_t before = ScreenHash();
    const int live = LiveEntries();
    // Each step is one read of the mouse.
    const std::vector<std::pair<Point, unsigned>> steps = {
        {press, L}, {press, L}, {item, L}, {item, 0},  // the palette pops up; the rook chosen
        {item, 0},  {item, 0},                         // the rook on the pointer, released
        {a3, 0},    {a3, L},    {a3, 0},               // a click on a3 places one
        {a3, 0},    {a3, 0},                           // the next copy on the pointer
        {h6, L},    {h6, 0},                           // a click on h6 places it
        {h6, 0},    {h6, 0},    {press, R},            // the third given up
    };
    for (const auto& [p, buttons] : steps) headless::push_mouse(p.x, p.y, buttons);
    int x, y;
    PollMouse(&x, &y);
    Move move = 0;
    EXPECT_EQ(SetupBoardClick(nullptr, &move, x, y), 0);
    EXPECT_TRUE(headless::script_done());
    const std::vector<std::pair<int, uint16_t>> expected = {
        {kind, PointToSquare3D(a3.x, a3.y)}, {kind, PointToSquare3D(h6.x, h6.y)}};
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(setup_tool, setup_tool_id::kMove);
    EXPECT_EQ(setup_piece_kind, kind);
    EXPECT_EQ(LiveEntries(), live);
    EXPECT_EQ(ScreenHash(), before) << "palette and dragged pieces gone (the fake places nothing)";
    WaitMouseRelease();
  }
}

}  // namespace
