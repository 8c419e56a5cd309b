/*
 * Measures and draws text in the loaded bitmap font. Text is first rendered into the 640 x 16
 * pixels of text_line_image, column 0 at the left, and then put on the screen in one block, either
 * whole or masked. The global fixed-width, alignment and colour settings steer the public draw
 * calls, while render and glyph_row do the per-pixel work for all of them. Letter-sprite titles
 * fall back to the bitmap font when no sprite font is loaded.
 */
#include "ui/font.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ui/blit.h"
#include "ui/image.h"
#include "ui/image_ops.h"
#include "ui/piece_set.h"
#include "ui/screen.h"

BitmapFont bitmap_font{};
Image* text_line_image = nullptr;
uint8_t fixed_width_text = 0;
uint8_t text_align_horizontal = 1;
uint8_t text_align_vertical = 1;
uint8_t drawing_colour = 0;
uint8_t second_drawing_colour = 15;

namespace {

int advance(unsigned char c) { return bitmap_font.widths[c]; }

// Proportional cells add one blank column after the glyph's advance width; fixed cells are always
// 8 wide.
int char_cell(unsigned char c, bool fixed) { return fixed ? 8 : advance(c) + 1; }

int text_width(const char* text, bool fixed) {
  return fixed ? 8 * int(std::strlen(text)) : TextPixelWidth(text);
}

// The row byte of glyph c at row r, shifted for the cell.
uint32_t glyph_row(unsigned char c, int r, bool fixed) {
  // Only the first byte of each glyph row is read, so at most 8 columns, and rows past the font's
  // height come out blank. In fixed mode the row is shifted left by 4 - advance/2 (bit i is column
  // i), which moves a glyph of advance 4 two columns right, into the middle of its cell.
  if (!bitmap_font.glyphs || r >= bitmap_font.glyph_height) return 0;
  uint32_t bits = bitmap_font.glyphs[(size_t(c) * bitmap_font.glyph_height + r) *
                                     bitmap_font.bytes_per_row];
  if (fixed) bits <<= std::max(0, 4 - advance(c) / 2);
  return bits;
}

// Renders text into the line buffer from x0, cell by cell while a cell starts inside the
// field; opaque writes every pixel of a cell. Nothing is written past the buffer's 640 columns.
int render(const char* text, int colour, int background, int field_width, int x0, bool fixed,
           bool opaque) {
  uint8_t* buffer = text_line_image ? text_line_image->pixels : nullptr;
  if (!buffer) return x0;
  // A cell is started only while x is inside the field, but a started cell is drawn whole up to
  // the buffer's last column, so the returned x can pass field_width.
  int limit = std::min(field_width, kLineBufferWidth);
  int x = x0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && x < limit; ++p) {
    int cell = char_cell(*p, fixed);
    int visible = std::min(cell, kLineBufferWidth - x);
    for (int r = 0; r < kLineBufferRows; ++r) {
      uint32_t bits = glyph_row(*p, r, fixed);
      uint8_t* out = buffer + size_t(r) * kLineBufferWidth + x;
      for (int i = 0; i < visible; ++i) {
        // Bit i is the cell's column i; with opaque false only ink pixels change, so whatever the
        // buffer held shows through.
        bool ink = (bits >> i) & 1;
        if (ink)
          out[i] = uint8_t(colour);
        else if (opaque)
          out[i] = uint8_t(background);
      }
    }
    x += cell;
  }
  return x;
}

void put_buffer(int x, int y, int width, bool masked) {
  // Without the line image, or with a width of 0 or less, nothing is put.
  if (!text_line_image || width <= 0) return;
  width = std::min(width, kLineBufferWidth);
  if (masked)
    MaskedPut(text_line_image, x, y, width, kLineBufferRows);
  else
    PutHook(text_line_image, x, y, x + width - 1, y + kLineBufferRows - 1);
}

// An n of 0 or less, or one not shorter than the text, keeps the whole text: prefix("abc", 2) is
// "ab", prefix("abc", 0) is "abc".
std::string prefix(const char* text, int n) {
  size_t len = std::strlen(text);
  if (n > 0 && size_t(n) < len) len = size_t(n);
  return std::string(text, len);
}

}  // namespace

bool CreateTextLineImage() {
  // Calling it again keeps the existing image; a new one starts all 0.
  if (text_line_image) return true;
  text_line_image = CreateImage(kLineBufferWidth, kLineBufferRows);
  if (text_line_image) std::memset(text_line_image->pixels, 0, kLineBufferWidth * kLineBufferRows);
  return text_line_image != nullptr;
}

int TextPixelWidth(const char* text) {
  int w = 0;
  // Always proportional, whatever fixed_width_text says.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) w += advance(*p) + 1;
  return w;
}

int TextFitCount(const char* text, int limit) {
  // Returns 0 both when the whole text fits and when not even its first character does. Otherwise
  // it returns the count of leading characters whose summed cells stay below limit: cells of 6 and
  // a limit of 20 give 3 (6, 12, 18; 24 stops).
  if (TextPixelWidth(text) <= limit) return 0;
  int w = 0, n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    w += advance(*p) + 1;
    if (w >= limit) break;
    ++n;
  }
  return n;
}

int TextPrefixWidth(const char* text, int n) {
  return text_width(prefix(text, n).c_str(), fixed_width_text != 0);
}

void DrawTextOpaque(const char* text, int colour, int background, int field_width, bool fixed) {
  int x = render(text, colour, background, field_width, 0, fixed, true);
  // The rest of the field after the last cell is painted with background, so the field's earlier
  // content is wiped; nothing is painted when the text already reached the field's end.
  if (!text_line_image || x >= field_width) return;
  int end = std::min(field_width, kLineBufferWidth);
  for (int r = 0; r < kLineBufferRows; ++r)
    std::memset(text_line_image->pixels + size_t(r) * kLineBufferWidth + x, background, size_t(end - x));
}

void DrawTextTransparent(const char* text, int colour, int field_width, int x0, bool fixed) {
  render(text, colour, 0, field_width, x0, fixed, false);
}

void DrawTextField(int x, int y, const char* text, int width, int colour, int background) {
  bool fixed = fixed_width_text != 0;
  if (width <= 0) width = text_width(text, fixed);
  width = std::min(width, kLineBufferWidth);
  DrawTextOpaque(text, colour, background, width, fixed);
  put_buffer(x, y, width, false);
}

void DrawTextOver(int x, int y, const char* text, int width, int colour, const Image* background) {
  if (!background) {
    // Without a background image the text is drawn as an opaque field in the face colour.
    DrawTextField(x, y, text, width, colour, ui_face_colour);
    return;
  }
  bool fixed = fixed_width_text != 0;
  if (width <= 0) width = text_width(text, fixed);
  width = std::min(width, kLineBufferWidth);
  if (!text_line_image) return;
  // The background is tiled into the buffer first and the text drawn over it transparently, so
  // both go to the screen in one put.
  TileIntoImage(text_line_image, background,
                Rect{int16_t(x), int16_t(y), int16_t(x + width - 1), int16_t(y + kLineBufferRows - 1)});
  DrawTextTransparent(text, colour, width, 0, fixed);
  put_buffer(x, y, width, false);
}

void DrawText(int x, int y, const char* text) { DrawTextWithin(x, y, text, kLineBufferWidth); }

void DrawTextWithin(int x, int y, const char* text, int max_width) {
  if (!text || !*text || max_width <= 0) return;
  bool fixed = fixed_width_text != 0;
  // The width used for alignment is the text's own width, capped at the buffer and at max_width.
  int width = std::min({text_width(text, fixed), kLineBufferWidth, max_width});
  // Alignment moves the anchor: right end subtracts the width, centre half of it. Vertical bottom
  // moves up 16 rows and middle 8, so a bottom-aligned y of 100 puts the rows at 84..99.
  if (text_align_horizontal == 2)
    x -= width;
  else if (text_align_horizontal == 3)
    x -= width / 2;
  if (text_align_vertical == 2)
    y -= 16;
  else if (text_align_vertical == 3)
    y -= 8;
  // Cells are written opaque with background 0, and the buffer is then put masked.
  DrawTextOpaque(text, drawing_colour, 0, width, fixed);
  put_buffer(x, y, width, true);
}

void DrawTextPrefix(int x, int y, const char* text, int n) { DrawText(x, y, prefix(text, n).c_str()); }

void DrawTextOverPrefix(int x, int y, const char* text, int width, int colour, int n) {
  DrawTextOver(x, y, prefix(text, n).c_str(), width, colour, image_table[kSlotBackgroundTexture]);
}

int SpriteIndex(int character) {
  unsigned char c = uint8_t(character);
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return 26 + c - 'a';
  // These four codes reuse the slots of 'e' (26 + 4 = 30) and 'a' (26); any other code, space
  // included, maps to slot 0, the 'A' sprite.
  if (c == 0x82 || c == 0x8A) return 30;
  if (c == 0x85 || c == 0xA0) return 26;
  return 0;
}

int SpriteTextWidth(const char* text) {
  if (!sprite_font) return text_width(text, fixed_width_text != 0);
  int w = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const Image* sprite = letter_sprites[SpriteIndex(*p)];
    if (sprite) w += sprite->width;
  }
  return w;
}

int DrawSpriteText(int x, int y, const char* text) {
  if (!sprite_font) {
    // Without sprites the bitmap text is moved down by half the letter height less 8, which is
    // half of the 16 buffer rows.
    DrawText(x, y + letter_height / 2 - 8, text);
    return x + text_width(text, fixed_width_text != 0);
  }
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const Image* sprite = letter_sprites[SpriteIndex(*p)];
    if (!sprite) continue;
    // A space draws nothing but still advances by the width of sprite 0.
    if (*p != ' ') MaskedPut(sprite, x, y, 0, 0);
    x += sprite->width;
  }
  return x;
}
