// The colour curve, the DAC paths, fades and the VESA probe's log lines.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "support/ui_harness.h"
#include "system/program_settings.h"
#include "ui/gfx_library.h"
#include "ui/piece_set.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

namespace {


class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessScreen(BuiltHome());
    command_line_options = 0;
    palette_gain = palette_saturation = 256;
    faded_in = 0;
  }
  void TearDown() override {
    command_line_options = 0;
    palette_gain = palette_saturation = 256;
    faded_in = 0;
  }
  static void Dac(uint8_t out[768]) { platform::get_palette(0, 256, out); }
};

struct CurveCase {
  uint8_t rgb[3];
  int level, gain, saturation;
  uint8_t dac[3];
};

TEST_F(PaletteTest, ColourCurve) {
  const CurveCase cases[] = {
      {{255, 255, 255}, 64, 256, 256, {63, 63, 63}},
      {{128, 64, 32}, 64, 256, 256, {32, 16, 8}},
      {{128, 64, 32}, 32, 256, 256, {16, 8, 4}},
      // Gain 512 on a bright red: limited so that red stays at the top.
      {{200, 100, 50}, 64, 512, 256, {63, 31, 15}},
      {{100, 100, 100}, 64, 384, 256, {37, 37, 37}},
      // No saturation: a grey is unchanged, a colour moves toward it.
      {{120, 120, 120}, 64, 256, 0, {30, 30, 30}},
      {{200, 100, 0}, 64, 256, 0, {11, 5, 0}},
  };
  for (const CurveCase& c : cases) {
    palette_gain = c.gain;
    palette_saturation = c.saturation;
    uint8_t dac[3];
    ColourCurve(c.rgb, c.level, dac);
    EXPECT_EQ(dac[0], c.dac[0]) << int(c.rgb[0]) << " level " << c.level << " gain " << c.gain;
    EXPECT_EQ(dac[1], c.dac[1]);
    EXPECT_EQ(dac[2], c.dac[2]);
  }
}

TEST_F(PaletteTest, LevelZeroIsBlackWhateverTheSettings) {
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i * 7);
  palette_gain = 700;
  palette_saturation = 20;
  SetPaletteLevel(palette, 0);
  uint8_t dac[768];
  Dac(dac);
  for (uint8_t v : dac) ASSERT_EQ(v, 0);
}

// The per-entry DAC path also sets the border to the dark colour.
TEST_F(PaletteTest, DacEntriesWriteTheBorderColour) {
  uint8_t palette[768] = {};
  const uint8_t saved = ui_dark_colour;
  ui_dark_colour = 7;
  SetPaletteLevel(palette, 64);
  EXPECT_EQ(platform::border_colour(), 7);
  // A stray data write first does not leave the controller expecting data.
  platform::port_out(0x3C0, 0x11);
  ui_dark_colour = 9;
  SetDacEntries(1, palette);
  EXPECT_EQ(platform::border_colour(), 9);
  ui_dark_colour = saved;
}

TEST_F(PaletteTest, FadesFollowFadedInAndNofade) {
  for (int i = 0; i < 768; ++i) current_palette[i] = 200;
  uint8_t dac[768];
  FadeIn();
  EXPECT_EQ(faded_in, 1);
  Dac(dac);
  EXPECT_EQ(dac[0], 50);
  FadeOut();
  EXPECT_EQ(faded_in, 0);
  Dac(dac);
  EXPECT_EQ(dac[0], 0);
  DimPalette();  // nothing while faded out
  Dac(dac);
  EXPECT_EQ(dac[0], 0);

  command_line_options = kOptionNoFade;
  FadeIn();
  Dac(dac);
  EXPECT_EQ(dac[0], 50);
  FadeOut();  // with nofade only the flag changes; the colours stay
  EXPECT_EQ(faded_in, 0);
  Dac(dac);
  EXPECT_EQ(dac[0], 50);
  FadeIn();
  EXPECT_EQ(faded_in, 1);

  command_line_options = 0;
  DimPalette();
  Dac(dac);
  EXPECT_EQ(dac[0], 200 * 16 / 64 / 4);
  UndimPalette();
  Dac(dac);
  EXPECT_EQ(dac[0], 50);
}

TEST_F(PaletteTest, ViewPaletteTakesTheMonoColours) {
  for (int i = 0; i < 768; ++i) piece_set_palette_2d[i] = uint8_t(i);
  for (int i = 0; i < 24; ++i) mono_colours[i] = uint8_t(250 - i);
  piece_set_header_2d.bytes[kHeaderLightColour] = 11;
  piece_set_header_2d.bytes[kHeaderDarkColour] = 12;
  piece_set_header_2d.bytes[kHeaderFaceColour] = 13;
  piece_set_header_2d.bytes[kHeaderMenuColour] = 14;
  piece_set_header_2d.bytes[kHeaderBackgroundColour] = 10;
  SelectViewPalette();
  EXPECT_EQ(current_palette[5], 5);
  EXPECT_EQ(current_palette[6], 250);
  EXPECT_EQ(current_palette[29], 250 - 23);
  EXPECT_EQ(current_palette[30], 30);
  EXPECT_EQ(ui_light_colour, 11);
  EXPECT_EQ(panel_text_colour, 11);
  EXPECT_EQ(ui_dark_colour, 12);
  EXPECT_EQ(ui_face_colour, 13);
  EXPECT_EQ(menu_colour, 14);
  EXPECT_EQ(background_colour, 10);
}

TEST_F(PaletteTest, VesaProbeAndModeInformation) {
  CapturedLog().clear();
  ASSERT_EQ(ProbeVesa(), 1);
  ASSERT_GE(CapturedLog().size(), 2u);
  EXPECT_EQ(CapturedLog()[0], "VESA found\n");
  EXPECT_EQ(CapturedLog()[1], platform::vesa_info().oem + "\n");
  ASSERT_TRUE(gfx::set_mode(gfx::kMode640x480));
  CapturedLog().clear();
  ReadVesaModeInfo();
  EXPECT_EQ(bytes_per_line, platform::vesa_info().bytes_per_line);
  // The platform's card has a readable window A, 64 KB granularity and 640-byte lines: the
  // read-back test passes and nothing is forced.
  for (const std::string& line : CapturedLog()) EXPECT_EQ(line.find("Forced"), std::string::npos) << line;
  EXPECT_TRUE(BankReadBackTest());
  // A pixel drawn through the banks reads back through the banks.
  gfx::put_pixel(321, 400, 42);
  EXPECT_EQ(ReadPixel(321, 400), 42);
}

}  // namespace
