// Builds DATAFILE\8X16.FON from the glyph text files.
//   makefont OUT.FON GLYPHS.txt [MORE.txt ...]
#include <cstdio>
#include <fstream>
#include <iostream>

#include "font_text.h"
#include "ui/font_format.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: makefont OUT.FON GLYPHS.txt [MORE.txt ...]\n";
    return 2;
  }
  std::array<GlyphText, 256> glyphs{};
  try {
    // Files are read in argument order so later ones replace earlier glyphs; any parse error stops
    // the tool before anything is written.
    for (int i = 2; i < argc; ++i) ReadGlyphText(argv[i], glyphs);
  } catch (const std::exception& e) {
    std::cerr << "makefont: " << e.what() << "\n";
    return 1;
  }
  // The layout is the header text, three little-endian 16-bit values (16, 0, 8), 256 advance
  // bytes, then 16 row bytes for each of the 256 codes.
  std::vector<uint8_t> out(kFontHeaderText.begin(), kFontHeaderText.end());
  auto put16 = [&](int v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
  put16(16);
  put16(0);
  put16(8);
  // Codes that no file defined get advance 4 and blank rows.
  for (const GlyphText& g : glyphs) out.push_back(uint8_t(g.present ? g.advance : 4));
  for (const GlyphText& g : glyphs)
    for (uint8_t row : g.rows) {
      // File rows keep the leftmost pixel in bit 0.
      uint8_t flipped = 0;
      for (int c = 0; c < 8; ++c)
        if (row & (0x80 >> c)) flipped |= uint8_t(1 << c);
      out.push_back(flipped);
    }
  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  // The stream is checked once after the write, so a failed open is caught here as well.
  if (!file) {
    std::cerr << "makefont: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
