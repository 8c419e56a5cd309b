/*
 * Draws a text wrapped by WrapText into a rectangle, one 16-pixel row per line, each over a tiled
 * background or the face colour. When the previous text is given, drawing starts at the line
 * holding the first differing character, and the lines above are left as they are. While
 * text_editing_done is set, a text with more lines than rows gets "..." on its last row.
 * DrawTextWithWord draws the whole area, then draws one word over it in its own colours.
 */
#include "ui/text_area.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ui/blit.h"
#include "ui/font.h"
#include "ui/screen.h"
#include "ui/text_wrap.h"
#include "ui/ui_services.h"

// Starts set, so texts drawn outside the editor are cut-marked.
uint8_t text_editing_done = 1;

namespace {

constexpr int kLineHeight = 16;
constexpr int kTextMargin = 4;
constexpr char kEllipsis[] = "...";
constexpr int kEllipsisLength = 3;

void clear_rect(const Rect& rect, const Image* background) {
  if (background)
    TileScreen(background, rect);
  else
    BankedFillRect(rect.x1, rect.y1, RectWidth(rect), RectHeight(rect), ui_face_colour);
}

// Example: "abc" against "abd" gives 2; "ab" against "abc" also gives 2, where the terminator
// meets 'c'; equal texts give -1.
int first_difference(const char* a, const char* b) {
  int i = 0;
  while (a[i] && a[i] == b[i]) ++i;
  return a[i] == b[i] ? -1 : i;
}

// Line `line` of the area as it is shown: the wrapped line, or "" past the text, with the
// "..." mark on the last visible line of a text that does not fit once editing is over.
std::string shown_line(const WrappedText& wrapped, int line) {
  if (line >= wrapped.lines()) return "";
  std::string text = wrapped.line_text(line);
  if (line == wrapped.rows - 1 && wrapped.lines() > wrapped.rows && text_editing_done) {
    text = MarkCutLine(text);
  }
  return text;
}

void draw_lines(const WrappedText& wrapped, const Rect& area, int first, int colour,
                const Image* background) {
  const int width = RectWidth(area) - 2 * kTextMargin;
  // Every row from `first` to the area's last is drawn; rows past the text are drawn empty, which
  // overwrites anything left there from a longer text.
  for (int line = first; line < wrapped.rows; ++line)
    DrawTextOver(area.x1 + kTextMargin, area.y1 + kLineHeight * line, shown_line(wrapped, line).c_str(),
                 std::max(width, 1), colour, background);
}

}  // namespace

std::string MarkCutLine(const std::string& line) {
  // Example: "abcdef" gives "abc..."; "ab" gives "...".
  const size_t keep = line.size() > size_t(kEllipsisLength) ? line.size() - kEllipsisLength : 0;
  return line.substr(0, keep) + kEllipsis;
}

void DrawTextArea(const char* text, const char* previous, const Rect& area, int colour,
                  const Image* background) {
  HidePointer();
  if (!text) {
    clear_rect(area, background);
  } else {
    WrappedText wrapped;
    WrapText(text, area, &wrapped);
    int first = 0;
    if (previous) {
      int changed = first_difference(text, previous);
      // Equal texts set first to rows, so nothing is drawn and the area is not cleared.
      first = changed < 0 ? wrapped.rows : wrapped.line_of(changed);
    } else {
      clear_rect(area, background);
    }
    draw_lines(wrapped, area, first, colour, background);
  }
  ShowPointer();
}

void DrawTextWithWord(const char* text, const Rect& area, int index, int colour,
                      const Image* background, int foreground, int highlight) {
  DrawTextArea(text, nullptr, area, colour, background);
  if (!text) return;
  WrappedText wrapped;
  WrapText(text, area, &wrapped);
  const int length = int(wrapped.text.size());
  // An index outside the text or on a blank gives no highlighted word.
  if (index < 0 || index >= length || wrapped.text[size_t(index)] == ' ') return;
  int line = wrapped.line_of(index);
  if (line >= wrapped.rows) return;
  // The word is widened to each side until a blank or the edge of its line.
  int begin = index, end = index;
  while (begin > wrapped.line_start(line) && wrapped.text[size_t(begin) - 1] != ' ') --begin;
  while (end < wrapped.line_end(line) && wrapped.text[size_t(end)] != ' ') ++end;
  int x, y;
  IndexToPoint(wrapped, area, begin, &x, &y);
  std::string word = wrapped.text.substr(size_t(begin), size_t(end - begin));
  // The highlight is cut at the area's right margin, and nothing is drawn when no room is left.
  int width = std::min(TextSpanWidth(word.c_str(), int(word.size())), area.x2 - kTextMargin - x + 1);
  if (width <= 0) return;
  HidePointer();
  DrawTextField(x, y, word.c_str(), width, foreground, highlight);
  ShowPointer();
}
