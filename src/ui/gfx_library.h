// The toolchain's graphics library as the screen layer sees it: mode setting, the 64 KB bank
// window over video memory with its bank-switch routine, granularity shift and chipset type,
// the pixel-address routines for line lengths of 640, 800 and 1024 bytes, and image get/put,
// pixels, lines and rectangles. Video memory is the platform framebuffer; every access is
// clipped to it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx {

constexpr int kModeText = 3;
constexpr int kMode640x480 = 0x101;

// Sets a video mode; false when the mode cannot be set.
bool set_mode(int mode);
int mode();
// The mode that was active when the program started (text).
int startup_mode();

// Library state the screen layer reads and sets.
using BankSwitchFn = void (*)(int bank);
extern BankSwitchFn bank_switch_routine;
extern int current_bank;
extern int bank_shift;    // a bank number is shifted left by it before the window call
extern int svga_chipset;  // 1 = VESA
void library_bank_switch(int bank);  // the library's own chipset routine
void vesa_bank_switch(int bank);     // the library's VESA paging routine
// Video BIOS 4F05h: positions window 0 (A) or 1 (B) at `position` granularity units.
void vesa_set_window(int window, int position);
// Selects a bank through bank_switch_routine.
void select_bank(int bank);

// Pixel-address routines: the line length the library assumes (640, 800 or 1024).
void set_line_length(int bytes);
int line_length();

// Video memory (the linear framebuffer behind the window).
uint8_t* video_memory();
size_t video_memory_size();
// Address of byte `offset` of window A (0..65535), or null when it lies outside video memory.
uint8_t* window_a(size_t offset);
// Bytes from `offset` of window A that lie in video memory (clipped to the window end too).
size_t window_a_span(size_t offset);
// Byte `offset` of window B, for reads; 0 outside video memory.
uint8_t window_b_read(size_t offset);
// Tells the platform the screen changed.
void mark_dirty();

// ImageBlock: width, height, 8, then the rows.
size_t image_size(int x1, int y1, int x2, int y2);
void get_image(int x1, int y1, int x2, int y2, uint8_t* block);
void put_image(int x, int y, const uint8_t* block);  // copy mode, clipped to the screen
void put_pixel(int x, int y, int colour);
int get_pixel(int x, int y);
void line(int x1, int y1, int x2, int y2, int colour);
void rectangle(int x1, int y1, int x2, int y2, int colour);
void bar(int x1, int y1, int x2, int y2, int colour);  // filled, inclusive

}  // namespace gfx
