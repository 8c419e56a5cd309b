// Word-wrapped text areas: drawing a text into a rectangle (all of it, or only the lines from
// the first change), with a highlighted word, and the flag that marks a text that does not fit.
#pragma once

#include <cstdint>
#include <string>

#include "ui/rect.h"

struct Image;

// Clear while the editor runs; when set, a text that does not fit its area shows "..." at the
// end of its last visible line.
extern uint8_t text_editing_done;

// Draws `text` wrapped into `area`, each line over `background` (the face colour without one),
// the area's remaining lines empty. A null text only clears the area. With `previous`, only
// the lines from the first character that differs are drawn (nothing when the texts are equal).
void DrawTextArea(const char* text, const char* previous, const Rect& area, int colour,
                  const Image* background);
// The wrapped text with the word that holds `index` drawn in `foreground` on `highlight`.
void DrawTextWithWord(const char* text, const Rect& area, int index, int colour,
                      const Image* background, int foreground, int highlight);
// The last visible line of a text that does not fit: its last three characters become "...";
// a line shorter than that becomes "..." alone.
std::string MarkCutLine(const std::string& line);
