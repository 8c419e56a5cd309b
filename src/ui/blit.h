// Drawing images and fills on the banked 640 x 480 screen. Every routine clips to the screen,
// so a rectangle that reaches past row 479 or column 639 never writes outside video memory.
#pragma once

#include <cstdint>

#include "ui/rect.h"

struct Image;

// Rows and banks.
void BankedInitRows();
// Selects the bank that holds (x, y); the offset of that byte inside the window.
uint32_t BankedSelectRow(int x, int y);
// Selects the next bank; the caller moves its window offset back by 65,536.
void BankedNextBank();
// Bank selections made so far (for tests of the row walk).
uint32_t BankSwitchCount();

void BankedFillRect(int x, int y, int w, int h, int colour);
// The image's non-zero pixels at (x, y); w = 0 or h = 0 take the image's size.
void MaskedPut(const Image* image, int x, int y, int w, int h);
// The put hook: the image from its top-left corner at (x1, y1), cut to the rectangle.
void PutHook(const Image* image, int x1, int y1, int x2, int y2);

void PutImagePart(const Image* image, const Rect& rect, int sx, int sy);
void PutImageMaskedPart(const Image* image, int x, int y, int sx, int sy, int w, int h);
void TileScreen(const Image* image, const Rect& rect);
void TileFromCorner(const Image* image, const Rect& rect);
