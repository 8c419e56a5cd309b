/*
 * Sets up and drives the 640 x 480 x 256 screen. ProbeVesa asks the platform whether a VESA BIOS
 * answers. ReadVesaModeInfo then takes the window attributes, line length and granularity,
 * installs the drawing hooks and row tables, and checks bank switching with a read-back test. For
 * the palette, current_palette holds 8-bit colours that ColourCurve turns into 6-bit DAC values at
 * a level from 1 to 64. Fades step that level by 4, and faded_in keeps FadeIn and FadeOut from
 * repeating.
 */
#include "ui/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "system/program_settings.h"
#include "ui/blit.h"
#include "ui/gfx_library.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/ui_services.h"

uint8_t have_vesa_bios = 0;
uint16_t bytes_per_line = 640;
uint8_t read_through_window_b = 0;
uint16_t row_bank[kScreenRows];
uint16_t row_offset[kScreenRows];
DrawingHooks drawing_hooks{640, nullptr, nullptr, nullptr, nullptr, nullptr, 10, 8};

uint8_t current_palette[768];
int32_t palette_gain = 256;
int32_t palette_saturation = 256;
uint8_t faded_in = 0;

uint8_t ui_light_colour = 15;
uint8_t ui_dark_colour = 0;
uint8_t ui_face_colour = 7;
uint8_t panel_text_colour = 15;
uint8_t menu_colour = 7;
uint8_t background_colour = 10;

namespace {

bool no_fade() { return (command_line_options & kOptionNoFade) != 0; }

void nothing() {}

// The time one DAC step takes on the card (256 entries, one per horizontal blanking).
constexpr uint32_t kFadeStepMs = 8;

constexpr uint16_t kInputStatusPort = 0x3DA;
constexpr uint16_t kAttributePort = 0x3C0;
constexpr uint8_t kAttrOverscanIndex = 0x31;  // overscan register, palette access kept on

// One step of a fade; without an initialised platform nothing is presented or waited for, so the
// fade completes at once.
void fade_step(int level) {
  SetPaletteLevel(current_palette, level);
  if (platform::initialised()) {
    platform::present();
    platform::sleep_ms(kFadeStepMs);
  }
}

}  // namespace

uint8_t ProbeVesa() {
  // The 4F00h call into a conventional-memory block; the platform answers for the BIOS.
  have_vesa_bios = 0;
  platform::VesaInfo info;
  // The comma expression calls vesa_info only after initialised() is true.
  bool answered = platform::initialised() && (info = platform::vesa_info(), info.present);
  if (answered) {
    have_vesa_bios = 1;
    ui_log("VESA found\n");
    // The OEM text gets its own line in the log.
    std::string oem = info.oem + "\n";
    ui_log(oem.c_str());
  } else {
    ui_log("No VESA found\n");
  }
  return have_vesa_bios;
}

void ReadVesaModeInfo() {
  platform::VesaInfo info = platform::vesa_info();
  // Bit 0x2 of a window's attributes marks it readable; reads go through window B only when A
  // cannot read and B can.
  bool a_reads = (info.window_a_attributes & 0x2) != 0;
  bool b_reads = (info.window_b_attributes & 0x2) != 0;
  if (!a_reads && b_reads) {
    ui_log("Forced read winb\n");
    read_through_window_b = 1;
  }
  bytes_per_line = info.bytes_per_line;
  // Granularity g KB gives the shift n with 2^n = 64 / g. Other values (including 0) keep
  // the library's shift.
  int g = info.granularity_kb;
  int shift = -1;
  // Example: g = 16 matches at n = 2, because 64 >> 2 = 16, giving shift 2. A g of 48 or 0 matches
  // no n, so the shift is kept.
  for (int n = 0; n <= 6; ++n)
    if ((64 >> n) == g && (g << n) == 64) shift = n;
  if (shift >= 0) {
    if (shift != gfx::bank_shift) ui_log("Forced granularity\n");
    gfx::bank_shift = shift;
  }
  // The read-back test draws through BankedFillRect, so the hooks and row tables must be in place
  // first.
  InstallDrawingHooks();
  if (!BankReadBackTest()) {
    gfx::bank_switch_routine = gfx::vesa_bank_switch;
    ui_log("Forced vesa paging\n");
  }
  if (bytes_per_line == 800) {
    ui_log("Forced 800 bytes line\n");
    gfx::set_line_length(800);
  } else if (bytes_per_line == 1024) {
    ui_log("Forced 1024 bytes line\n");
    gfx::set_line_length(1024);
  } else if (bytes_per_line == 640) {
    gfx::set_line_length(640);
  }
}

bool BankReadBackTest() {
  // The fill and the two lines clear every pixel except the bottom-right one, which lies in the
  // last bank; reading 31 back shows that the bank written is the bank read.
  gfx::put_pixel(639, 479, 31);
  BankedFillRect(0, 0, 639, 479, 0);
  gfx::line(639, 0, 639, 478, 0);
  gfx::line(0, 479, 638, 479, 0);
  return ReadPixel(639, 479) == 31;
}

void InstallDrawingHooks() {
  drawing_hooks.row_stride = bytes_per_line;
  drawing_hooks.put = PutHook;
  drawing_hooks.fill = BankedFillRect;
  drawing_hooks.masked_put = MaskedPut;
  drawing_hooks.unused1 = nothing;
  drawing_hooks.unused2 = nothing;
  drawing_hooks.background_index = 10;
  drawing_hooks.pixel_size = 8;
  BankedInitRows();
  for (int y = 0; y < kScreenRows; ++y)
    row_offset[y] = uint16_t((uint32_t(y) * bytes_per_line) & 0xFFFF);
}

int ReadPixel(int x, int y) {
  uint32_t o = uint32_t(y) * bytes_per_line + uint32_t(x);
  // Example: (0, 103) gives o = 65920, so bank 1 and offset 384.
  int bank = int(o >> 16);
  if (read_through_window_b) {
    // Window B is positioned in granularity units, so the bank number is shifted.
    gfx::vesa_set_window(1, bank << gfx::bank_shift);
    return gfx::window_b_read(o & 0xFFFF);
  }
  gfx::select_bank(bank);
  uint8_t* p = gfx::window_a(o & 0xFFFF);
  return p ? *p : 0;
}

void ColourCurve(const uint8_t rgb[3], int level, uint8_t dac[3]) {
  int32_t c1[3], c2[3];
  for (int i = 0; i < 3; ++i) c1[i] = int32_t(rgb[i]) * level / 64;
  // Spread is the largest gap between two channels, so a grey (spread 0) is left unchanged by
  // saturation.
  int32_t spread = std::max({std::abs(c1[1] - c1[0]), std::abs(c1[2] - c1[1]),
                             std::abs(c1[2] - c1[0])});
  int32_t s = palette_saturation;
  // Example: c1 = (100, 50, 50), spread 50, s = 512 gives (119, 59, 59).
  for (int i = 0; i < 3; ++i) c2[i] = c1[i] + spread * (c1[i] * s / 256 - c1[i]) / 256;
  int32_t g = palette_gain;
  int32_t k = g;
  for (int i = 0; i < 3; ++i)
    if (c2[i] * g / 256 >= 256) k = std::min(k, 65280 / c2[i]);
  // Dividing by 4 turns the 8-bit range into the 6-bit DAC range.
  for (int i = 0; i < 3; ++i) dac[i] = uint8_t(std::clamp<int32_t>(c2[i] * k / 256 / 4, 0, 63));
}

void SetPaletteLevel(const uint8_t palette[768], int level) {
  uint8_t copy[768];
  // Level 0 is plain black and bypasses the curve, which takes levels 1 to 64.
  if (level == 0) {
    std::memset(copy, 0, sizeof copy);
  } else {
    for (int i = 0; i < 256; ++i) ColourCurve(palette + 3 * i, level, copy + 3 * i);
  }
  if (no_fade())
    SetDacBlockBios(256, copy);
  else
    SetDacEntries(256, copy);
}

void FadeIn() {
  if (faded_in) return;
  if (no_fade()) {
    SetPaletteLevel(current_palette, 64);
  } else {
    // Sixteen steps, from level 4 up to full level 64.
    for (int level = 4; level <= 64; level += 4) fade_step(level);
  }
  faded_in = 1;
}

void FadeOut() {
  if (!faded_in) return;
  if (!no_fade()) {
    for (int level = 60; level >= 0; level -= 4) fade_step(level);
  }
  faded_in = 0;
}

void DimPalette() {
  if (!faded_in || no_fade()) return;
  // Dims only down to level 16, a quarter of full brightness.
  for (int level = 60; level >= 16; level -= 4) fade_step(level);
}

void UndimPalette() {
  // Unlike DimPalette, this does not check faded_in.
  if (no_fade()) return;
  for (int level = 16; level <= 64; level += 4) fade_step(level);
}

void SelectViewPalette() {
  const PieceSetHeader& header = (view_mode == 0) ? piece_set_header_3d : piece_set_header_2d;
  const uint8_t* palette = (view_mode == 0) ? piece_set_palette_3d : piece_set_palette_2d;
  std::memcpy(current_palette, palette, 768);
  ui_light_colour = header.bytes[kHeaderLightColour];
  ui_dark_colour = header.bytes[kHeaderDarkColour];
  ui_face_colour = header.bytes[kHeaderFaceColour];
  menu_colour = header.bytes[kHeaderMenuColour];
  background_colour = header.bytes[kHeaderBackgroundColour];
  drawing_hooks.background_index = background_colour;
  // 24 bytes, that is eight colours, overwrite palette entries 2 to 9.
  std::memcpy(current_palette + 2 * 3, mono_colours, 24);
  panel_text_colour = ui_light_colour;
}

void SetDacBlockBios(int count, const uint8_t* table) {
  // The BIOS call starts outside vertical retrace; the wait is bounded so that a display
  // that never leaves retrace cannot hang the program.
  if (platform::initialised()) {
    for (int i = 0; i < 1000 && platform::in_vertical_retrace(); ++i) {
    }
    platform::set_palette(0, std::clamp(count, 0, 256), table);
  }
}

void SetDacEntries(int count, const uint8_t* table) {
  if (!platform::initialised()) return;
  // Reading the input status resets the attribute controller to its index; then the border.
  platform::port_in(kInputStatusPort);
  platform::port_out(kAttributePort, kAttrOverscanIndex);
  platform::port_out(kAttributePort, ui_dark_colour);
  platform::set_palette(0, std::clamp(count, 0, 256), table);
}
