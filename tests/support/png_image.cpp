/*
 * Opens a PNG through libpng and copies its size, palette and row-by-row index bytes into an
 * IndexedImage, but only when the file is 8-bit palette; any other file leaves width 0, so ok() is
 * false.
 */
#include "support/png_image.h"

#include <png.h>

#include <cstdio>

namespace test_support {

IndexedImage ReadIndexedPng(const std::filesystem::path& path) {
  IndexedImage image;
  // volatile keeps f's value readable in the setjmp branch, which libpng reaches by longjmp on a
  // read error.
  std::FILE* volatile f = std::fopen(path.c_str(), "rb");
  if (!f) return image;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // On an error anywhere below, the partly filled image is dropped for an empty one.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return IndexedImage{};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8) {
    image.width = int(png_get_image_width(png, info));
    image.height = int(png_get_image_height(png, info));
    png_colorp plte = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &plte, &entries);
    for (int i = 0; i < entries; ++i)
      image.palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    for (int y = 0; y < image.height; ++y)
      png_read_row(png, image.pixels.data() + size_t(y) * size_t(image.width), nullptr);
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return image;
}

}  // namespace test_support
