// Writes FLI and FLC films: the file header, frames and the chunk encoders (palettes, byte
// runs, uncompressed pictures, line and word deltas against the previous picture).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace film {

enum ChunkType : uint16_t {
  kColor256 = 4,
  kWordDelta = 7,
  kColor64 = 11,
  kLineDelta = 12,
  kBlack = 13,
  kByteRun = 15,
  kCopy = 16,
};

struct Chunk {
  uint16_t type = kBlack;
  std::vector<uint8_t> data;
};

// A picture: width x height palette indices, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  uint8_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// 256 entries of 6-bit red, green, blue.
using Palette = std::array<uint8_t, 768>;

// Palette entries first .. first + count - 1 (count 1..256) in one packet; kColor64 stores the
// 6-bit values, kColor256 widens them to 8 bits.
Chunk palette_chunk(ChunkType type, const Palette& palette, int first, int count);
// Several packets: pairs of (skip, count) walked from entry 0.
Chunk palette_chunk(ChunkType type, const Palette& palette,
                    std::span<const std::pair<int, int>> packets);
Chunk black_chunk();
Chunk copy_chunk(const Picture& picture);
Chunk byte_run_chunk(const Picture& picture);
Chunk line_delta_chunk(const Picture& previous, const Picture& current);
// Needs an even width.
Chunk word_delta_chunk(const Picture& previous, const Picture& current);

class FilmWriter {
 public:
  FilmWriter(bool flc, int width, int height) : flc_(flc), width_(width), height_(height) {}
  void add_frame(std::vector<Chunk> chunks);
  std::vector<uint8_t> bytes() const;

 private:
  bool flc_;
  int width_;
  int height_;
  std::vector<std::vector<uint8_t>> frames_;
};

}  // namespace film
