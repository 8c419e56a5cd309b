// Reads the glyph text files of data/font (one glyph: "0xHH [advance N]" then 16 rows of
// X and .; lines starting with ';' are comments). Later files replace glyphs of earlier ones.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// One glyph as parsed; present marks codes that some file defined, so a code no file mentions can
// be told apart from a blank glyph.
struct GlyphText {
  bool present = false;
  int advance = 4;
  std::array<uint8_t, 16> rows{};  // bit 7 = leftmost pixel
};

inline void ReadGlyphText(const std::string& path, std::array<GlyphText, 256>& glyphs) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string line;
  int line_no = 0;
  auto fail = [&](const std::string& why) {
    throw std::runtime_error(path + ":" + std::to_string(line_no) + ": " + why);
  };
  while (std::getline(in, line)) {
    ++line_no;
    if (line.empty() || line[0] == ';') continue;
    if (line.rfind("0x", 0) != 0) fail("expected a glyph header");
    // The two characters after "0x" are read as hex, so a header "0x41 advance 5" gives code 65
    // and advance 5.
    int code = std::stoi(line.substr(2, 2), nullptr, 16);
    int advance = -1;
    size_t a = line.find("advance");
    if (a != std::string::npos) advance = std::stoi(line.substr(a + 7));
    GlyphText g;
    g.present = true;
    // All rows are ORed together, so the rightmost inked column over the whole glyph sets the
    // default advance.
    int ink = 0;
    for (int r = 0; r < 16; ++r) {
      if (!std::getline(in, line)) fail("short glyph");
      ++line_no;
      if (line.size() < 8) fail("row shorter than 8 columns");
      uint8_t bits = 0;
      for (int c = 0; c < 8; ++c)
        if (line[c] == 'X') bits |= uint8_t(0x80 >> c);
      g.rows[size_t(r)] = bits;
      ink |= bits;
    }
    // Without an explicit advance the glyph gets its rightmost inked column plus one: ink 0x38
    // (columns 2 to 4) gives 5, and a glyph with no ink keeps 4.
    if (advance < 0) {
      advance = 4;
      for (int c = 7; c >= 0; --c)
        if (ink & (0x80 >> c)) {
          advance = c + 1;
          break;
        }
    }
    if (advance < 1 || advance > 8) fail("advance out of range");
    g.advance = advance;
    // The whole entry is replaced, so a later file's glyph wins over an earlier one for the same
    // code.
    glyphs[size_t(code)] = g;
  }
}
