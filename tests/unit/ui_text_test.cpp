// Text measuring and drawing with a small synthetic font, and the font file loader.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "ui/blit.h"
#include "ui/font.h"
#include "ui/font_format.h"
#include "ui/font_loader.h"
#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/screen.h"

namespace {

// Glyph k: a vertical bar in every column of its advance on all 16 rows; 'i' is 2 wide,
// 'W' 8 wide, everything else 7.
uint8_t g_glyphs[256 * 16];

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessScreen(BuiltHome());
    ASSERT_TRUE(gfx::set_mode(gfx::kMode640x480));
    bytes_per_line = 640;
    InstallDrawingHooks();
    ASSERT_TRUE(CreateTextLineImage());
    saved_ = bitmap_font;
    for (int c = 0; c < 256; ++c) {
      int advance = c == 'i' ? 2 : c == 'W' ? 8 : 7;
      font_.widths[c] = uint8_t(advance);
      for (int r = 0; r < 16; ++r) g_glyphs[c * 16 + r] = uint8_t((1u << advance) - 1);
    }
    font_.glyphs = g_glyphs;
    font_.bytes_per_row = 1;
    font_.glyph_width = 8;
    font_.glyph_height = 16;
    bitmap_font = font_;
    fixed_width_text = 0;
    text_align_horizontal = text_align_vertical = 1;
    drawing_colour = 5;
    std::memset(platform::framebuffer(), 0, size_t(platform::pitch()) * 480);
  }
  void TearDown() override {
    bitmap_font = saved_;
    fixed_width_text = 0;
    text_align_horizontal = text_align_vertical = 1;
  }
  int Pixel(int x, int y) { return platform::framebuffer()[y * platform::pitch() + x]; }

  BitmapFont font_{};
  BitmapFont saved_{};
};

TEST_F(TextTest, WidthsAndFitCounts) {
  EXPECT_EQ(TextPixelWidth("AAA"), 24);  // advance 7 occupies 8 pixels a character
  EXPECT_EQ(TextPixelWidth("iW"), 3 + 9);
  EXPECT_EQ(TextPixelWidth(""), 0);
  struct Case {
    const char* text;
    int limit;
    int fit;
  } cases[] = {
      {"AB", 100, 0},      // narrower than the limit: 0, draw it all
      {"ABC", 24, 0},      // exactly as wide: still fits
      {"ABCDE", 20, 2},    // 8, 16 stay below 20; 24 does not
      {"ABCDE", 16, 1},    // running width must stay below the limit
      {"WWWW", 9, 0},      // not even the first character stays below
  };
  for (const Case& c : cases) EXPECT_EQ(TextFitCount(c.text, c.limit), c.fit) << c.text << " " << c.limit;
  EXPECT_EQ(TextPrefixWidth("ABCDE", 2), 16);
  EXPECT_EQ(TextPrefixWidth("ABCDE", 0), 40);
  fixed_width_text = 1;
  EXPECT_EQ(TextPrefixWidth("iii", 0), 24);
  EXPECT_EQ(TextPrefixWidth("iii", 1), 8);
}

TEST_F(TextTest, AlignmentPlacesTheText) {
  // Centred horizontally and bottom-aligned: "AB" is 16 wide, so x from 92 to 107 and the
  // bottom row at y - 1.
  text_align_horizontal = 3;
  text_align_vertical = 2;
  DrawText(100, 50, "AB");
  EXPECT_EQ(Pixel(92, 49), 5);
  EXPECT_EQ(Pixel(91, 49), 0);
  EXPECT_EQ(Pixel(98, 49), 5);
  EXPECT_EQ(Pixel(99, 49), 0);  // the one-pixel gap after "A" is background: masked, untouched
  EXPECT_EQ(Pixel(92, 34), 5);
  EXPECT_EQ(Pixel(92, 33), 0);
  EXPECT_EQ(Pixel(92, 50), 0);
  // Right end and middle.
  std::memset(platform::framebuffer(), 0, size_t(platform::pitch()) * 480);
  text_align_horizontal = 2;
  text_align_vertical = 3;
  DrawText(200, 100, "A");
  EXPECT_EQ(Pixel(192, 92), 5);
  EXPECT_EQ(Pixel(198, 107), 5);
  EXPECT_EQ(Pixel(199, 100), 0);
  EXPECT_EQ(Pixel(192, 91), 0);
}

TEST_F(TextTest, OpaqueFieldFillsBackgroundAndFixedCellsCentreGlyphs) {
  DrawTextField(10, 10, "i", 12, 3, 9);
  // Proportional: glyph 2 wide, then background to the field's end.
  EXPECT_EQ(Pixel(10, 10), 3);
  EXPECT_EQ(Pixel(11, 10), 3);
  EXPECT_EQ(Pixel(12, 10), 9);
  EXPECT_EQ(Pixel(21, 25), 9);
  EXPECT_EQ(Pixel(22, 25), 0);
  fixed_width_text = 1;
  DrawTextField(10, 40, "i", 8, 3, 9);
  // Fixed: shifted right by 4 - 2 / 2 = 3.
  EXPECT_EQ(Pixel(12, 40), 9);
  EXPECT_EQ(Pixel(13, 40), 3);
  EXPECT_EQ(Pixel(14, 40), 3);
  EXPECT_EQ(Pixel(15, 40), 9);
}

TEST_F(TextTest, TextWiderThanTheLineBufferIsCut) {
  std::string wide(200, 'W');  // 1,800 pixels
  DrawTextField(0, 100, wide.c_str(), 0, 4, 1);
  EXPECT_EQ(Pixel(639, 100), 4);
  DrawTextField(0, 200, wide.c_str(), 5000, 4, 1);
  DrawTextTransparent(wide.c_str(), 4, 5000, 630, false);
  text_align_horizontal = 1;
  DrawText(600, 300, wide.c_str());
  EXPECT_EQ(Pixel(639, 300), 5);
}

TEST(SpriteIndex, MapsLettersAndTheFewAccentedOnes) {
  EXPECT_EQ(SpriteIndex('A'), 0);
  EXPECT_EQ(SpriteIndex('Z'), 25);
  EXPECT_EQ(SpriteIndex('a'), 26);
  EXPECT_EQ(SpriteIndex('z'), 51);
  EXPECT_EQ(SpriteIndex(0x82), 30);
  EXPECT_EQ(SpriteIndex(0x8A), 30);
  EXPECT_EQ(SpriteIndex(0x85), 26);
  EXPECT_EQ(SpriteIndex(0xA0), 26);
  EXPECT_EQ(SpriteIndex('7'), 0);
  EXPECT_EQ(SpriteIndex(' '), 0);
}

class FontFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    UseHeadlessScreen(dir_);
    saved_ = bitmap_font;
    bitmap_font.glyphs = nullptr;
  }
  void TearDown() override {
    delete[] bitmap_font.glyphs;
    bitmap_font = saved_;
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  static std::string Body(int width) {
    std::string b;
    auto put16 = [&](int v) { b += char(v & 0xFF), b += char(v >> 8); };
    put16(16), put16(0), put16(width);
    b += std::string(256, char(5));
    b += std::string(256 * 16, char(0x0F));
    return b;
  }
  test_support::TempDir temp_;
  std::filesystem::path dir_;
  BitmapFont saved_{};
};

TEST_F(FontFileTest, LoadsAGoodFileAndRejectsBadOnes) {
  std::string header(kFontHeaderText);
  Write("GOOD.FON", header + Body(8));
  EXPECT_EQ(LoadBitmapFont("GOOD.FON"), 0);
  EXPECT_EQ(bitmap_font.widths[int('A')], 5);
  EXPECT_EQ(bitmap_font.glyph_height, 16);

  EXPECT_EQ(LoadBitmapFont("NONE.FON"), -1);
  std::string tampered = header;
  tampered[0] = 'X';
  Write("DIGEST.FON", tampered + Body(8));
  EXPECT_EQ(LoadBitmapFont("DIGEST.FON"), -2);
  Write("NOEND.FON", "no end of header here");
  EXPECT_EQ(LoadBitmapFont("NOEND.FON"), -2);
  Write("SHORT.FON", header + Body(8).substr(0, 600));
  EXPECT_EQ(LoadBitmapFont("SHORT.FON"), -2);
  Write("WIDE.FON", header + Body(12));
  EXPECT_EQ(LoadBitmapFont("WIDE.FON"), -2);
  // The good font is still loaded after the failures.
  EXPECT_EQ(bitmap_font.widths[int('A')], 5);
}

TEST_F(FontFileTest, TheBuiltFontHasTheProgramsGlyphs) {
  dos::set_game_directory(BuiltHome());
  ASSERT_EQ(LoadDefaultFont(), 0);
  EXPECT_EQ(bitmap_font.glyph_width, 8);
  // Letters, the figurines, the one-half glyph, the menu and clock marks all have ink.
  for (int c : {int('A'), int('g'), 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xAB, 0xD7, 0xFC, 0xFD, 0xF6, 0x11, 0xCA, 0xC9}) {
    int ink = 0;
    for (int r = 0; r < 16; ++r) ink |= bitmap_font.glyphs[c * 16 + r];
    EXPECT_NE(ink, 0) << std::hex << c;
    EXPECT_GE(bitmap_font.widths[c], 1);
  }
  EXPECT_LT(bitmap_font.widths[int('i')], bitmap_font.widths[int('W')]);
}

}  // namespace
