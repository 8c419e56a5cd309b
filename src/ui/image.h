// 8-bit images: the record, creation and release with a running byte count, the image table
// that piece sets fill, the view image set, the letter sprites, and simple image copies.
#pragma once

#include <cstddef>
#include <cstdint>

struct Image {
  uint16_t width;
  uint16_t height;
  uint8_t* pixels;  // width x height palette indices, row-major; 0 is transparent when masked
};

// Sum of width x height + 8 over all live images.
extern int32_t live_image_bytes;

constexpr int kImageTableSize = 479;
constexpr int kViewImageCount = 16;
constexpr int kLetterSpriteCount = 52;

extern Image* image_table[kImageTableSize];
extern Image* view_images[kViewImageCount];
extern Image* letter_sprites[kLetterSpriteCount];

// The memory images may take (the heap of the machine); 0 = no limit.
void SetImageMemoryLimit(size_t bytes);

Image* CreateImage(int width, int height);
void FreeImage(Image** image);
// Frees the image table and the letter sprites; the view images (which point into the table)
// are cleared.
void FreeImageTables();
Image* CopyImage(const Image* image);
Image* RecolourImage(const Image* image, int colour);
void ShiftImageColours(Image* image, int delta);
int GetImagePixel(const Image* image, int x, int y);
