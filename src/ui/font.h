// The bitmap font and text drawing: measuring, rendering into the 640 x 16 line buffer (the
// pixels of the text line image) and putting the buffer on the screen, opaque or masked; and
// the letter-sprite titles.
#pragma once

#include <cstdint>

struct Image;

struct BitmapFont {
  uint8_t widths[256];  // advance width of each character code
  uint8_t* glyphs;      // 256 glyphs of glyph_height rows of bytes_per_row bytes
  int bytes_per_row;
  int glyph_width;
  int glyph_height;
};
extern BitmapFont bitmap_font;

constexpr int kLineBufferWidth = 640;
constexpr int kLineBufferRows = 16;

// The 640 x 16 image whose pixels are the line buffer (made by graphics start-up).
extern Image* text_line_image;
bool CreateTextLineImage();

// 1: every character is an 8-pixel cell; 0: proportional.
extern uint8_t fixed_width_text;
// DrawText alignment: horizontal 2 right end, 3 centre, else left; vertical 2 bottom,
// 3 middle, else top.
extern uint8_t text_align_horizontal;
extern uint8_t text_align_vertical;
// The library's drawing colour and second colour.
extern uint8_t drawing_colour;
extern uint8_t second_drawing_colour;

int TextPixelWidth(const char* text);
int TextFitCount(const char* text, int limit);
int TextPrefixWidth(const char* text, int n);
void DrawTextOpaque(const char* text, int colour, int background, int field_width, bool fixed);
void DrawTextTransparent(const char* text, int colour, int field_width, int x0, bool fixed);
void DrawTextField(int x, int y, const char* text, int width, int colour, int background);
void DrawTextOver(int x, int y, const char* text, int width, int colour, const Image* background);
void DrawText(int x, int y, const char* text);
// DrawText with the text cut after `max_width` pixels: its end is never drawn past them.
void DrawTextWithin(int x, int y, const char* text, int max_width);
void DrawTextPrefix(int x, int y, const char* text, int n);
void DrawTextOverPrefix(int x, int y, const char* text, int width, int colour, int n);
int SpriteTextWidth(const char* text);
int DrawSpriteText(int x, int y, const char* text);
int SpriteIndex(int character);
