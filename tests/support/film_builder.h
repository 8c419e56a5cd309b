// Small films and sounds for the film player's tests: FLI films whose frames are whole
// uncompressed pictures (the first with a 64-level palette), and VOC files of one sound block.
#pragma once

#include <cstdint>
#include <vector>

namespace test_support {

// `frames` frames of width x height; frame f is filled with colour (f + 1) & 0xFF.
std::vector<uint8_t> SimpleFilm(int frames, int width = 32, int height = 20);

}  // namespace test_support
