// A small anti-aliasing painter for the piece-set generator: shapes are filled on a grid of
// samples (several per pixel), outlines come from a distance transform, and the result is
// averaged down to pixels with coverage.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Vec2 {
  double x, y;
};
using Polygon = std::vector<Vec2>;
using Shape = std::vector<Polygon>;  // filled with the non-zero winding rule

struct Rgb {
  double r, g, b;
};
Rgb Mix(const Rgb& a, const Rgb& b, double t);
Rgb Scale(const Rgb& a, double k);
Rgb RgbBytes(int r, int g, int b);

// Smooth closed or open curve through points (Catmull-Rom), `steps` points per span.
Polygon Spline(const std::vector<Vec2>& points, bool closed, int steps = 8);
Polygon Ellipse(double cx, double cy, double rx, double ry, int steps = 48);
Polygon RoundRect(double x1, double y1, double x2, double y2, double radius, int steps = 8);
Polygon Mirror(const Polygon& p, double axis_x);
// Half profile (points with x >= axis, from top to bottom) made into a closed symmetric shape.
Polygon Lathe(const std::vector<Vec2>& half, double axis_x, int steps = 8);

// A sample-resolution painting surface over a w x h pixel image; shapes are given in the
// unit square (0..1 across the width, 0..1 down the height) or in pixels.
class Painter {
 public:
  Painter(int width, int height, int samples);
  int width() const { return w_; }
  int height() const { return h_; }

  // Coordinates of shapes: unit (default) or pixel.
  void set_pixel_units(bool pixels) { pixel_units_ = pixels; }

  // The mask of a shape on the sample grid.
  std::vector<uint8_t> Mask(const Shape& shape) const;
  // Distance (in pixels) of each sample to the nearest sample inside the mask.
  std::vector<float> DistanceOutside(const std::vector<uint8_t>& mask) const;
  // Distance (in pixels) of each sample inside the mask to the nearest sample outside.
  std::vector<float> DistanceInside(const std::vector<uint8_t>& mask) const;

  using ColourFn = std::function<Rgb(double u, double v)>;  // unit coordinates of the sample
  void PaintMask(const std::vector<uint8_t>& mask, const ColourFn& colour);
  void PaintWhere(const std::function<bool(int index)>& where, const ColourFn& colour);
  // A part: outline of `outline` pixels around it in `edge`, then the inside in `body`.
  void Part(const Shape& shape, double outline, const Rgb& edge, const ColourFn& body);
  // A stroked polyline of `width` pixels.
  void Stroke(const Polygon& line, double width, const Rgb& colour, bool closed = false);
  void Fill(const Shape& shape, const ColourFn& colour);
  void Fill(const Shape& shape, const Rgb& colour);

  // Averaged result: r, g, b (0..255) and coverage (0..1) per pixel.
  struct Pixel {
    Rgb colour;
    double alpha;
  };
  std::vector<Pixel> Resolve() const;

  // Sample helpers.
  int samples() const { return s_; }
  int sample_width() const { return w_ * s_; }
  int sample_height() const { return h_ * s_; }
  double SampleU(int i) const { return ((i % (w_ * s_)) + 0.5) / (w_ * s_); }
  double SampleV(int i) const { return ((i / (w_ * s_)) + 0.5) / (h_ * s_); }

 private:
  Vec2 ToSamples(const Vec2& p) const;
  int w_, h_, s_;
  bool pixel_units_ = false;
  std::vector<Rgb> colour_;
  std::vector<uint8_t> painted_;
};

// Periodic gradient noise in [-1, 1]: period px by py lattice cells.
double Noise(double x, double y, int period_x, int period_y, uint32_t seed);
// Sum of octaves (each doubling the frequency and the period).
double Fbm(double x, double y, int period_x, int period_y, int octaves, uint32_t seed);
