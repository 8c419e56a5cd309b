/*
 * Tests the FLI and FLC film code: chunk decoders that write palette entries or pixels for a
 * FliPicture placed inside a 320-by-200 screen, the header reader, the frame reader that steps
 * through frames, and decode_fli_frame, which runs a frame's chunks in order. Each decoder gets
 * chunk data without its header and returns false when the data ends before what it promises.
 * Because the Screen starts filled with kUntouched, a test can count exactly the pixels a decoder
 * wrote and check that nothing lands outside the picture.
 */
#include "ui/fli_decoders.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/fli_film.h"

namespace {

// Fill value for pixels no decoder wrote; no test writes this value.
constexpr uint8_t kUntouched = 0x5A;

struct Screen {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kFliScreenWidth * kFliScreenHeight, kUntouched);
  uint8_t at(int x, int y) const { return pixels[y * kFliScreenWidth + x]; }
  int changed() const {
    int n = 0;
    for (uint8_t p : pixels) n += p != kUntouched;
    return n;
  }
};

// Appends v as a little-endian 16-bit word, as the chunk formats store them.
void add16(std::vector<uint8_t>& d, int v) {
  d.push_back(uint8_t(v));
  d.push_back(uint8_t(v >> 8));
}

// Centring rounds down: a 161 by 99 picture gets left (320 - 161) / 2 = 79 and top (200 - 99) / 2
// = 50.
TEST(FliPicture, CentredOnTheScreen) {
  Screen s;
  FliPicture full = FliPicture::centred(s.pixels.data(), 320, 200);
  EXPECT_EQ(full.left, 0);
  EXPECT_EQ(full.top, 0);
  FliPicture small = FliPicture::centred(s.pixels.data(), 200, 100);
  EXPECT_EQ(small.left, 60);
  EXPECT_EQ(small.top, 50);
  FliPicture odd = FliPicture::centred(s.pixels.data(), 161, 99);
  EXPECT_EQ(odd.left, 79);
  EXPECT_EQ(odd.top, 50);
}

TEST(FliDecoders, ColourPackets) {
  Screen s;
  FliPicture p = FliPicture::centred(s.pixels.data(), 320, 200);
  // Count 0 sets all 256 entries; 8-bit components lose their low two bits.
  std::vector<uint8_t> all;
  // One packet: a skip byte, a count byte where 0 means 256, then that many RGB triples; the
  // 256-colour chunk shifts each component right by two, so 255 becomes 63 and 100 becomes 25.
  add16(all, 1);
  all.push_back(0);
  all.push_back(0);
  for (int i = 0; i < 256; ++i) all.insert(all.end(), {uint8_t(i), 0xFF, 0x03});
  ASSERT_TRUE(DecodeFliColor256(p, all));
  EXPECT_TRUE(p.dac_changed);
  EXPECT_FALSE(p.border_reset);
  EXPECT_EQ(p.dac[255 * 3], 63);
  EXPECT_EQ(p.dac[100 * 3], 25);
  EXPECT_EQ(p.dac[7 * 3 + 1], 63);
  EXPECT_EQ(p.dac[7 * 3 + 2], 0);

  // Skip 255 and count 2: entries 255 and 0, the index wrapping at 8 bits; 6-bit values as is.
  std::vector<uint8_t> wrap;
  add16(wrap, 1);
  wrap.insert(wrap.end(), {255, 2, 1, 2, 3, 4, 5, 6});
  // Skip 255 leaves the index at 255, so the two triples land in entry 255 (bytes 765 to 767) and
  // entry 0; the 64-colour chunk also sets border_reset.
  ASSERT_TRUE(DecodeFliColor64(p, wrap));
  EXPECT_TRUE(p.border_reset);
  EXPECT_EQ(std::vector<uint8_t>(p.dac.begin() + 765, p.dac.end()), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(std::vector<uint8_t>(p.dac.begin(), p.dac.begin() + 3), (std::vector<uint8_t>{4, 5, 6}));
  EXPECT_EQ(p.dac[3], 0);  // entry 1 untouched
  EXPECT_EQ(s.changed(), 0);

  wrap.pop_back();  // the last triple is cut short
  EXPECT_FALSE(DecodeFliColor64(p, wrap));
}

TEST(FliDecoders, LineDeltaBottomRowOnly) {
  Screen s;
  FliPicture p = FliPicture::centred(s.pixels.data(), 320, 200);
  std::vector<uint8_t> d;
  add16(d, 199);
  add16(d, 1);
  d.insert(d.end(), {2, 3, 2, 9, 8, 1, uint8_t(-4), 7});  // copy 2 at 3, repeat 7 x4 at 6
  ASSERT_TRUE(DecodeFliLineDelta(p, d));
  EXPECT_EQ(s.changed(), 6);
  EXPECT_EQ(s.at(3, 199), 9);
  EXPECT_EQ(s.at(4, 199), 8);
  for (int x = 6; x < 10; ++x) EXPECT_EQ(s.at(x, 199), 7);
}

TEST(FliDecoders, WordDeltaLineSkipsAndDroppedWords) {
  Screen s;
  FliPicture p = FliPicture::centred(s.pixels.data(), 320, 200);
  std::vector<uint8_t> d;
  // The first word is the line count; a word with both top bits set skips lines by its negated
  // value, so 0xFFFE skips two; a plain word is the packet count, and a negative packet count
  // repeats one two-byte word, here twice over columns 0 to 3.
  add16(d, 2);
  add16(d, 0xFFFE);  // skip two lines
  add16(d, 0x80AA);  // read and dropped: no pixel
  add16(d, 1);
  d.insert(d.end(), {4, 1, 0x11, 0x22});
  add16(d, 1);  // the next line: one repeated word
  d.insert(d.end(), {0, uint8_t(-2), 0x33, 0x44});
  ASSERT_TRUE(DecodeFliWordDelta(p, d));
  EXPECT_EQ(s.changed(), 6);
  EXPECT_EQ(s.at(4, 2), 0x11);
  EXPECT_EQ(s.at(5, 2), 0x22);
  EXPECT_EQ(s.at(0, 3), 0x33);
  EXPECT_EQ(s.at(3, 3), 0x44);
  EXPECT_EQ(s.at(319, 0), kUntouched);
}

TEST(FliDecoders, ByteRunRowWithoutPacketsIsLeftAlone) {
  Screen s;
  FliPicture p = FliPicture::centred(s.pixels.data(), 4, 2);
  // A row's packet count of 0 leaves it untouched; here a negative count copies that many literal
  // bytes and a positive one repeats the next byte, the reverse of the line delta.
  std::vector<uint8_t> d = {0, 2, uint8_t(-2), 1, 2, 2, 9};
  ASSERT_TRUE(DecodeFliByteRun(p, d));
  EXPECT_EQ(s.changed(), 4);
  int x = p.left, y = p.top;
  EXPECT_EQ(s.at(x, y), kUntouched);
  EXPECT_EQ(s.at(x, y + 1), 1);
  EXPECT_EQ(s.at(x + 1, y + 1), 2);
  EXPECT_EQ(s.at(x + 3, y + 1), 9);
}

TEST(FliDecoders, EverythingOutsideThePictureIsClipped) {
  Screen s;
  FliPicture p = FliPicture::centred(s.pixels.data(), 100, 50);
  auto inside = [&](int x, int y) {
    return x >= p.left && x < p.left + 100 && y >= p.top && y < p.top + 50;
  };
  // Row 49 repeats 128 pixels from column 90 past the 100-wide edge, and the two rows after it
  // fall below the 50-row picture.
  std::vector<uint8_t> line;  // row 49 runs past the right edge; rows 50.. are below
  add16(line, 49);
  add16(line, 3);
  line.insert(line.end(), {2, 90, uint8_t(-128), 1, 255, uint8_t(-100), 5});
  for (int r = 0; r < 2; ++r) line.insert(line.end(), {1, 0, uint8_t(-20), 3});
  ASSERT_TRUE(DecodeFliLineDelta(p, line));
  std::vector<uint8_t> words;  // a skip of 16,384 lines, then a line far below
  add16(words, 1);
  add16(words, 0xC000);
  add16(words, 1);
  words.insert(words.end(), {0, uint8_t(-100), 4, 4});
  ASSERT_TRUE(DecodeFliWordDelta(p, words));
  std::vector<uint8_t> runs;  // rows that describe more than the width
  // Each row asks for 254 pixels, more than the width, and the clipped result still covers every
  // picture pixel, hence exactly 100 * 50 changed.
  for (int r = 0; r < 50; ++r) runs.insert(runs.end(), {2, 127, 6, 127, 6});
  ASSERT_TRUE(DecodeFliByteRun(p, runs));
  for (int y = 0; y < kFliScreenHeight; ++y)
    for (int x = 0; x < kFliScreenWidth; ++x) {
      if (inside(x, y)) continue;
      ASSERT_EQ(s.at(x, y), kUntouched) << x << "," << y;
    }
  EXPECT_EQ(s.changed(), 100 * 50);
  // The black chunk needs no data and zeroes only the picture.
  ASSERT_TRUE(DecodeFliBlack(p, std::span<const uint8_t>{}));
  EXPECT_EQ(s.at(p.left, p.top), 0);
  EXPECT_EQ(s.at(p.left - 1, p.top), kUntouched);
}

TEST(FliDecoders, ShortDataIsRefused) {
  Screen s;
  FliPicture p = FliPicture::centred(s.pixels.data(), 320, 200);
  const std::vector<uint8_t> one = {1};
  EXPECT_FALSE(DecodeFliColor64(p, one));
  EXPECT_FALSE(DecodeFliLineDelta(p, one));
  EXPECT_FALSE(DecodeFliWordDelta(p, one));
  EXPECT_FALSE(DecodeFliByteRun(p, one));
  // The copy chunk needs a full screen, so 199 rows are refused.
  EXPECT_FALSE(DecodeFliCopy(p, std::vector<uint8_t>(320 * 199)));
  // Start 0, one line, one packet, skip 0, copy 5, but one byte follows.
  const std::vector<uint8_t> promised = {0, 0, 1, 0, 1, 0, 5, 1};  // 5 bytes promised, 1 given
  EXPECT_FALSE(DecodeFliLineDelta(p, promised));
  const std::vector<uint8_t> nothing = {0, 0};
  // A packet or line count of zero is valid and changes nothing.
  EXPECT_TRUE(DecodeFliColor64(p, nothing));
  EXPECT_TRUE(DecodeFliWordDelta(p, nothing));
}

// ---------------------------------------------------------------- films and frames

std::vector<uint8_t> header(uint16_t magic, int frames, int width, int height) {
  // Magic at bytes 4 and 5, frame count at 6, width at 8 and 9, height at 10; everything else
  // zero.
  std::vector<uint8_t> h(kFliHeaderSize, 0);
  h[4] = uint8_t(magic);
  h[5] = uint8_t(magic >> 8);
  h[6] = uint8_t(frames);
  h[8] = uint8_t(width);
  h[9] = uint8_t(width >> 8);
  h[10] = uint8_t(height);
  return h;
}

std::vector<uint8_t> frame(std::vector<std::pair<uint16_t, std::vector<uint8_t>>> chunks) {
  // A 16-byte frame header with its size at 0 and 1, the frame magic at 4 and 5 and the chunk
  // count at 6; each chunk gets a six-byte header of a 32-bit size, its header included, and a
  // 16-bit type.
  std::vector<uint8_t> f = {0, 0, 0, 0, 0xFA, 0xF1, uint8_t(chunks.size()), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (auto& [type, data] : chunks) {
    uint32_t size = uint32_t(data.size() + kFliChunkHeaderSize);
    f.insert(f.end(), {uint8_t(size), uint8_t(size >> 8), 0, 0, uint8_t(type), uint8_t(type >> 8)});
    f.insert(f.end(), data.begin(), data.end());
  }
  // Only the low 16 bits of the size are written, enough for these small frames.
  f[0] = uint8_t(f.size());
  f[1] = uint8_t(f.size() >> 8);
  return f;
}

TEST(FliFilm, HeadersAndTheirLimits) {
  // An FLI film starts its frames right after the header, while an FLC one takes the offset from
  // byte 80.
  auto fli = read_fli_header(header(kFliMagic, 3, 320, 200));
  ASSERT_TRUE(fli);
  EXPECT_FALSE(fli->flc);
  EXPECT_EQ(fli->frames, 3);
  EXPECT_EQ(fli->first_frame, kFliHeaderSize);
  std::vector<uint8_t> flc = header(kFlcMagic, 1, 200, 100);
  flc[80] = 0x90;
  auto h = read_fli_header(flc);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->flc);
  EXPECT_EQ(h->first_frame, 0x90u);
  // A width over 320 or height over 200, an unknown magic or a header one byte short is refused.
  EXPECT_FALSE(read_fli_header(header(kFliMagic, 1, 321, 200)));
  EXPECT_FALSE(read_fli_header(header(kFliMagic, 1, 320, 201)));
  EXPECT_FALSE(read_fli_header(header(0x1234, 1, 320, 200)));
  std::vector<uint8_t> short_header = header(kFliMagic, 1, 320, 200);
  short_header.pop_back();
  EXPECT_FALSE(read_fli_header(short_header));
}

TEST(FliFilm, FramesOfBadSizeOrMagicAreRefused) {
  std::vector<uint8_t> film = header(kFliMagic, 4, 8, 2);
  std::vector<uint8_t> good = frame({{kFliBlack, {}}});
  film.insert(film.end(), good.begin(), good.end());
  std::vector<uint8_t> tiny = frame({});
  // Reading stops at the bad frame, and frames_read counts only the frames accepted.
  tiny[0] = 15;  // below the frame header's own size
  film.insert(film.end(), tiny.begin(), tiny.end());
  FliFrameReader reader(film, *read_fli_header(film));
  EXPECT_TRUE(reader.next());
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.frames_read(), 1);

  std::vector<uint8_t> film2 = header(kFliMagic, 2, 8, 2);
  std::vector<uint8_t> long_frame = frame({});
  long_frame[0] = 200;  // longer than the file
  film2.insert(film2.end(), long_frame.begin(), long_frame.end());
  FliFrameReader reader2(film2, *read_fli_header(film2));
  EXPECT_FALSE(reader2.next());

  std::vector<uint8_t> bad_magic = frame({});
  bad_magic[4] = 0;
  Screen s;
  FliPicture p = FliPicture::centred(s.pixels.data(), 8, 2);
  EXPECT_FALSE(decode_fli_frame(p, bad_magic));
}

TEST(FliFilm, ChunksRunInOrderUnknownOnesAreSkippedBadOnesStop) {
  Screen s;
  FliPicture p = FliPicture::centred(s.pixels.data(), 4, 1);
  // An unknown chunk, then a copy, then a palette (which clears the picture after it).
  std::vector<uint8_t> palette = {1, 0, 5, 1, 10, 20, 30};
  // Chunk type 99 is unknown and skipped; the copy chunk then fills all four pixels.
  std::vector<uint8_t> f = frame({{99, {1, 2, 3}}, {kFliCopy, {1, 2, 3, 4}}});
  ASSERT_TRUE(decode_fli_frame(p, f));
  EXPECT_EQ(s.at(p.left + 3, p.top), 4);
  ASSERT_TRUE(decode_fli_frame(p, frame({{kFliColor64, palette}})));
  EXPECT_EQ(s.at(p.left + 3, p.top), 0);
  // Skip 5 and one triple put red 10 in entry 5, at index 15.
  EXPECT_EQ(p.dac[15], 10);

  std::vector<uint8_t> overrun = frame({{kFliCopy, {5, 5, 5, 5}}});
  // Byte 16 is the low byte of the first chunk's size: 40 runs past the frame, and 5 is less than
  // the chunk header itself.
  overrun[16] = 40;  // the chunk claims more than the frame holds
  EXPECT_FALSE(decode_fli_frame(p, overrun));
  std::vector<uint8_t> undersized = frame({{kFliCopy, {5, 5, 5, 5}}});
  undersized[16] = 5;
  EXPECT_FALSE(decode_fli_frame(p, undersized));
  // Neither refused frame wrote a pixel; the picture keeps the zeros from the palette chunk.
  EXPECT_EQ(s.at(p.left, p.top), 0);
}

}  // namespace
