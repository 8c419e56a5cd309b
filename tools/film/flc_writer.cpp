/*
 * Encodes pictures into FLI and FLC chunks and packs chunks into frames and a complete film. Each
 * encoder returns a Chunk holding a type and its payload. FilmWriter::add_frame wraps a frame's
 * chunks with their size headers and keeps the frame bytes, and bytes() puts the 128-byte file
 * header in front of all frames kept so far. Every multi-byte value is little-endian; counts and
 * sizes not known in advance are reserved as zeros and patched afterwards with set16 or set32. The
 * delta encoders assume previous and current have the same size.
 */
#include "flc_writer.h"

#include <algorithm>

namespace film {
namespace {

constexpr uint16_t kFliMagic = 0xAF11;
constexpr uint16_t kFlcMagic = 0xAF12;
constexpr uint16_t kFrameMagic = 0xF1FA;
constexpr size_t kHeaderSize = 128;
constexpr size_t kFrameHeaderSize = 16;
constexpr size_t kChunkHeaderSize = 6;
constexpr int kMaxLiteral = 127;     // a positive size byte
constexpr int kMaxRepeat = 127;      // byte-run repeat counts are positive
constexpr int kMaxNegativeRun = 128;  // a negative size byte
constexpr int kMaxSkip = 255;
constexpr int kMinRun = 3;
constexpr uint16_t kFliSpeedJiffies = 5;
constexpr uint16_t kFlcSpeedMs = 70;
constexpr uint16_t kDepth = 8;
constexpr uint16_t kHeaderFlags = 3;

// Writes the low 16 bits of v, low byte first.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
// Overwrites two bytes that already exist; used to patch counts and sizes once the data after them
// is written.
void set16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}
void set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  set16(out, at, v & 0xFFFF);
  set16(out, at + 2, v >> 16);
}

// Length of the run of values equal to row(x) starting at x. It is at least 1, at most limit, and
// stops at end. For 5, 5, 5, 7 from x = 0 it returns 3.
template <typename Row>
int equal_run(const Row& row, int x, int end, int limit) {
  int n = 1;
  while (x + n < end && n < limit && row(x + n) == row(x)) ++n;
  return n;
}

// One row of a byte-run chunk: a packet count byte, then packets. A positive size byte repeats the
// following value, and a negative one introduces that many literal values. A literal stretch ends
// before any run of three, so 1, 2, 4, 4, 4 gives 2, then 254, 1, 2, then 3, 4.
std::vector<uint8_t> byte_run_row(const Picture& p, int y) {
  std::vector<uint8_t> out;
  int packets = 0;
  auto px = [&](int x) { return p.at(x, y); };
  out.push_back(0);
  int x = 0;
  while (x < p.width) {
    int run = equal_run(px, x, p.width, kMaxRepeat);
    if (run >= kMinRun) {
      out.push_back(uint8_t(run));
      out.push_back(px(x));
      x += run;
    } else {
      int start = x;
      while (x < p.width && x - start < kMaxNegativeRun &&
             equal_run(px, x, p.width, kMinRun) < kMinRun)
        ++x;
      // -n stored as a byte; a stretch of 128 literals is written as 128.
      out.push_back(uint8_t(-(x - start)));
      for (int i = start; i < x; ++i) out.push_back(px(i));
    }
    ++packets;
  }
  out[0] = uint8_t(packets);
  return out;
}

}  // namespace

Chunk palette_chunk(ChunkType type, const Palette& palette,
                    std::span<const std::pair<int, int>> packets) {
  Chunk c{type, {}};
  put16(c.data, uint32_t(packets.size()));
  int index = 0;
  for (auto [skip, count] : packets) {
    // Skips count from the entry after the previous packet, so {0, 16}, {10, 100} writes entries
    // 0-15 and then 26-125; the index wraps at 256.
    index = (index + skip) & 0xFF;
    c.data.push_back(uint8_t(skip));
    // A count of 256 is stored as 0.
    c.data.push_back(uint8_t(count == 256 ? 0 : count));
    for (int i = 0; i < count; ++i, index = (index + 1) & 0xFF)
      for (int k = 0; k < 3; ++k) {
        uint8_t v = palette[index * 3 + k] & 0x3F;
        // kColor256 widens six bits to eight by repeating the top bits: 63 becomes 255 and 32
        // becomes 130.
        c.data.push_back(type == kColor64 ? v : uint8_t(v << 2 | v >> 4));
      }
  }
  return c;
}

Chunk palette_chunk(ChunkType type, const Palette& palette, int first, int count) {
  // The walk starts at entry 0, so a skip of first lands on entry first.
  const std::pair<int, int> one[] = {{first, count}};
  return palette_chunk(type, palette, one);
}

Chunk black_chunk() { return Chunk{kBlack, {}}; }

Chunk copy_chunk(const Picture& picture) { return Chunk{kCopy, picture.pixels}; }

Chunk byte_run_chunk(const Picture& picture) {
  Chunk c{kByteRun, {}};
  for (int y = 0; y < picture.height; ++y) {
    std::vector<uint8_t> row = byte_run_row(picture, y);
    c.data.insert(c.data.end(), row.begin(), row.end());
  }
  return c;
}

// Only rows from the first to the last changed row are coded, each with its own packet count byte;
// unchanged rows inside that range get count 0. The header holds the first row and the row count,
// 16 bits each, and is 0, 0 when nothing changed. In these packets a negative size repeats one
// value and a positive size copies literals, the reverse of byte runs.
Chunk line_delta_chunk(const Picture& previous, const Picture& current) {
  auto row_changed = [&](int y) {
    for (int x = 0; x < current.width; ++x)
      if (previous.at(x, y) != current.at(x, y)) return true;
    return false;
  };
  int first = 0, last = -1;
  while (first < current.height && !row_changed(first)) ++first;
  for (int y = current.height - 1; y >= first; --y)
    if (row_changed(y)) {
      last = y;
      break;
    }
  Chunk c{kLineDelta, {}};
  if (last < first) {
    put16(c.data, 0);
    put16(c.data, 0);
    return c;
  }
  put16(c.data, uint32_t(first));
  put16(c.data, uint32_t(last - first + 1));
  for (int y = first; y <= last; ++y) {
    auto px = [&](int x) { return current.at(x, y); };
    auto changed = [&](int x) { return previous.at(x, y) != current.at(x, y); };
    size_t count_at = c.data.size();
    c.data.push_back(0);
    int packets = 0, x = 0, skip = 0;
    while (x < current.width) {
      // Unchanged pixels only add to the skip; those at the end of a row are never written.
      if (!changed(x)) {
        ++skip;
        ++x;
        continue;
      }
      while (skip > kMaxSkip) {  // an empty packet carries a long skip
        // A skip of 300 gives one packet with skip 255 and size 0, then a skip of 45 on the real
        // packet.
        c.data.push_back(uint8_t(kMaxSkip));
        c.data.push_back(0);
        skip -= kMaxSkip;
        ++packets;
      }
      c.data.push_back(uint8_t(skip));
      skip = 0;
      // A run counts equal current pixels whether or not they changed, so it may rewrite unchanged
      // pixels with their own value.
      int run = equal_run(px, x, current.width, kMaxNegativeRun);
      if (run >= kMinRun) {
        c.data.push_back(uint8_t(-run));
        c.data.push_back(px(x));
        x += run;
      } else {
        // The literal stops at the first unchanged pixel or after kMaxLiteral pixels.
        int start = x;
        while (x < current.width && x - start < kMaxLiteral && changed(x)) ++x;
        c.data.push_back(uint8_t(x - start));
        for (int i = start; i < x; ++i) c.data.push_back(px(i));
      }
      ++packets;
    }
    c.data[count_at] = uint8_t(packets);
  }
  return c;
}

// Works on pixel pairs, with the left pixel in the low byte; with an odd width the last column is
// never compared. The chunk starts with the number of coded lines, patched at the end. Before each
// changed row, any gap since the last coded row is written as a negative 16-bit line count,
// followed by the row's 16-bit packet count. Skips are written in pixels, so one packet skips at
// most 127 words.
Chunk word_delta_chunk(const Picture& previous, const Picture& current) {
  const int words = current.width / 2;
  auto word = [](const Picture& p, int w, int y) {
    return uint16_t(p.at(2 * w, y) | p.at(2 * w + 1, y) << 8);
  };
  Chunk c{kWordDelta, {}};
  put16(c.data, 0);
  int lines = 0, next_row = 0;
  for (int y = 0; y < current.height; ++y) {
    auto cur = [&](int w) { return word(current, w, y); };
    auto changed = [&](int w) { return word(previous, w, y) != cur(w); };
    bool any = false;
    for (int w = 0; w < words && !any; ++w) any = changed(w);
    if (!any) continue;
    // After rows 0 and 1 are coded, a change on row 5 writes -3, that is 0xFFFD.
    if (y > next_row) put16(c.data, uint16_t(-(y - next_row)));  // skip the unchanged lines
    next_row = y + 1;
    ++lines;
    size_t count_at = c.data.size();
    put16(c.data, 0);
    int packets = 0, w = 0, skip = 0;
    const int max_skip_words = kMaxSkip / 2;
    while (w < words) {
      if (!changed(w)) {
        ++skip;
        ++w;
        continue;
      }
      while (skip > max_skip_words) {
        c.data.push_back(uint8_t(2 * max_skip_words));
        c.data.push_back(0);
        skip -= max_skip_words;
        ++packets;
      }
      c.data.push_back(uint8_t(2 * skip));
      skip = 0;
      int run = equal_run(cur, w, words, kMaxNegativeRun);
      // Here two equal words already make a run.
      if (run >= 2) {
        c.data.push_back(uint8_t(-run));
        put16(c.data, cur(w));
        w += run;
      } else {
        int start = w;
        // Past its first word, the literal stops where two equal words begin, at an unchanged
        // word, or after kMaxLiteral words.
        while (w < words && w - start < kMaxLiteral && changed(w) &&
               (w == start || equal_run(cur, w, words, 2) < 2))
          ++w;
        c.data.push_back(uint8_t(w - start));
        for (int i = start; i < w; ++i) put16(c.data, cur(i));
      }
      ++packets;
    }
    set16(c.data, count_at, uint32_t(packets));
  }
  set16(c.data, 0, uint32_t(lines));
  return c;
}

// A frame is a 16-byte header holding the frame size, patched last, the frame magic and the chunk
// count. Each chunk follows as a 32-bit size, which counts its 6-byte header and any pad byte,
// then a 16-bit type and the data.
void FilmWriter::add_frame(std::vector<Chunk> chunks) {
  std::vector<uint8_t> f;
  put32(f, 0);
  put16(f, kFrameMagic);
  put16(f, uint32_t(chunks.size()));
  f.resize(kFrameHeaderSize, 0);
  for (const Chunk& c : chunks) {
    size_t size = kChunkHeaderSize + c.data.size();
    // For 7 data bytes the size is 13, and 14 is written with a zero pad byte.
    size_t padded = size + (size & 1);  // chunks keep an even length
    put32(f, uint32_t(padded));
    put16(f, c.type);
    f.insert(f.end(), c.data.begin(), c.data.end());
    if (padded != size) f.push_back(0);
  }
  set32(f, 0, uint32_t(f.size()));
  frames_.push_back(std::move(f));
}

// The header stays zero except for these fields: file size at 0, patched once all frames are
// appended; magic at 4; frame count at 6; width, height, depth and flags at 8 to 14; and the speed
// at 16.
std::vector<uint8_t> FilmWriter::bytes() const {
  std::vector<uint8_t> out(kHeaderSize, 0);
  set16(out, 4, flc_ ? kFlcMagic : kFliMagic);
  set16(out, 6, uint32_t(frames_.size()));
  set16(out, 8, uint32_t(width_));
  set16(out, 10, uint32_t(height_));
  set16(out, 12, kDepth);
  set16(out, 14, kHeaderFlags);
  set32(out, 16, flc_ ? kFlcSpeedMs : kFliSpeedJiffies);
  if (flc_) {
    // FLC also records where frame data begins and, when there is a second frame, where that frame
    // begins.
    set32(out, 80, uint32_t(kHeaderSize));
    if (frames_.size() > 1) set32(out, 84, uint32_t(kHeaderSize + frames_[0].size()));
  }
  for (const auto& f : frames_) out.insert(out.end(), f.begin(), f.end());
  set32(out, 0, uint32_t(out.size()));
  return out;
}

}  // namespace film
