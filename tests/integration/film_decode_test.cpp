// Our films, one for each chunk type, written by make_film, decode to the same pictures and
// palettes as Pillow's FLI/FLC decoder gives for every frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_game_dir.h"
#include "ui/fli_film.h"

using test_support::run_program;
using test_support::TempDir;

namespace {

// The whole screen starts filled with this byte, so any write by the decoder outside the centred
// picture shows up in the final count.
constexpr uint8_t kOutside = 0xA5;  // the screen around the picture must keep it
constexpr int kPaletteBytes = 768;

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// make_film writes the sample films. For each one, pil_frames.py writes pil.bin as, per frame,
// width × height index bytes followed by 768 palette bytes. A 320 × 200 film of 3 frames would
// therefore need 3 × 64768 bytes.
TEST(FilmDecoding, OurFilmsMatchPillowFrameByFrame) {
  TempDir dir;
  const std::string p = dir.path().string();
  auto made = run_program("make_film", {"samples", p});
  ASSERT_EQ(made.exit_code, 0) << made.err;

  for (const char* name : {"color64.fli", "color256.flc", "byterun.fli", "copy.flc", "black.flc",
                           "linedelta.fli", "worddelta.flc"}) {
    SCOPED_TRACE(name);
    const std::string command = "/usr/bin/python3 '" CHESS_SOURCE_DIR
                                "/tests/data/film/pil_frames.py' '" + p + "/" + name + "' '" + p +
                                "/pil.bin'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "Pillow (python3-pil) could not decode " << name;
    const std::vector<uint8_t> film = bytes_of(dir.read(name));
    const std::vector<uint8_t> expected = bytes_of(dir.read("pil.bin"));

    auto header = read_fli_header(film);
    ASSERT_TRUE(header);
    std::vector<uint8_t> screen(kFliScreenWidth * kFliScreenHeight, kOutside);
    FliPicture picture = FliPicture::centred(screen.data(), header->width, header->height);
    // Index i gets i >> 2 on every channel, so 255 becomes 63. This matches Pillow's 8-bit ramp
    // after the same shift used in the palette check.
    for (int i = 0; i < 256; ++i)  // Pillow starts from a grey ramp
      for (int c = 0; c < 3; ++c) picture.dac[i * 3 + c] = uint8_t(i >> 2);
    const size_t area = size_t(header->width) * header->height;
    ASSERT_EQ(expected.size(), header->frames * (area + kPaletteBytes));

    // The frames are decoded in order onto one picture and palette, so a delta frame builds on
    // what the earlier frames left.
    FliFrameReader reader(film, *header);
    for (int f = 0; f < header->frames; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      auto frame = reader.next();
      ASSERT_TRUE(frame);
      ASSERT_TRUE(decode_fli_frame(picture, *frame));
      const uint8_t* want = expected.data() + f * (area + kPaletteBytes);
      int wrong = 0;
      for (int y = 0; y < header->height; ++y)
        for (int x = 0; x < header->width; ++x)
          wrong += screen[(picture.top + y) * kFliScreenWidth + picture.left + x] !=
                   want[y * header->width + x];
      EXPECT_EQ(wrong, 0);
      // Pillow keeps the first frame's palette in 8 bits; the DAC holds 6.
      for (int i = 0; i < kPaletteBytes; ++i)
        ASSERT_EQ(picture.dac[i], want[area + i] >> 2) << "palette byte " << i;
    }
    // The reader yields exactly the header's frame count and nothing after it.
    EXPECT_FALSE(reader.next());
    int outside = 0;
    for (int y = 0; y < kFliScreenHeight; ++y)
      for (int x = 0; x < kFliScreenWidth; ++x) {
        bool in = x >= picture.left && x < picture.left + header->width && y >= picture.top &&
                  y < picture.top + header->height;
        outside += !in && screen[y * kFliScreenWidth + x] != kOutside;
      }
    EXPECT_EQ(outside, 0);
  }
}

// Every chunk type the films carry occurs in the set.
TEST(FilmDecoding, TheSetHasEveryChunkType) {
  TempDir dir;
  const std::string p = dir.path().string();
  ASSERT_EQ(run_program("make_film", {"samples", p}).exit_code, 0);
  std::set<uint16_t> types;
  for (const char* name : {"color64.fli", "color256.flc", "byterun.fli", "copy.flc", "black.flc",
                           "linedelta.fli", "worddelta.flc"}) {
    const std::vector<uint8_t> film = bytes_of(dir.read(name));
    auto header = read_fli_header(film);
    ASSERT_TRUE(header);
    FliFrameReader reader(film, *header);
    while (auto frame = reader.next()) {
      size_t pos = kFliFrameHeaderSize;
      // The frame header holds its chunk count at bytes 6–7, little-endian. Each chunk starts with
      // a 32-bit little-endian size and a 16-bit type at bytes 4–5. Advancing pos by that size
      // reaches the next chunk only if the size includes the chunk's own header.
      int chunks = (*frame)[6] | (*frame)[7] << 8;
      for (int c = 0; c < chunks; ++c) {
        const uint8_t* h = frame->data() + pos;
        types.insert(uint16_t(h[4] | h[5] << 8));
        pos += uint32_t(h[0] | h[1] << 8 | h[2] << 16 | h[3] << 24);
      }
    }
  }
  // The sets are compared as a whole, so a chunk type outside these seven also fails the test.
  EXPECT_EQ(types, (std::set<uint16_t>{kFliColor256, kFliWordDelta, kFliColor64, kFliLineDelta,
                                       kFliBlack, kFliByteRun, kFliCopy}));
}

}  // namespace
