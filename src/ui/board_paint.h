// Painting the main screen's board area: the whole screen, or one rectangle composed off
// screen in the sprite buffer (background, board image, square marks, sprites) and put in one
// piece; the coordinates around the 2D board.
#pragma once

#include <cstdint>

#include "ui/rect.h"

struct DisplayPiece;
struct Image;

extern uint8_t coordinates_on;
// Set when freehand lines were drawn on the board: the next partial repaint repaints the whole
// screen instead, which removes them.
extern uint8_t scribble_drawn;

void RepaintScreen(uint8_t clear);
void RepaintRect(const Rect& rect);
void ComposeRect(Image* image, const Rect& rect);
void DrawCoordinates();
void RedrawSprite(DisplayPiece* piece);
