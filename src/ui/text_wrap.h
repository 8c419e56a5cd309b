// Word wrapping of a text into the lines of a rectangle. The display lines are kept as a table
// of line starts beside the text, so the text itself is never written: every byte of it (0xFF
// included) is an ordinary character, and no caller needs room for break marks.
//
// A line holds what fits in the area's width minus 8 pixels; it is broken after the last
// blank, "," or "." that fits. A line with no such character in what fits runs on to the next
// break character (or the text's end) and is drawn clipped to the area.
#pragma once

#include <string>
#include <vector>

#include "ui/rect.h"

struct WrappedText {
  std::string text;         // a copy of the wrapped text
  std::vector<int> starts;  // first character of each display line (at least one line)
  int line_width = 0;       // pixels a line may take
  int rows = 0;             // lines the area holds
  bool clipped = false;     // a line of the area is wider than it (a word without a break)

  int lines() const { return int(starts.size()); }
  int line_start(int line) const { return starts[size_t(line)]; }
  // One past the line's last character.
  int line_end(int line) const;
  std::string line_text(int line) const;
  // The line that holds character `index` (the last line for the text's end).
  int line_of(int index) const;
};

bool IsBreakCharacter(char c);
// Pixel width of one character and of the first n characters of a text, as text is drawn
// (8-pixel cells while fixed_width_text is set).
int CharacterWidth(unsigned char c);
int TextSpanWidth(const char* text, int n);
// Looking back from `position` (exclusive) to `start`: the position just after the nearest
// break character; 0 when there is none.
int FindBreak(const char* text, int start, int position);
// Wraps `text` for `area`; result 1 when it needs more lines than the area holds, or when one
// of the area's lines is wider than the area and shown clipped.
int WrapText(const char* text, const Rect& area, WrappedText* out);
// Screen point of a character (its top-left corner; the text's end after the last character).
// A point right of the area (a clipped line) is kept at the area's right text edge.
void IndexToPoint(const WrappedText& wrapped, const Rect& area, int index, int* x, int* y);
// The character index at a screen point: −1 outside the area; below the last line the text's
// end; right of a line's end that line's end.
int PointToIndex(const WrappedText& wrapped, const Rect& area, int x, int y);
