// What the menu-file reader needs from the font, for the stand-alone fuzz build: 8 pixels a
// character.
#include <cstring>

#include "ui/font.h"

uint8_t fixed_width_text = 1;
int TextPixelWidth(const char* text) { return 8 * static_cast<int>(std::strlen(text)); }
