// Reads the 8-bit palette PNG files the headless platform writes (its png script step,
// headless::write_png), for tests that look at a whole program's screen.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace test_support {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // palette indices, row by row
  std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue of each entry
  bool ok() const { return width > 0 && pixels.size() == size_t(width) * size_t(height); }
  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Not ok() when the file is missing or not an 8-bit palette PNG.
IndexedImage ReadIndexedPng(const std::filesystem::path& path);

}  // namespace test_support
