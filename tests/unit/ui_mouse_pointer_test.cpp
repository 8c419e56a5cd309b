// The software mouse pointer: nesting hide and show with the block under the pointer put back,
// the pointer clipped at the screen's edges, shapes, the busy frames and the carried images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "support/ui_harness.h"
#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/mouse_pointer.h"
#include "ui/piece_set.h"
#include "ui/piece_set_format.h"
#include "ui/screen.h"

namespace {

namespace id = pointer_shape_id;

constexpr uint8_t kArrowColour = 7;
constexpr uint8_t kBackground = 200;

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessScreen(BuiltHome());
    ASSERT_TRUE(gfx::set_mode(gfx::kMode640x480));
    bytes_per_line = 640;
    InstallDrawingHooks();
    std::memset(platform::framebuffer(), kBackground, size_t(platform::pitch()) * 480);
    for (int i = 0; i < 8; ++i) {
      saved_[i] = mono_images[kMonoPointers + i];
      // Entry i: a 4 x 6 block of colour i + 7 (the arrow: 7), with a transparent last column.
      Image* image = CreateImage(4, 6);
      std::memset(image->pixels, kArrowColour + i, 24);
      for (int y = 0; y < 6; ++y) image->pixels[y * 4 + 3] = 0;
      mono_images[kMonoPointers + i] = image;
    }
    ResetPointerForTest();
    StartMouse();
    ASSERT_TRUE(have_mouse_driver);
  }
  void TearDown() override {
    ResetPointerForTest();
    for (int i = 0; i < 8; ++i) {
      FreeImage(&mono_images[kMonoPointers + i]);
      mono_images[kMonoPointers + i] = saved_[i];
    }
  }
  static int Pixel(int x, int y) { return platform::framebuffer()[y * platform::pitch() + x]; }
  static uint64_t Hash() { return ScreenHash(); }
  // Moves the pointer as a poll after a mouse movement does.
  static void MoveTo(int x, int y) {
    platform::mouse_set_position(x, y);
    PollMouse(nullptr, nullptr);
  }
  Image* saved_[8] = {};
};

TEST_F(PointerTest, ShowDrawsAtTheHotSpotAndHideRestores) {
  const uint64_t clean = Hash();
  SetPointerPosition(100, 50);
  ShowPointer();
  EXPECT_EQ(Pixel(100, 50), kArrowColour);
  EXPECT_EQ(Pixel(102, 55), kArrowColour);
  EXPECT_EQ(Pixel(103, 50), kBackground);  // transparent column
  HidePointer();
  EXPECT_EQ(Hash(), clean);
}

TEST_F(PointerTest, HideAndShowNestAndAnUnmatchedShowDrawsNothing) {
  const uint64_t clean = Hash();
  EXPECT_EQ(pointer_hide_count, 1) << "hidden after the driver's reset";
  ShowPointer();
  const uint64_t shown = Hash();
  EXPECT_NE(shown, clean);
  ShowPointer();  // unmatched: the count stays 0 and nothing more is drawn
  EXPECT_EQ(pointer_hide_count, 0);
  EXPECT_EQ(Hash(), shown);
  HidePointer();
  EXPECT_EQ(Hash(), clean);
  HidePointer();
  ShowPointer();
  EXPECT_EQ(Hash(), clean) << "still hidden once";
  ShowPointer();
  EXPECT_EQ(Hash(), shown);
}

// The corner and the last row and column: the pointer is drawn clipped and its block is put back.
TEST_F(PointerTest, PointerAtTheEdgesIsDrawnClippedAndRestored) {
  const uint64_t clean = Hash();
  struct Case {
    int x, y;
  };
  ShowPointer();
  for (Case c : {Case{639, 479}, Case{639, 100}, Case{300, 479}, Case{637, 476}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    HidePointer();
    SetPointerPosition(c.x, c.y);
    ShowPointer();
    EXPECT_EQ(Pixel(c.x, c.y), kArrowColour);
    HidePointer();
    EXPECT_EQ(Hash(), clean);
    ShowPointer();
  }
}

TEST_F(PointerTest, MovingThePointerLeavesNoTrace) {
  const uint64_t clean = Hash();
  ShowPointer();
  for (auto [x, y] : {std::pair{5, 5}, {639, 479}, {0, 479}, {639, 0}, {320, 240}}) MoveTo(x, y);
  EXPECT_EQ(Pixel(320, 240), kArrowColour);
  HidePointer();
  EXPECT_EQ(Hash(), clean);
}

TEST_F(PointerTest, BusyFramesChangeEveryQuarterSecond) {
  ShowPointer();
  SetPointerShape(id::kBusy);
  EXPECT_EQ(CurrentPointerEntry().image, mono_images[kMonoPointers + 3]);
  platform::headless::advance_ms(240);
  AnimateBusyPointer();
  EXPECT_EQ(CurrentPointerEntry().image, mono_images[kMonoPointers + 3]) << "24 hundredths: no change yet";
  platform::headless::advance_ms(10);
  AnimateBusyPointer();
  EXPECT_EQ(CurrentPointerEntry().image, mono_images[kMonoPointers + 4]);
  for (int frame : {5, 6, 3}) {
    platform::headless::advance_ms(250);
    AnimateBusyPointer();
    EXPECT_EQ(CurrentPointerEntry().image, mono_images[kMonoPointers + frame]);
  }
  SetPointerShape(id::kArrow);
  platform::headless::advance_ms(1000);
  AnimateBusyPointer();
  EXPECT_EQ(CurrentPointerEntry().image, mono_images[kMonoPointers]) << "the arrow stops the animation";
  HidePointer();
}

TEST_F(PointerTest, ShapesSelectTheirEntries) {
  struct Case {
    int shape;
    int entry;  // mono pointer image, -1 for the inverted arrow
    int hot_x, hot_y;
  };
  for (Case c : {Case{id::kArrow, 0, 0, 0}, Case{id::kSetupMove, 1, 2, 3}, Case{id::kSetupRemove, 2, 2, 3},
                 Case{id::kBook, 7, 2, 3}, Case{id::kDrag, 0, 0, 0}, Case{id::kPercent, 0, 0, 0},
                 Case{id::kInverse, -1, 0, 0}}) {
    SCOPED_TRACE(c.shape);
    SetPointerShape(c.shape);
    EXPECT_EQ(pointer_shape, c.shape);
    const PointerEntry& e = CurrentPointerEntry();
    if (c.entry >= 0) {
      EXPECT_EQ(e.image, mono_images[kMonoPointers + c.entry]);
    }
    EXPECT_EQ(e.hot_x, c.hot_x);
    EXPECT_EQ(e.hot_y, c.hot_y);
  }
  // The inverted arrow: colour v becomes 16 - v.
  SetPointerShape(id::kInverse);
  EXPECT_EQ(CurrentPointerEntry().image->pixels[0], 16 - kArrowColour);
  EXPECT_EQ(CurrentPointerEntry().image->pixels[3], 0);
  // 4-6 only record the number.
  SetPointerShape(id::kSetupMove);
  SetPointerShape(5);
  EXPECT_EQ(pointer_shape, 5);
  EXPECT_EQ(CurrentPointerEntry().image, mono_images[kMonoPointers + 1]);
}

TEST_F(PointerTest, DragShapeWithoutACarriedImageShowsTheArrow) {
  SetPointerShape(id::kDrag);
  EXPECT_EQ(CurrentPointerEntry().image, mono_images[kMonoPointers]);
  Image* piece = CreateImage(10, 12);
  std::memset(piece->pixels, 3, 120);
  SetPointerCarriedImage(piece);
  SetPointerShape(id::kDrag);
  EXPECT_EQ(CurrentPointerEntry().image, piece);
  EXPECT_EQ(CurrentPointerEntry().hot_x, 5);
  EXPECT_EQ(CurrentPointerEntry().hot_y, 11);
  const uint64_t clean = Hash();
  SetPointerPosition(200, 200);
  ShowPointer();
  EXPECT_EQ(Pixel(200, 200), 3);
  EndPointerDrag();  // frees the piece picture; back to the arrow
  EXPECT_EQ(pointer_shape, id::kArrow);
  EXPECT_EQ(CurrentPointerEntry().image, mono_images[kMonoPointers]);
  HidePointer();
  EXPECT_EQ(Hash(), clean);
}

TEST_F(PointerTest, PercentPointerCarriesItsTextAndGoesBackToTheArrow) {
  ShowPercentPointer(45);
  EXPECT_EQ(pointer_shape, id::kPercent);
  const Image* image = CurrentPointerEntry().image;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->height, 16);
  EXPECT_EQ(CurrentPointerEntry().hot_y, 7);
  ShowPercentPointer(-1);
  EXPECT_EQ(pointer_shape, id::kArrow);
  EXPECT_EQ(CurrentPointerEntry().image, mono_images[kMonoPointers]);
}

// The running clock rides on the pointer as a copy; a drag keeps its piece; null ends the clock.
TEST_F(PointerTest, CarriedClockIsACopyAndGivesWayToADrag) {
  Image* clock = CreateImage(20, 16);
  std::memset(clock->pixels, 9, 320);
  CarryPointerImage(clock);
  EXPECT_EQ(pointer_shape, id::kPercent);
  const Image* carried = CurrentPointerEntry().image;
  ASSERT_NE(carried, nullptr);
  EXPECT_NE(carried, clock) << "the clock panel keeps and frees its own image";
  EXPECT_EQ(carried->width, 20);
  EXPECT_EQ(CurrentPointerEntry().hot_y, 7);
  FreeImage(&clock);
  const uint64_t clean = Hash();
  SetPointerPosition(300, 300);
  ShowPointer();
  EXPECT_EQ(Pixel(300, 300 - 7), 9) << "the copy outlives the panel's image";
  HidePointer();
  EXPECT_EQ(Hash(), clean);
  // A second second replaces the carried clock.
  Image* next = CreateImage(24, 16);
  std::memset(next->pixels, 11, 24 * 16);
  CarryPointerImage(next);
  EXPECT_EQ(CurrentPointerEntry().image->width, 24);
  // A piece drag is not disturbed by the clock.
  Image* piece = CreateImage(10, 12);
  std::memset(piece->pixels, 3, 120);
  SetPointerCarriedImage(piece);
  SetPointerShape(id::kDrag);
  CarryPointerImage(next);
  EXPECT_EQ(pointer_shape, id::kDrag);
  EXPECT_EQ(CurrentPointerEntry().image, piece);
  CarryPointerImage(nullptr);
  EXPECT_EQ(CurrentPointerEntry().image, piece);
  EndPointerDrag();
  // After the drag the clock comes back; null resets the arrow.
  CarryPointerImage(next);
  EXPECT_EQ(pointer_shape, id::kPercent);
  CarryPointerImage(nullptr);
  EXPECT_EQ(pointer_shape, id::kArrow);
  EXPECT_EQ(CurrentPointerEntry().image, mono_images[kMonoPointers]);
  FreeImage(&next);
}

TEST_F(PointerTest, ShapesAreIgnoredWithoutTheDriver) {
  ResetMouse();
  SetPointerShape(id::kBusy);
  EXPECT_EQ(pointer_shape, id::kArrow);
}

}  // namespace
