#include "ui/text_wrap.h"

#include <algorithm>
#include <cstring>

#include "ui/font.h"

namespace {

constexpr int kLineHeight = 16;
// The text starts this far right of the area's left edge and keeps as far from its right edge.
constexpr int kTextMargin = 4;

int fit_count(const char* text, int width) {
  int w = 0, n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p, ++n) {
    w += CharacterWidth(*p);
    if (w >= width) break;
  }
  return n;
}

// End of the line that starts at `start` (one past its last character).
int line_break(const char* text, int start, int length, int width) {
  const char* rest = text + start;
  if (TextSpanWidth(rest, length - start) <= width) return length;
  int fits = fit_count(rest, width);
  if (int end = FindBreak(text, start, start + fits); end > start) return end;
  // No break character in what fits: the line runs on to the next one and is clipped.
  for (int i = start + std::max(fits, 1); i < length; ++i)
    if (IsBreakCharacter(text[i])) return i + 1;
  return length;
}

// Width of a line's last character when it is a break character: a blank that ends a line may
// reach past its edge.
int trailing_break(const char* text, int start, int end) {
  return end > start && IsBreakCharacter(text[end - 1]) ? CharacterWidth(uint8_t(text[end - 1])) : 0;
}

}  // namespace

int WrappedText::line_end(int line) const {
  return line + 1 < lines() ? starts[size_t(line) + 1] : int(text.size());
}

std::string WrappedText::line_text(int line) const {
  return text.substr(size_t(line_start(line)), size_t(line_end(line) - line_start(line)));
}

int WrappedText::line_of(int index) const {
  auto it = std::upper_bound(starts.begin(), starts.end(), index);
  return std::max(0, int(it - starts.begin()) - 1);
}

bool IsBreakCharacter(char c) { return c == ' ' || c == ',' || c == '.'; }

int CharacterWidth(unsigned char c) { return fixed_width_text ? 8 : bitmap_font.widths[c] + 1; }

int TextSpanWidth(const char* text, int n) {
  int w = 0;
  for (int i = 0; i < n && text[i]; ++i) w += CharacterWidth(uint8_t(text[i]));
  return w;
}

int FindBreak(const char* text, int start, int position) {
  for (int i = position - 1; i >= start; --i)
    if (IsBreakCharacter(text[i])) return i + 1;
  return 0;
}

int WrapText(const char* text, const Rect& area, WrappedText* out) {
  out->text = text ? text : "";
  out->starts.assign(1, 0);
  out->clipped = false;
  out->line_width = area.x2 - area.x1 - 2 * kTextMargin;
  out->rows = std::max(0, RectHeight(area) / kLineHeight);
  const char* t = out->text.c_str();
  const int length = int(out->text.size());
  for (int start = 0;;) {
    int end = line_break(t, start, length, out->line_width);
    if (out->lines() <= out->rows && TextSpanWidth(t + start, end - start) > out->line_width + trailing_break(t, start, end))
      out->clipped = true;
    if (end >= length) break;
    out->starts.push_back(end);
    start = end;
  }
  return out->lines() > out->rows || out->clipped ? 1 : 0;
}

void IndexToPoint(const WrappedText& wrapped, const Rect& area, int index, int* x, int* y) {
  index = std::clamp(index, 0, int(wrapped.text.size()));
  int line = wrapped.line_of(index);
  int start = wrapped.line_start(line);
  int offset = TextSpanWidth(wrapped.text.c_str() + start, index - start);
  *x = std::min(area.x1 + kTextMargin + offset, area.x2 - kTextMargin);
  *y = area.y1 + kLineHeight * line;
}

int PointToIndex(const WrappedText& wrapped, const Rect& area, int x, int y) {
  if (!PointInRect(x, y, area)) return -1;
  int line = (y - area.y1) / kLineHeight;
  if (line >= wrapped.lines()) return int(wrapped.text.size());
  int start = wrapped.line_start(line), end = wrapped.line_end(line);
  // A line broken after a break character keeps the cursor before the next line's start.
  if (end > start && line + 1 < wrapped.lines()) --end;
  int px = area.x1 + kTextMargin;
  for (int i = start; i < end; ++i) {
    int w = CharacterWidth(uint8_t(wrapped.text[size_t(i)]));
    if (x < px + w / 2) return i;
    px += w;
  }
  return end;
}
