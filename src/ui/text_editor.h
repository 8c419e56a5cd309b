// Editing a word-wrapped text in place with the mouse and the keyboard.
#pragma once

#include "ui/rect.h"

struct Image;

// Edits the NUL-terminated `text` (a buffer of `capacity` bytes) wrapped in `area`, starting at
// the character under (click_x, click_y); a click outside the area ends at once. Printable
// characters are inserted at the cursor while the text stays shorter than its limit and still
// fits the area; Backspace deletes before the cursor; Home, End, Left and Right move it; Esc or
// a press outside the area ends the edit. The area is drawn again at the end. Result: true when
// a press outside the area ended it (the caller may act on that press).
bool EditTextField(char* text, const Rect& area, int click_x, int click_y, int capacity, int colour,
                   const Image* background);
