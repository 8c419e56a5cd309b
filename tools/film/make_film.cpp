// make_film: writes films with our own FLI/FLC writer.
//   make_film samples DIR   the decoder test set, one film for each chunk type
//   make_film release DIR FONT.txt...   the release's title and closing films
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flc_writer.h"
#include "release_films.h"

namespace {

using film::Chunk;
using film::Picture;

// Every entry stays within six bits. Red and green cycle with the index and seed, and blue falls
// from 63 at entry 0 to 0 at entry 255; different seeds give the films different palettes.
film::Palette test_palette(int seed) {
  film::Palette p{};
  for (int i = 0; i < 256; ++i) {
    p[i * 3] = uint8_t((i + seed) & 0x3F);
    p[i * 3 + 1] = uint8_t((i * 3 + seed * 7) & 0x3F);
    p[i * 3 + 2] = uint8_t((255 - i) >> 2);
  }
  return p;
}

// Bands, a gradient and a square that moves with the frame number: long runs, literal
// stretches and changes confined to a few lines.
Picture scene(int width, int height, int frame) {
  Picture p{width, height, std::vector<uint8_t>(size_t(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The top third holds horizontal bands that change every four rows; below it is a diagonal
      // gradient that wraps at 256.
      uint8_t v = y < height / 3 ? uint8_t(16 + y / 4) : uint8_t((x * 7 + y * 3) & 0xFF);
      // In the lower half, alternate five-column stripes are overwritten with 200.
      if (y > height / 2 && (x / 5) % 2 == 0) v = 200;
      p.pixels[size_t(y) * width + x] = v;
    }
  int side = std::min(width, height) / 4;
  // The square moves 7 columns and 3 rows per frame. It wraps horizontally before width - side, so
  // it stays inside the width, and cycles over eight rows below the top third. max(1, ...) keeps
  // the modulus positive for tiny widths.
  int sx = (frame * 7) % std::max(1, width - side), sy = height / 3 + (frame * 3) % 8;
  for (int y = sy; y < std::min(height, sy + side); ++y)
    for (int x = sx; x < sx + side; ++x) p.pixels[size_t(y) * width + x] = uint8_t(250 + (x & 3));
  return p;
}

bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // False if the file could not be opened or written.
  return bool(out);
}

// A film whose first frame is a palette and a whole picture, and whose later frames use
// `later` against the previous picture.
template <typename Later>
std::vector<uint8_t> sequence(bool flc, int width, int height, film::ChunkType palette_type,
                              Chunk first_picture(const Picture&), int frames, Later later) {
  // frames counts the first frame too.
  film::FilmWriter writer(flc, width, height);
  Picture previous = scene(width, height, 0);
  // The first frame carries all 256 palette entries; FLC and FLI films use different seeds.
  writer.add_frame({film::palette_chunk(palette_type, test_palette(flc ? 3 : 5), 0, 256),
                    first_picture(previous)});
  for (int f = 1; f < frames; ++f) {
    Picture current = scene(width, height, f);
    writer.add_frame(later(previous, current));
    // Each later frame is coded against the picture just before it.
    previous = current;
  }
  return writer.bytes();
}

int write_samples(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  bool ok = true;
  // Palettes in several packets, the 64-level one with gaps.
  {
    film::FilmWriter w(false, 64, 40);
    // Entries 0-15, then 26-125, then 130-255, leaving two gaps.
    const std::pair<int, int> packets[] = {{0, 16}, {10, 100}, {4, 126}};
    w.add_frame({film::palette_chunk(film::kColor64, test_palette(9), packets),
                 film::copy_chunk(scene(64, 40, 0))});
    ok &= write_file(dir / "color64.fli", w.bytes());
  }
  {
    film::FilmWriter w(true, 100, 60);
    // One packet of all 256 entries, stored with count 0.
    const std::pair<int, int> packets[] = {{0, 256}};
    w.add_frame({film::palette_chunk(film::kColor256, test_palette(1), packets),
                 film::byte_run_chunk(scene(100, 60, 0))});
    ok &= write_file(dir / "color256.flc", w.bytes());
  }
  ok &= write_file(dir / "byterun.fli",
                   sequence(false, 320, 200, film::kColor64, film::byte_run_chunk, 3,
                            [](const Picture&, const Picture& c) {
                              return std::vector<Chunk>{film::byte_run_chunk(c)};
                            }));
  ok &= write_file(dir / "copy.flc",
                   sequence(true, 200, 100, film::kColor256, film::copy_chunk, 3,
                            [](const Picture&, const Picture& c) {
                              return std::vector<Chunk>{film::copy_chunk(c)};
                            }));
  // Each later frame clears to index 0 with a black chunk. It then draws the picture as a line
  // delta against an all-zero picture of the same size.
  ok &= write_file(dir / "black.flc",
                   sequence(true, 120, 80, film::kColor256, film::copy_chunk, 3,
                            [](const Picture&, const Picture& c) {
                              return std::vector<Chunk>{film::black_chunk(), film::line_delta_chunk(
                                  Picture{c.width, c.height, std::vector<uint8_t>(c.pixels.size())}, c)};
                            }));
  // An odd width is accepted by line deltas; the word-delta film below keeps an even one.
  ok &= write_file(dir / "linedelta.fli",
                   sequence(false, 161, 99, film::kColor64, film::byte_run_chunk, 5,
                            [](const Picture& p, const Picture& c) {
                              return std::vector<Chunk>{film::line_delta_chunk(p, c)};
                            }));
  ok &= write_file(dir / "worddelta.flc",
                   sequence(true, 320, 200, film::kColor256, film::byte_run_chunk, 5,
                            [](const Picture& p, const Picture& c) {
                              return std::vector<Chunk>{film::word_delta_chunk(p, c)};
                            }));
  // 0 only when every file was written.
  return ok ? 0 : 1;
}

}  // namespace

// Exit codes are 0 on success, 1 when writing fails, and 2 for a command line matching neither
// form. The release form takes every argument after DIR as a font file.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "samples") {
    int rc = write_samples(argv[2]);
    if (rc != 0) std::fprintf(stderr, "make_film: cannot write the samples to %s\n", argv[2]);
    return rc;
  }
  if (argc >= 4 && std::string(argv[1]) == "release") {
    if (film::write_release_films(argv[2], std::vector<std::string>(argv + 3, argv + argc))) return 0;
    std::fprintf(stderr, "make_film: cannot write the release films to %s\n", argv[2]);
    return 1;
  }
  std::fprintf(stderr, "usage: make_film samples DIR | make_film release DIR FONT.txt...\n");
  return 2;
}
