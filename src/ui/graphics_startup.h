// Graphics start-up and shut-down: the screen mode, the drawing hooks, the font, the mono set,
// the piece sets and the first view.
#pragma once

void StartGraphics();
void StopGraphics();
// Frees every image: the image table, the letter sprites, the sprite buffer, the board pictures
// and the sprites' images.
void FreeAllImages();
