/*
 * Draws one of six chess pieces into a Painter, with every shape laid out on a 0..100 grid that
 * the local helpers divide by 100 into unit coordinates. Drawer pairs the painter with a
 * PieceStyle: each part gets an outline in the edge colour and a body shaded as a lit cylinder,
 * and detail lines are drawn in a flat colour. Each piece function paints its parts in a fixed
 * order, and later parts overwrite earlier samples. So the outline of a later part is what
 * separates it from the parts beneath it.
 */
#include "piece_shapes.h"

#include <algorithm>
#include <cmath>

namespace {

Vec2 G(double x, double y) { return {x / 100.0, y / 100.0}; }

std::vector<Vec2> Gs(std::initializer_list<std::pair<double, double>> pts) {
  std::vector<Vec2> out;
  for (auto& p : pts) out.push_back(G(p.first, p.second));
  return out;
}

// The radius is scaled as well, and RoundRect clamps it to half the shorter side.
Polygon Box(double x1, double y1, double x2, double y2, double r) {
  return RoundRect(x1 / 100, y1 / 100, x2 / 100, y2 / 100, r / 100);
}

Polygon Oval(double cx, double cy, double rx, double ry) {
  return Ellipse(cx / 100, cy / 100, rx / 100, ry / 100, 64);
}

Polygon Poly(std::initializer_list<std::pair<double, double>> pts) { return Gs(pts); }

// A closed Catmull-Rom curve with 10 vertices per span that passes through every listed point, so
// 10 points give 100 vertices.
Polygon Smooth(std::initializer_list<std::pair<double, double>> pts) { return Spline(Gs(pts), true, 10); }

// Points lie right of column 50 and run from top to bottom; Lathe mirrors them about 0.5, so (57,
// 50) gives (0.57, 0.5) and (0.43, 0.5).
Polygon Profile(std::initializer_list<std::pair<double, double>> right_half) {
  return Lathe(Gs(right_half), 0.5, 10);
}

struct Drawer {
  Painter& p;
  const PieceStyle& s;

  // Body shading: a lit cylinder seen from the front, light from the upper left.
  Rgb Body(double u, double v) const {
    // Maps u from 0.16..0.84 onto -1..1 and clamps outside that range; at u = 0.5, t = 0, lit =
    // 0.5 and k is about 0.57, a little past midway toward the light colour.
    double t = std::clamp((u - 0.5) / 0.34, -1.0, 1.0);
    double lit = 0.5 - 0.5 * t;              // 1 on the left, 0 on the right
    double k = std::pow(lit, 0.8);
    Rgb c = Mix(s.shade, s.light, k);
    // A Gaussian stripe peaking at u = 0.38, down to about 37% of its strength at u = 0.31 and
    // 0.45; the mix weight is clamped to 0..1.
    double h = std::exp(-std::pow((u - 0.38) / 0.07, 2)) * s.highlight_strength;
    c = Mix(c, s.highlight, std::clamp(h, 0.0, 1.0));
    // A touch darker toward the base.
    return Scale(c, 1.0 - 0.08 * std::clamp((v - 0.5) * 2, 0.0, 1.0));
  }

  void Part(const Shape& shape) const {
    // Body receives each sample's unit coordinates, which match grid / 100 because the piece fills
    // the whole image.
    p.Part(shape, s.outline, s.edge, [this](double u, double v) { return Body(u, v); });
  }
  void Part(const Polygon& poly) const { Part(Shape{poly}); }
  // The width is in pixels, detail_width times width_scale, and the polyline runs straight through
  // the given points.
  void Line(std::initializer_list<std::pair<double, double>> pts, double width_scale = 1.0) const {
    p.Stroke(Gs(pts), s.detail_width * width_scale, s.detail);
  }
  void Curve(std::initializer_list<std::pair<double, double>> pts, double width_scale = 1.0) const {
    p.Stroke(Spline(Gs(pts), false, 8), s.detail_width * width_scale, s.detail);
  }
  // A filled disc in the flat detail colour, with no outline and no shading.
  void Dot(double cx, double cy, double r) const { p.Fill(Shape{Oval(cx, cy, r, r)}, s.detail); }

  // The arguments are half-widths about column 50, so Base(24, 20) spans columns 26..74 for the
  // foot and 30..70 for the plinth. The foot is drawn second and overlaps the plinth's rows
  // 84..85, so its outline covers the plinth's lower edge.
  void Base(double foot, double plinth) const {
    Part(Box(50 - plinth, 77, 50 + plinth, 85, 2.5));
    Part(Box(50 - foot, 84, 50 + foot, 92, 3));
  }
};

void Pawn(const Drawer& d) {
  // The body is painted first so that the base, the collar and the head cover its ends.
  d.Part(Profile({{57, 50}, {58.5, 58}, {61, 66}, {65, 72}, {70, 79}}));
  d.Base(24, 20);
  d.Part(Box(33, 48, 67, 55, 3.5));
  d.Part(Oval(50, 35, 13, 13));
}

void Rook(const Drawer& d) {
  d.Part(Profile({{69, 36}, {69.5, 50}, {70.5, 64}, {73, 79}}));
  d.Base(30, 26);
  d.Part(Box(27, 62, 73, 67, 2));
  // A closed outline of the top with three raised merlons; the band drawn next covers its lower
  // edge.
  d.Part(Poly({{25, 38}, {25, 13}, {36, 13}, {36, 20}, {44, 20}, {44, 13}, {56, 13}, {56, 20},
               {64, 20}, {64, 13}, {75, 13}, {75, 38}}));
  d.Part(Box(23, 34, 77, 41, 2));
}

void Knight(const Drawer& d) {
  d.Base(28, 24);
  // Drawn after the base, with its lowest points at rows 78..79.5 reaching over the top of the
  // plinth.
  d.Part(Smooth({{71, 78}, {73.5, 62}, {73, 46}, {68, 32}, {62, 22}, {57, 15}, {55, 6}, {50, 11},
                 {46, 16}, {39, 20}, {31, 29}, {24, 39}, {18, 47}, {17.5, 53}, {21, 57.5}, {28, 58},
                 {35, 55}, {41, 52}, {44, 53}, {39, 60}, {33, 68}, {29, 78}, {50, 79.5}}));
  // Mane along the back of the neck.
  d.Curve({{63, 26}, {68.5, 38}, {70, 52}, {69.5, 66}}, 1.0);
  d.Curve({{59, 24}, {64, 34}, {66, 46}}, 0.8);
  // Eye, nostril and mouth.
  d.Dot(44, 28, 3.0);
  d.Dot(23, 48, 1.8);
  d.Line({{21.5, 55}, {29, 54.5}}, 0.9);
  // Jaw line.
  d.Curve({{40, 44}, {39, 49}, {35, 53}}, 0.8);
}

void Bishop(const Drawer& d) {
  d.Part(Profile({{56, 60}, {57.5, 67}, {61, 73}, {66, 79}}));
  d.Base(26, 22);
  d.Part(Box(34, 56, 66, 63, 3.5));
  d.Part(Smooth({{50, 13}, {59, 22}, {65, 34}, {64.5, 45}, {58, 53}, {50, 55}, {42, 53}, {35.5, 45},
                 {35, 34}, {41, 22}}));
  // The ball spans rows 4.5..14.5, so it covers the mitre's tip at row 13.
  d.Part(Oval(50, 9.5, 5, 5));
  d.Line({{57.5, 24}, {48, 38}}, 1.3);
}

void Queen(const Drawer& d) {
  d.Part(Profile({{68, 33}, {62, 41}, {57, 51}, {58.5, 62}, {63, 71}, {69, 79}}));
  d.Base(30, 25);
  d.Part(Box(36, 51, 64, 57, 3.5));
  // A crown of five points, each with a ball.
  d.Part(Poly({{31, 34}, {21, 13}, {33, 26}, {36, 9}, {45, 24}, {50, 6}, {55, 24}, {64, 9}, {67, 26},
               {79, 13}, {69, 34}}));
  d.Part(Box(29, 31, 71, 38, 3));
  // The balls are drawn after the crown so each covers one tip; every centre sits at or just above
  // its matching crown point.
  for (auto c : {std::pair{21.0, 12.0}, {36.0, 8.0}, {50.0, 5.0}, {64.0, 8.0}, {79.0, 12.0}})
    d.Part(Oval(c.first, c.second, 4.4, 4.4));
}

void King(const Drawer& d) {
  d.Part(Profile({{66, 35}, {61, 43}, {57, 52}, {58.5, 62}, {63, 71}, {69, 79}}));
  d.Base(30, 25);
  d.Part(Box(36, 51, 64, 57, 3.5));
  // The dome's lower edge is covered by the band drawn next.
  d.Part(Smooth({{30, 36}, {29, 28}, {37, 22}, {50, 20}, {63, 22}, {71, 28}, {70, 36}, {50, 37}}));
  d.Part(Box(29, 33, 71, 40, 3));
  // The cross.
  d.Part(Shape{Box(45, 1, 55, 22, 1.5), Box(37, 6, 63, 14, 1.5)});
}

}  // namespace

// Any kind outside 0..4 draws the king. Unit coordinates are required here; left in pixel mode,
// the painter would squeeze the piece into the top-left pixel.
void DrawPiece(Painter& painter, int kind, const PieceStyle& style) {
  painter.set_pixel_units(false);
  Drawer d{painter, style};
  switch (kind) {
    case 0: Pawn(d); break;
    case 1: Knight(d); break;
    case 2: Bishop(d); break;
    case 3: Rook(d); break;
    case 4: Queen(d); break;
    default: King(d); break;
  }
}
