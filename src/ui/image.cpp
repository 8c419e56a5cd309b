/*
 * Allocates 8-bit images and keeps live_image_bytes equal to width×height+8 summed over every
 * image CreateImage has made and FreeImage has not yet released. Once SetImageMemoryLimit sets a
 * non-zero limit, creation is refused when that sum would pass it. CopyImage and RecolourImage
 * create their copies through CreateImage, so the copies count against the same limit.
 * FreeImageTables releases the image table and the letter sprites and only nulls the view image
 * slots.
 */
#include "ui/image.h"

#include <cstring>
#include <new>


int32_t live_image_bytes = 0;
Image* image_table[kImageTableSize];
Image* view_images[kViewImageCount];
Image* letter_sprites[kLetterSpriteCount];

namespace {
size_t g_limit = 0;
}  // namespace

void SetImageMemoryLimit(size_t bytes) { g_limit = bytes; }

Image* CreateImage(int width, int height) {
  // Sizes must fit the uint16_t fields of Image.
  if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF) return nullptr;
  size_t bytes = size_t(width) * size_t(height);
  // Example: limit 1000, 900 bytes live, a 10×10 image needs 900+100+8 = 1008, so it is refused.
  if (g_limit != 0 && size_t(live_image_bytes) + bytes + 8 > g_limit) return nullptr;
  Image* image = new (std::nothrow) Image{uint16_t(width), uint16_t(height), nullptr};
  if (!image) return nullptr;
  // A zero-area image still gets a one-byte buffer, and it adds 8 to the count.
  image->pixels = new (std::nothrow) uint8_t[bytes ? bytes : 1];
  if (!image->pixels) {
    delete image;
    return nullptr;
  }
  live_image_bytes += int32_t(bytes + 8);
  return image;
}

void FreeImage(Image** image) {
  if (!image || !*image) return;
  // Subtracts exactly what CreateImage added, recomputed from the stored size.
  live_image_bytes -= int32_t(size_t((*image)->width) * (*image)->height + 8);
  delete[] (*image)->pixels;
  delete *image;
  *image = nullptr;
}

void FreeImageTables() {
  for (Image*& image : image_table) FreeImage(&image);
  for (Image*& image : letter_sprites) FreeImage(&image);
  for (Image*& image : view_images) image = nullptr;
}

Image* CopyImage(const Image* image) {
  if (!image) return nullptr;
  Image* copy = CreateImage(image->width, image->height);
  if (copy) std::memcpy(copy->pixels, image->pixels, size_t(image->width) * image->height);
  return copy;
}

Image* RecolourImage(const Image* image, int colour) {
  Image* copy = CopyImage(image);
  if (!copy) return nullptr;
  size_t n = size_t(copy->width) * copy->height;
  for (size_t i = 0; i < n; ++i)
    if (copy->pixels[i]) copy->pixels[i] = uint8_t(colour);
  return copy;
}

void ShiftImageColours(Image* image, int delta) {
  if (!image) return;
  size_t n = size_t(image->width) * image->height;
  for (size_t i = 0; i < n; ++i)
    if (image->pixels[i]) image->pixels[i] = uint8_t(image->pixels[i] + delta);
}

int GetImagePixel(const Image* image, int x, int y) {
  // Positions off the image read as 0, the same as a transparent pixel.
  if (!image || x < 0 || y < 0 || x >= image->width || y >= image->height) return 0;
  return image->pixels[size_t(y) * image->width + x];
}
