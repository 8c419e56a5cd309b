/*
 * Loads a bitmap font file into bitmap_font. It checks the header text's running digest, reads the
 * size words, the 256 advance widths and the glyph rows, and only then replaces the previous
 * glyphs, so any failure leaves the font in use unchanged.
 */
#include "ui/font_loader.h"

#include <cstring>
#include <new>

#include "platform/dos_files.h"
#include "ui/font.h"
#include "ui/font_format.h"

namespace {

bool read_u16(dos::File& file, int* value) {
  uint8_t b[2];
  if (file.read(b, 2) != 2) return false;
  *value = b[0] | (b[1] << 8);
  return true;
}

}  // namespace

int LoadBitmapFont(const char* path) {
  auto file = dos::File::open(path, "rb");
  if (!file) return -1;
  uint16_t digest = kFontDigestStart;
  // Bytes up to and including the first 0x1A are digested; end of file before it counts as a bad
  // header.
  for (;;) {
    int c = file->getc();
    if (c == EOF) return -2;
    digest = FontDigestStep(digest, uint8_t(c));
    if (c == 0x1A) break;
  }
  if (digest != kFontHeaderDigest) return -2;
  int height = 0, unused = 0, width = 0;
  if (!read_u16(*file, &height) || !read_u16(*file, &unused) || !read_u16(*file, &width)) return -2;
  // A font this program can draw: at most 8 pixels wide, at most 16 rows.
  if (width < 1 || width > 8 || height < 1 || height > 16) return -2;
  uint8_t widths[256];
  if (file->read(widths, sizeof widths) != sizeof widths) return -2;
  // With width at most 8 this is always 1, so the glyph block is 256 x height bytes.
  int bytes_per_row = (width + 7) / 8;
  size_t size = size_t(bytes_per_row) * 256 * size_t(height);
  uint8_t* glyphs = new (std::nothrow) uint8_t[size];
  if (!glyphs) return -3;
  if (file->read(glyphs, size) != size) {
    delete[] glyphs;
    return -2;
  }
  // No advance may exceed the glyph width, so proportional cells never outrun their glyph.
  for (uint8_t& w : widths)
    if (w > width) w = uint8_t(width);
  delete[] bitmap_font.glyphs;
  std::memcpy(bitmap_font.widths, widths, sizeof widths);
  bitmap_font.glyphs = glyphs;
  bitmap_font.bytes_per_row = bytes_per_row;
  bitmap_font.glyph_width = width;
  bitmap_font.glyph_height = height;
  return 0;
}

// Any failure code, -1 to -3, becomes 1.
int LoadDefaultFont() { return LoadBitmapFont("DATAFILE\\8X16.FON") != 0; }
