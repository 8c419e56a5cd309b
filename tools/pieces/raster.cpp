/*
 * Builds polygons from control points, rasterises them with supersampling, and supplies tileable
 * noise. Painter fills a Shape into a per-sample mask and derives outlines from a Euclidean
 * distance transform of that mask. Painting only overwrites: each call replaces sample colours and
 * marks those samples painted, so call order decides what ends up on top. Resolve then averages
 * each pixel's samples into a colour and a coverage value. Noise and Fbm are independent of the
 * painter.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

// t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate.
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(const Rgb& a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb RgbBytes(int r, int g, int b) { return {double(r), double(g), double(b)}; }

Polygon Spline(const std::vector<Vec2>& p, bool closed, int steps) {
  Polygon out;
  int n = int(p.size());
  // Fewer than three points are returned unchanged, without smoothing.
  if (n < 3) return p;
  auto at = [&](int i) {
    // A closed curve wraps indices, so index -1 is the last point. An open curve clamps them,
    // repeating each end point as its own neighbour.
    if (closed) return p[((i % n) + n) % n];
    return p[std::clamp(i, 0, n - 1)];
  };
  // Each span emits steps points from its start point up to, but not including, the next point;
  // for example, 4 open points with steps 10 give 3 spans, 30 points and the appended end point,
  // 31 in all.
  int spans = closed ? n : n - 1;
  for (int i = 0; i < spans; ++i) {
    Vec2 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    for (int k = 0; k < steps; ++k) {
      double t = double(k) / steps, t2 = t * t, t3 = t2 * t;
      auto f = [&](double a, double b, double c, double d) {
        // The uniform Catmull-Rom polynomial: at t = 0 it returns b, and the curve reaches c as t
        // approaches 1.
        return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
      };
      out.push_back({f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)});
    }
  }
  if (!closed) out.push_back(p.back());
  return out;
}

Polygon Ellipse(double cx, double cy, double rx, double ry, int steps) {
  Polygon out;
  // The first vertex is not repeated; Mask closes every polygon by wrapping back to vertex 0.
  for (int i = 0; i < steps; ++i) {
    double a = 2 * M_PI * i / steps;
    out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return out;
}

Polygon RoundRect(double x1, double y1, double x2, double y2, double r, int steps) {
  Polygon out;
  // For example, r = 5 on a box 6 high becomes 3, so the two arcs on a side meet with no straight
  // edge between them.
  r = std::min({r, (x2 - x1) / 2, (y2 - y1) / 2});
  struct C {
    double cx, cy, a0;
  } corners[4] = {{x2 - r, y1 + r, -M_PI / 2}, {x2 - r, y2 - r, 0}, {x1 + r, y2 - r, M_PI / 2}, {x1 + r, y1 + r, M_PI}};
  for (const C& c : corners)
    for (int k = 0; k <= steps; ++k) {
      double a = c.a0 + (M_PI / 2) * k / steps;
      out.push_back({c.cx + r * std::cos(a), c.cy + r * std::sin(a)});
    }
  return out;
}

Polygon Mirror(const Polygon& p, double axis) {
  Polygon out;
  for (auto it = p.rbegin(); it != p.rend(); ++it) out.push_back({2 * axis - it->x, it->y});
  return out;
}

Polygon Lathe(const std::vector<Vec2>& half, double axis, int steps) {
  Polygon right = Spline(half, false, steps);
  Polygon out = right;
  // The mirrored copy is appended in reverse so the outline continues up the left side; the
  // closing edge back to the first point crosses the top.
  for (auto it = right.rbegin(); it != right.rend(); ++it) out.push_back({2 * axis - it->x, it->y});
  return out;
}

Painter::Painter(int width, int height, int samples)
    : w_(width), h_(height), s_(samples), colour_(size_t(width) * height * samples * samples),
      painted_(colour_.size(), 0) {}

Vec2 Painter::ToSamples(const Vec2& p) const {
  if (pixel_units_) return {p.x * s_, p.y * s_};
  // Unit coordinates are scaled by the sample-grid size, while pixel coordinates are scaled only
  // by samples per pixel.
  return {p.x * w_ * s_, p.y * h_ * s_};
}

std::vector<uint8_t> Painter::Mask(const Shape& shape) const {
  int sw = sample_width(), sh = sample_height();
  std::vector<uint8_t> mask(size_t(sw) * sh, 0);
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  for (const Polygon& poly : shape) {
    size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      Vec2 a = ToSamples(poly[i]), b = ToSamples(poly[(i + 1) % n]);
      // Horizontal edges never cross a scanline, so they are dropped. The other edges are stored
      // top to bottom, with dir +1 for edges that run downward.
      if (a.y == b.y) continue;
      if (a.y < b.y)
        edges.push_back({a.x, a.y, b.x, b.y, 1});
      else
        edges.push_back({b.x, b.y, a.x, a.y, -1});
    }
  }
  std::vector<std::pair<double, int>> xs;
  for (int y = 0; y < sh; ++y) {
    double sy = y + 0.5;
    xs.clear();
    for (const Edge& e : edges)
      if (sy >= e.y0 && sy < e.y1) xs.push_back({e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    std::sort(xs.begin(), xs.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < xs.size() + 1 && i < xs.size(); ++i) {
      winding += xs[i].second;
      // Samples are filled between consecutive crossings while the winding count is non-zero,
      // which makes overlapping polygons in one Shape union.
      if (winding != 0 && i + 1 < xs.size()) {
        // This fills samples whose centres x + 0.5 lie in [xi, xi+1): xi = 3.2 gives from = 3, and
        // xi+1 = 6.5 gives to = 5.
        int from = std::max(0, int(std::ceil(xs[i].first - 0.5)));
        int to = std::min(sw - 1, int(std::ceil(xs[i + 1].first - 0.5)) - 1);
        for (int x = from; x <= to; ++x) mask[size_t(y) * sw + x] = 1;
      }
    }
  }
  return mask;
}

namespace {

// Squared Euclidean distance transform in one dimension (Felzenszwalb and Huttenlocher).
void Edt1d(const float* f, int n, float* d, int* v, float* z) {
  // v holds the vertices of the parabolas on the lower envelope, and z holds the boundaries
  // between them; z needs n + 1 slots.
  int k = 0;
  v[0] = 0;
  z[0] = -std::numeric_limits<float>::infinity();
  z[1] = std::numeric_limits<float>::infinity();
  for (int q = 1; q < n; ++q) {
    float s;
    for (;;) {
      // s is where the parabola rooted at q meets the envelope parabola at v[k]; while that point
      // falls left of z[k], the parabola at v[k] is hidden and is popped.
      s = ((f[q] + float(q) * q) - (f[v[k]] + float(v[k]) * v[k])) / (2.0f * q - 2.0f * v[k]);
      if (s <= z[k] && k > 0) {
        --k;
        continue;
      }
      break;
    }
    // When the new parabola hides the last parabola left, the envelope restarts with q alone.
    if (s <= z[k]) {
      v[0] = q;
      z[0] = -std::numeric_limits<float>::infinity();
      z[1] = std::numeric_limits<float>::infinity();
      k = 0;
      continue;
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = std::numeric_limits<float>::infinity();
  }
  k = 0;
  // The second pass walks the boundaries left to right and reads each position's squared distance
  // from the parabola covering it.
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    d[q] = (float(q) - v[k]) * (float(q) - v[k]) + f[v[k]];
  }
}

std::vector<float> Edt(const std::vector<uint8_t>& seeds, int w, int h) {
  // 1e20 stands for "far" instead of true infinity, which keeps the parabola intersections finite.
  const float inf = 1e20f;
  std::vector<float> grid(seeds.size());
  for (size_t i = 0; i < seeds.size(); ++i) grid[i] = seeds[i] ? 0.0f : inf;
  int n = std::max(w, h);
  std::vector<float> f(n), d(n), z(n + 1);
  std::vector<int> v(n);
  // Columns come first and then rows, which is separable and gives exact squared distances; the
  // square root is taken only after the row pass.
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) f[y] = grid[size_t(y) * w + x];
    Edt1d(f.data(), h, d.data(), v.data(), z.data());
    for (int y = 0; y < h; ++y) grid[size_t(y) * w + x] = d[y];
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) f[x] = grid[size_t(y) * w + x];
    Edt1d(f.data(), w, d.data(), v.data(), z.data());
    for (int x = 0; x < w; ++x) grid[size_t(y) * w + x] = std::sqrt(d[x]);
  }
  return grid;
}

}  // namespace

std::vector<float> Painter::DistanceOutside(const std::vector<uint8_t>& mask) const {
  std::vector<float> d = Edt(mask, sample_width(), sample_height());
  // Converts sample units to pixels; with 4 samples per pixel, 8 samples become 2. Samples inside
  // the mask get 0.
  for (float& x : d) x /= float(s_);
  return d;
}

std::vector<float> Painter::DistanceInside(const std::vector<uint8_t>& mask) const {
  std::vector<uint8_t> inverse(mask.size());
  for (size_t i = 0; i < mask.size(); ++i) inverse[i] = !mask[i];
  std::vector<float> d = Edt(inverse, sample_width(), sample_height());
  for (float& x : d) x /= float(s_);
  return d;
}

void Painter::PaintMask(const std::vector<uint8_t>& mask, const ColourFn& colour) {
  for (size_t i = 0; i < mask.size(); ++i)
    if (mask[i]) {
      // The colour callback gets the sample centre in unit coordinates, whichever units the shape
      // was given in.
      colour_[i] = colour(SampleU(int(i)), SampleV(int(i)));
      painted_[i] = 1;
    }
}

void Painter::PaintWhere(const std::function<bool(int)>& where, const ColourFn& colour) {
  for (size_t i = 0; i < colour_.size(); ++i)
    if (where(int(i))) {
      colour_[i] = colour(SampleU(int(i)), SampleV(int(i)));
      painted_[i] = 1;
    }
}

void Painter::Part(const Shape& shape, double outline, const Rgb& edge, const ColourFn& body) {
  std::vector<uint8_t> inside = Mask(shape);
  if (outline > 0) {
    std::vector<float> d = DistanceOutside(inside);
    float limit = float(outline);
    // The ring of outside samples within outline pixels is painted over whatever lies there, and
    // then the body overwrites the inside. The outline therefore never covers the part's own body.
    PaintWhere([&](int i) { return !inside[i] && d[i] <= limit; }, [&](double, double) { return edge; });
  }
  PaintMask(inside, body);
}

void Painter::Stroke(const Polygon& line, double width, const Rgb& colour, bool closed) {
  int sw = sample_width(), sh = sample_height();
  std::vector<Vec2> pts;
  for (const Vec2& p : line) pts.push_back(ToSamples(p));
  // r is the half-width in samples. Each segment is painted as a capsule, and overlapping capsules
  // give round joins and caps.
  double r = width * s_ / 2;
  size_t segments = closed ? pts.size() : pts.size() - 1;
  for (size_t k = 0; k < segments; ++k) {
    Vec2 a = pts[k], b = pts[(k + 1) % pts.size()];
    // The capsule's bounding box is clipped to the sample grid.
    int x0 = std::max(0, int(std::floor(std::min(a.x, b.x) - r))), x1 = std::min(sw - 1, int(std::ceil(std::max(a.x, b.x) + r)));
    int y0 = std::max(0, int(std::floor(std::min(a.y, b.y) - r))), y1 = std::min(sh - 1, int(std::ceil(std::max(a.y, b.y) + r)));
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        double px = x + 0.5 - a.x, py = y + 0.5 - a.y;
        // Projects the sample centre onto the segment and clamps it to the ends; a zero-length
        // segment becomes a disc around a.
        double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
        double ex = px - t * dx, ey = py - t * dy;
        if (ex * ex + ey * ey <= r * r) {
          size_t i = size_t(y) * sw + x;
          colour_[i] = colour;
          painted_[i] = 1;
        }
      }
  }
}

void Painter::Fill(const Shape& shape, const ColourFn& colour) { PaintMask(Mask(shape), colour); }
void Painter::Fill(const Shape& shape, const Rgb& colour) {
  PaintMask(Mask(shape), [&](double, double) { return colour; });
}

std::vector<Painter::Pixel> Painter::Resolve() const {
  std::vector<Pixel> out(size_t(w_) * h_);
  int sw = sample_width();
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      Rgb sum{0, 0, 0};
      int n = 0;
      for (int j = 0; j < s_; ++j)
        for (int i = 0; i < s_; ++i) {
          size_t k = size_t(y * s_ + j) * sw + (x * s_ + i);
          // Only painted samples are averaged, so colour is not darkened by coverage. With 4
          // samples per pixel, 12 painted samples give alpha 0.75 and the mean of those 12
          // colours; an empty pixel gives black with alpha 0.
          if (!painted_[k]) continue;
          sum.r += colour_[k].r, sum.g += colour_[k].g, sum.b += colour_[k].b;
          ++n;
        }
      Pixel& p = out[size_t(y) * w_ + x];
      p.alpha = double(n) / (s_ * s_);
      p.colour = n ? Scale(sum, 1.0 / n) : Rgb{0, 0, 0};
    }
  return out;
}

namespace {

uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x85EBCA6Bu;
  h ^= h >> 16;
  return h;
}

double Grad(int ix, int iy, double fx, double fy, uint32_t seed) {
  // The low 16 bits of the hash pick a gradient angle in [0, 2π); the result is the dot product of
  // that unit gradient with the offset from the corner.
  double a = (Hash(ix, iy, seed) & 0xFFFF) / 65536.0 * 2 * M_PI;
  return std::cos(a) * fx + std::sin(a) * fy;
}

// The polynomial 6t^5 - 15t^4 + 10t^3 has zero first and second derivatives at 0 and 1, so cell
// seams stay smooth.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

double Noise(double x, double y, int px, int py, uint32_t seed) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  double fx = x - ix, fy = y - iy;
  // Corner indices are wrapped modulo the period, negatives included (-1 with p = 4 gives 3), so
  // the value at x + px equals the value at x.
  auto wrap = [](int v, int p) { return ((v % p) + p) % p; };
  int x0 = wrap(ix, px), x1 = wrap(ix + 1, px), y0 = wrap(iy, py), y1 = wrap(iy + 1, py);
  double n00 = Grad(x0, y0, fx, fy, seed), n10 = Grad(x1, y0, fx - 1, fy, seed);
  double n01 = Grad(x0, y1, fx, fy - 1, seed), n11 = Grad(x1, y1, fx - 1, fy - 1, seed);
  double u = Fade(fx), v = Fade(fy);
  double a = n00 + (n10 - n00) * u, b = n01 + (n11 - n01) * u;
  // The 1.41 factor stretches the typical output range, and the clamp keeps the result inside [-1,
  // 1].
  return std::clamp((a + (b - a) * v) * 1.41, -1.0, 1.0);
}

double Fbm(double x, double y, int px, int py, int octaves, uint32_t seed) {
  double sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave uses its own seed. The periods double along with the frequency, so every octave
    // still tiles over the same area.
    sum += amp * Noise(x, y, px, py, seed + uint32_t(o) * 101u);
    norm += amp;
    amp *= 0.5;
    x *= 2, y *= 2, px *= 2, py *= 2;
  }
  // Dividing by the sum of amplitudes (1, 0.5, 0.25, ...) keeps the result within [-1, 1].
  return sum / norm;
}
