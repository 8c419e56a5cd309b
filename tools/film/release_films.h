// The release's title and closing films, rendered with our own piece painter and font:
//   title1.fli  the pieces fly onto the board
//   title2.fli  the title text fades in over the board
//   extro1.fli  a short game is played on the board (pieces slide, the mate)
//   extro2.fli  the farewell text fades in and out
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace film {

// Writes the four films into `dir`; the font files are data/font's glyph texts. False when a
// file cannot be read or written.
bool write_release_films(const std::filesystem::path& dir, const std::vector<std::string>& fonts);

}  // namespace film
