/*
 * Point and rectangle tests with both corners included: a point on an edge counts as inside, and
 * IntersectRect writes its result to out even when that result is empty.
 */
#include "ui/rect.h"

#include <algorithm>

bool PointInRect(int x, int y, const Rect& rect) {
  return x >= rect.x1 && x <= rect.x2 && y >= rect.y1 && y <= rect.y2;
}

bool IntersectRect(const Rect& a, const Rect& b, Rect* out) {
  Rect r{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
  if (out) *out = r;
  return r.x1 <= r.x2 && r.y1 <= r.y2;
}

void UnionRect(const Rect& a, const Rect& b, Rect* out) {
  *out = Rect{std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2),
              std::max(a.y2, b.y2)};
}
