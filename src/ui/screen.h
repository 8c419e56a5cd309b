// The 640 x 480 x 256 screen: VESA probing and mode information, the row tables of the banked
// drawing routines, reading a pixel back, and the palette (colour curve, DAC, fades, dimming,
// the palette and interface colours of a view mode).
#pragma once

#include <cstdint>

struct Image;

constexpr int kScreenRows = 480;
constexpr int kScreenColumns = 640;

extern uint8_t have_vesa_bios;
extern uint16_t bytes_per_line;
extern uint8_t read_through_window_b;

// Row tables: the bank and the 16-bit offset inside it of the first byte of each row.
extern uint16_t row_bank[kScreenRows];
extern uint16_t row_offset[kScreenRows];

// The drawing hooks the library calls for images and fills.
struct DrawingHooks {
  int row_stride;
  void (*put)(const Image* image, int x1, int y1, int x2, int y2);
  void (*fill)(int x, int y, int w, int h, int colour);
  void (*masked_put)(const Image* image, int x, int y, int w, int h);
  void (*unused1)();
  void (*unused2)();
  int background_index;
  int pixel_size;
};
extern DrawingHooks drawing_hooks;

// Palette state.
extern uint8_t current_palette[768];  // 8-bit red, green, blue
extern int32_t palette_gain;          // 256 = neutral
extern int32_t palette_saturation;    // 256 = neutral
extern uint8_t faded_in;

// Interface colours of the view mode (palette indices).
extern uint8_t ui_light_colour;
extern uint8_t ui_dark_colour;
extern uint8_t ui_face_colour;
extern uint8_t panel_text_colour;
extern uint8_t menu_colour;
extern uint8_t background_colour;

uint8_t ProbeVesa();
void ReadVesaModeInfo();
void InstallDrawingHooks();
int ReadPixel(int x, int y);
// The read-back test of the bank switching; true when it passes.
bool BankReadBackTest();

// One entry of the colour curve at level 1..64: 8-bit r, g, b in, 6-bit DAC values out.
void ColourCurve(const uint8_t rgb[3], int level, uint8_t dac[3]);
void SetPaletteLevel(const uint8_t palette[768], int level);
void FadeIn();
void FadeOut();
void DimPalette();
void UndimPalette();
void SelectViewPalette();
void SetDacBlockBios(int count, const uint8_t* table);
void SetDacEntries(int count, const uint8_t* table);
