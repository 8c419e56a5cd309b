// Applying view modes: fades only on a change of mode, the 3D mode refused without 3D sets and
// its palette, images and board picture brought in and taken out again,
// the palette and image set kept between 2D modes, board pictures mirrored only when the
// orientation's second bit changes.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "system/program_settings.h"
#include "support/ui_harness.h"
#include "ui/board_view.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/screen.h"

namespace {

class ViewModeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartBoardScreen();
  }
  static void TearDownTestSuite() {
    FreeAllImages();
    FreeMonoImages();
    view_mode = 1, board_orientation = 2;
  }
  void SetUp() override { UseHeadlessScreen(BuiltHome()); }
  // Virtual milliseconds an ApplyViewMode takes: each fade steps through the palette.
  static uint64_t TimedApply() {
    uint64_t before = platform::milliseconds();
    ApplyViewMode(0);
    return platform::milliseconds() - before;
  }
};

TEST_F(ViewModeTest, FadesOnlyWhenTheModeChanges) {
  view_mode = 1;
  ApplyViewMode(0);
  FadeIn();
  EXPECT_EQ(TimedApply(), 0u);  // the mode already shown: rebuilt and repainted, no fade
  EXPECT_EQ(faded_in, 1);
  Image* picture_before = view_images[0];
  uint8_t palette_before[768];
  std::memcpy(palette_before, current_palette, 768);
  view_mode = 3;
  EXPECT_GT(TimedApply(), 0u);
  EXPECT_EQ(faded_in, 1);
  EXPECT_EQ(applied_view_mode, 3);
  EXPECT_EQ(last_board_view_mode, 3);
  EXPECT_EQ(current_layout, &screen_layouts[3]);
  // Between 2D modes the palette and the view image set stay.
  EXPECT_EQ(view_images[0], picture_before);
  EXPECT_EQ(std::memcmp(palette_before, current_palette, 768), 0);
}

TEST_F(ViewModeTest, ThreeDModeWithoutThreeDSetsShowsModeOne) {
  no_3d_sets = 1;
  LoadPieceSets();
  ASSERT_TRUE(ThreeDSetsOff());
  view_mode = 4;
  ApplyViewMode(0);
  view_mode = 0;
  ApplyViewMode(0);
  EXPECT_EQ(view_mode, 1);
  EXPECT_EQ(applied_view_mode, 1);
  EXPECT_EQ(last_board_view_mode, 1);
  no_3d_sets = 0;
  LoadPieceSets();
}

TEST_F(ViewModeTest, ThreeDModeBringsItsPaletteImagesAndBoardAndBack) {
  ASSERT_FALSE(ThreeDSetsOff());
  view_mode = 2;
  ApplyViewMode(0);
  uint8_t palette_2d[768];
  std::memcpy(palette_2d, current_palette, 768);
  view_mode = 0;
  EXPECT_GT(TimedApply(), 0u);
  EXPECT_EQ(applied_view_mode, 0);
  EXPECT_EQ(last_board_view_mode, 2);
  EXPECT_EQ(view_images[0], image_table[kSlotInterface3D]);
  EXPECT_EQ(std::memcmp(current_palette + 30, piece_set_palette_3d + 30, 768 - 30), 0);
  EXPECT_EQ(board_image, board_picture_3d);
  EXPECT_EQ(board_rect.x2 - board_rect.x1 + 1, board_picture_3d->width);
  EXPECT_EQ(board_rect.y2, 479);
  // Applying mode 0 again keeps the set's picture (it is not freed as a built board image).
  ApplyViewMode(0);
  EXPECT_EQ(board_image, board_picture_3d);
  view_mode = last_board_view_mode;
  EXPECT_GT(TimedApply(), 0u);
  EXPECT_EQ(view_images[0], image_table[kSlotInterface2D]);
  EXPECT_EQ(std::memcmp(current_palette, palette_2d, 768), 0);
  EXPECT_NE(board_image, board_picture_3d);
}

TEST_F(ViewModeTest, PictureMirroredOnlyWhenTheSecondOrientationBitChanges) {
  view_mode = 1;
  board_orientation = 2;
  ApplyViewMode(0);
  ASSERT_NE(board_picture_2d, nullptr);
  std::vector<uint8_t> stored(board_picture_2d->pixels,
                              board_picture_2d->pixels + board_picture_2d->width * board_picture_2d->height);
  auto same = [&] {
    return std::memcmp(stored.data(), board_picture_2d->pixels, stored.size()) == 0;
  };
  board_orientation = 3;
  ApplyViewMode(0);
  EXPECT_TRUE(same());
  board_orientation = 0;
  ApplyViewMode(0);
  EXPECT_FALSE(same());
  EXPECT_EQ(picture_orientation, 0);
  board_orientation = 1;
  ApplyViewMode(0);
  EXPECT_FALSE(same());
  board_orientation = 2;
  ApplyViewMode(0);
  EXPECT_TRUE(same());
}

TEST_F(ViewModeTest, AfterAPieceSetLoadTheNextApplyFades) {
  view_mode = 2;
  ApplyViewMode(0);
  LoadPieceSets();
  EXPECT_NE(applied_view_mode, view_mode);
  EXPECT_GT(TimedApply(), 0u);
  EXPECT_EQ(applied_view_mode, 2);
}

}  // namespace
