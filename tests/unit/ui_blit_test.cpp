// Blitters on the banked screen and the operations on images in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "support/ui_harness.h"
#include "ui/blit.h"
#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/image_ops.h"
#include "ui/screen.h"

namespace {

class BlitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessScreen(BuiltHome());
    ASSERT_TRUE(gfx::set_mode(gfx::kMode640x480));
    bytes_per_line = 640;
    InstallDrawingHooks();
    std::memset(platform::framebuffer(), 0, size_t(platform::pitch()) * 480);
  }
  void TearDown() override {
    for (Image* image : made_) FreeImage(&image);
    SetImageMemoryLimit(0);
  }
  int Pixel(int x, int y) { return platform::framebuffer()[y * platform::pitch() + x]; }
  // An image whose pixel (x, y) is x + 10 y + 1 (never 0).
  Image* Numbered(int w, int h) {
    Image* image = CreateImage(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image->pixels[y * w + x] = uint8_t(x + 10 * y + 1);
    made_.push_back(image);
    return image;
  }
  std::vector<Image*> made_;
};

TEST_F(BlitTest, RowTablesFollowTheLineLength) {
  EXPECT_EQ(row_bank[0], 0);
  EXPECT_EQ(row_bank[102], 0);  // 102 x 640 = 65,280
  EXPECT_EQ(row_bank[103], 1);
  EXPECT_EQ(row_offset[103], (103 * 640) & 0xFFFF);
  EXPECT_EQ(row_bank[479], (479 * 640) >> 16);
}

TEST_F(BlitTest, FillRowEndingAtABankBoundarySwitchesOnceAfterTheRow) {
  BankedSelectRow(0, 0);
  uint32_t before = BankSwitchCount();
  // Row 102 starts at 65,280: 256 bytes end exactly at the window end.
  BankedFillRect(0, 102, 256, 1, 7);
  EXPECT_EQ(BankSwitchCount() - before, 1u);
  EXPECT_EQ(Pixel(0, 102), 7);
  EXPECT_EQ(Pixel(255, 102), 7);
  EXPECT_EQ(Pixel(256, 102), 0);
  // A row that crosses the boundary in the middle is split and fully drawn.
  BankedFillRect(200, 102, 100, 2, 9);
  for (int x = 200; x < 300; ++x) EXPECT_EQ(Pixel(x, 102), 9) << x;
  for (int x = 200; x < 300; ++x) EXPECT_EQ(Pixel(x, 103), 9) << x;
}

TEST_F(BlitTest, DrawingPastTheScreenEdgeIsClipped) {
  BankedFillRect(600, 470, 100, 100, 6);
  EXPECT_EQ(Pixel(639, 479), 6);
  EXPECT_EQ(Pixel(599, 479), 0);
  Image* image = Numbered(50, 30);
  MaskedPut(image, 620, 460, 0, 0);
  EXPECT_EQ(Pixel(639, 479), 19 + 10 * 19 + 1);
  MaskedPut(image, -10, -5, 0, 0);
  EXPECT_EQ(Pixel(0, 0), 10 + 50 + 1);
  PutHook(image, 630, 475, 700, 520);
  EXPECT_EQ(Pixel(639, 479), 9 + 40 + 1);
  TileScreen(image, Rect{600, 450, 700, 500});
  PutImageMaskedPart(image, 635, 478, 0, 0, 50, 30);
}

TEST_F(BlitTest, MaskedPutWithZeroSizeDrawsTheWholeImageAndSkipsZeros) {
  Image* image = Numbered(4, 3);
  image->pixels[1] = 0;
  platform::framebuffer()[10 * platform::pitch() + 21] = 77;
  MaskedPut(image, 20, 10, 0, 0);
  EXPECT_EQ(Pixel(20, 10), 1);
  EXPECT_EQ(Pixel(21, 10), 77);
  EXPECT_EQ(Pixel(23, 12), 3 + 20 + 1);
  EXPECT_EQ(Pixel(24, 12), 0);
  EXPECT_EQ(Pixel(23, 13), 0);
}

TEST_F(BlitTest, TileScreenTakesThePatternAtTheScreenPhase) {
  Image* tile = Numbered(8, 8);
  // A rectangle smaller than the tile, starting at (13, 21): phase (5, 5).
  TileScreen(tile, Rect{13, 21, 15, 22});
  EXPECT_EQ(Pixel(13, 21), 5 + 50 + 1);
  EXPECT_EQ(Pixel(15, 22), 7 + 60 + 1);
  EXPECT_EQ(Pixel(16, 22), 0);
  // From the corner: the tile's own top-left at the rectangle's corner, repeating.
  TileFromCorner(tile, Rect{100, 100, 117, 109});
  EXPECT_EQ(Pixel(100, 100), 1);
  EXPECT_EQ(Pixel(108, 108), 1);
  EXPECT_EQ(Pixel(117, 109), 1 + 1 + 10);
}

TEST_F(BlitTest, ScaleImageCopiesOrHalves) {
  Image* source = Numbered(6, 4);
  Image* dest = CreateImage(10, 10);
  made_.push_back(dest);
  int w = 0, h = 0;
  ScaleImage(source, dest, &w, &h, 256);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(dest->pixels[y * 10 + x], source->pixels[y * 6 + x]);
  ScaleImage(source, dest, &w, &h, 128);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(dest->pixels[0], source->pixels[0]);
  EXPECT_EQ(dest->pixels[1], source->pixels[2]);
  EXPECT_EQ(dest->pixels[10 + 2], source->pixels[2 * 6 + 4]);
  // A destination smaller than the result is not written past.
  Image* small = CreateImage(2, 2);
  made_.push_back(small);
  ScaleImage(source, small, &w, &h, 512);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
}

TEST_F(BlitTest, CreateImageFailureLeavesTheCountUnchanged) {
  int32_t before = live_image_bytes;
  SetImageMemoryLimit(size_t(before) + 100);
  EXPECT_EQ(CreateImage(100, 100), nullptr);
  EXPECT_EQ(live_image_bytes, before);
  Image* fits = CreateImage(9, 9);
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(live_image_bytes, before + 81 + 8);
  FreeImage(&fits);
  EXPECT_EQ(fits, nullptr);
  EXPECT_EQ(live_image_bytes, before);
  FreeImage(&fits);  // a null image does nothing
}

TEST_F(BlitTest, InMemoryOperations) {
  Image* a = Numbered(5, 2);
  MirrorImage(a);
  EXPECT_EQ(a->pixels[0], 5);
  EXPECT_EQ(a->pixels[4], 1);

  Image* dest = CreateImage(6, 6);
  made_.push_back(dest);
  FillImage(dest, 6, 40);
  Image* src = Numbered(3, 3);
  src->pixels[4] = 0;
  CopyImageRect(src, dest, 0, 0, 4, 4, 3, 3, true);  // clipped to 2 x 2, centre pixel transparent
  EXPECT_EQ(dest->pixels[4 * 6 + 4], 1);
  EXPECT_EQ(dest->pixels[5 * 6 + 5], 40);
  EXPECT_EQ(dest->pixels[5 * 6 + 4], 11);
  FillImageRect(dest, Rect{-3, -3, 1, 1}, 2);
  EXPECT_EQ(dest->pixels[1 * 6 + 1], 2);
  EXPECT_EQ(dest->pixels[2 * 6 + 2], 40);
  OutlineImageRect(dest, Rect{0, 0, 9, 9}, 3);
  EXPECT_EQ(dest->pixels[5], 3);

  // Tiling into an image never writes past it, whatever the rectangle.
  Image* tile = Numbered(4, 4);
  TileIntoImage(dest, tile, Rect{2, 3, 500, 500});
  EXPECT_EQ(dest->pixels[0], tile->pixels[3 * 4 + 2]);

  // The outline pass: pixels from the second row on, moved left, right, up-left, up-right.
  Image* blink_src = CreateImage(5, 3);
  Image* blink_dst = CreateImage(5, 3);
  made_.push_back(blink_src), made_.push_back(blink_dst);
  FillImage(blink_src, 3, 0);
  FillImage(blink_dst, 3, 0);
  blink_src->pixels[0 * 5 + 2] = 9;  // first row: ignored
  blink_src->pixels[1 * 5 + 2] = 1;  // goes left
  blink_src->pixels[2 * 5 + 1] = 2;  // goes right
  blink_src->pixels[2 * 5 + 3] = 3;  // goes up-left
  ScatterOutline(blink_src, blink_dst);
  EXPECT_EQ(blink_dst->pixels[1 * 5 + 1], 1);
  EXPECT_EQ(blink_dst->pixels[2 * 5 + 2], 2);
  EXPECT_EQ(blink_dst->pixels[1 * 5 + 2], 3);
  EXPECT_EQ(blink_dst->pixels[0 * 5 + 2], 0);
}

TEST_F(BlitTest, QuadrilateralsFillTheirInside) {
  Image* image = CreateImage(20, 20);
  made_.push_back(image);
  FillImage(image, 20, 0);
  QuadPoint square[4] = {{2, 2}, {11, 2}, {11, 11}, {2, 11}};
  FillQuad(image, square, 5);
  EXPECT_EQ(image->pixels[2 * 20 + 2], 5);
  EXPECT_EQ(image->pixels[11 * 20 + 11], 5);
  EXPECT_EQ(image->pixels[12 * 20 + 5], 0);
  EXPECT_EQ(image->pixels[5 * 20 + 12], 0);
  QuadPoint diamond[4] = {{10, 0}, {19, 9}, {10, 18}, {1, 9}};
  FillQuadClipped(image, diamond, Rect{0, 0, 9, 19}, 7);
  EXPECT_EQ(image->pixels[9 * 20 + 5], 7);
  EXPECT_EQ(image->pixels[9 * 20 + 12], 0);  // right of the clip
  EXPECT_EQ(image->pixels[3 * 20 + 2], 5);   // outside the diamond
  // Corners far outside the image are clipped.
  QuadPoint huge[4] = {{-100, -100}, {300, -100}, {300, 300}, {-100, 300}};
  FillQuad(image, huge, 8);
  EXPECT_EQ(image->pixels[19 * 20 + 19], 8);
}

}  // namespace
