// Screen rectangles: four signed 16-bit values, both corners included.
#pragma once

#include <cstdint>

struct Rect {
  int16_t x1, y1, x2, y2;
};

inline int RectWidth(const Rect& r) { return r.x2 - r.x1 + 1; }
inline int RectHeight(const Rect& r) { return r.y2 - r.y1 + 1; }

bool PointInRect(int x, int y, const Rect& rect);
// True when the intersection is not empty.
bool IntersectRect(const Rect& a, const Rect& b, Rect* out);
void UnionRect(const Rect& a, const Rect& b, Rect* out);
