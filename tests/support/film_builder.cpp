#include "support/film_builder.h"

#include <cstddef>

namespace test_support {
namespace {

constexpr uint16_t kFliMagic = 0xAF11;
constexpr uint16_t kFrameMagic = 0xF1FA;
constexpr uint16_t kColor64 = 11;
constexpr uint16_t kCopy = 16;

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put_at32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

void chunk(std::vector<uint8_t>& out, uint16_t type, const std::vector<uint8_t>& data) {
  put32(out, uint32_t(data.size() + 6));
  put16(out, type);
  out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

std::vector<uint8_t> SimpleFilm(int frames, int width, int height) {
  std::vector<uint8_t> out(128, 0);
  out[4] = uint8_t(kFliMagic);
  out[5] = uint8_t(kFliMagic >> 8);
  out[6] = uint8_t(frames);
  out[7] = uint8_t(frames >> 8);
  out[8] = uint8_t(width);
  out[9] = uint8_t(width >> 8);
  out[10] = uint8_t(height);
  out[11] = uint8_t(height >> 8);
  out[12] = 8;  // depth
  for (int f = 0; f < frames; ++f) {
    size_t start = out.size();
    put32(out, 0);
    put16(out, kFrameMagic);
    put16(out, f == 0 ? 2 : 1);
    out.insert(out.end(), 8, 0);
    if (f == 0) {
      std::vector<uint8_t> p = {1, 0, 0, 0};  // one packet: skip 0, count 0 (256 colours)
      for (int i = 0; i < 256; ++i) {
        p.push_back(uint8_t(i & 63));
        p.push_back(uint8_t((i >> 2) & 63));
        p.push_back(uint8_t((255 - i) & 63));
      }
      chunk(out, kColor64, p);
    }
    chunk(out, kCopy, std::vector<uint8_t>(size_t(width) * height, uint8_t((f + 1) & 0xFF)));
    put_at32(out, start, uint32_t(out.size() - start));
  }
  put_at32(out, 0, uint32_t(out.size()));
  return out;
}

}  // namespace test_support
