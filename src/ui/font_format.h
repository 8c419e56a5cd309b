// The 8X16.FON layout shared by the font loader and the font generator: a text header ending
// in 0x1A whose 16-bit running digest must match, then height, an unused word, the glyph width,
// 256 advance widths and the glyph rows (bit 0 = leftmost pixel).
#pragma once

#include <cstdint>
#include <string_view>

constexpr uint16_t kFontDigestStart = 0x5A17;

// Rotate left by 5, then add the byte in with exclusive or.
constexpr uint16_t FontDigestStep(uint16_t digest, uint8_t byte) {
  return uint16_t(((digest << 5) | (digest >> 11)) ^ byte);
}

constexpr uint16_t FontDigest(std::string_view bytes) {
  uint16_t d = kFontDigestStart;
  for (char c : bytes) d = FontDigestStep(d, uint8_t(c));
  return d;
}

// The header our font files carry (its digest is the value the loader expects).
inline constexpr std::string_view kFontHeaderText =
    "8X16 screen font, code page 437, proportional widths\r\n\x1A";
inline constexpr uint16_t kFontHeaderDigest = 0x2227;
static_assert(FontDigest(kFontHeaderText) == kFontHeaderDigest, "font header digest");

constexpr int kFontGlyphCount = 256;
