/*
 * Builds an in-memory FLI film for the player tests: a palette chunk on the first frame and a
 * whole-picture copy chunk on every frame.
 */
#include "support/film_builder.h"

#include "flc_writer.h"

namespace test_support {

std::vector<uint8_t> SimpleFilm(int frames, int width, int height) {
  film::FilmWriter writer(false, width, height);
  film::Palette palette{};
  for (int i = 0; i < 256; ++i) {
    // Each component is kept within 0..63 for the 64-level palette: entry 200 gives 8, 50 and 55.
    palette[i * 3] = uint8_t(i & 63);
    palette[i * 3 + 1] = uint8_t((i >> 2) & 63);
    palette[i * 3 + 2] = uint8_t((255 - i) & 63);
  }
  for (int f = 0; f < frames; ++f) {
    film::Picture picture{width, height, std::vector<uint8_t>(size_t(width) * height, uint8_t((f + 1) & 0xFF))};
    std::vector<film::Chunk> chunks;
    if (f == 0) chunks.push_back(film::palette_chunk(film::kColor64, palette, 0, 256));
    chunks.push_back(film::copy_chunk(picture));
    writer.add_frame(std::move(chunks));
  }
  return writer.bytes();
}

}  // namespace test_support
