/*
 * Builds every true-colour picture of a piece set from a Theme: noise-based marble and wood
 * textures, the framed board, interface widgets, the clock panel, letter strips, meters, the
 * pieces, and the black-and-white set's pieces and cursors. Each picture function takes only the
 * theme (its colours, its kind, 0 marble or 1 wood, and its seed) and returns a new ArtImage, so
 * they can be called in any order. Some pictures are filled pixel by pixel through at(). Others
 * are drawn with a Painter and converted by FromPainter, which copies the resolved colour and
 * coverage and sets the sprite flag for images whose partly covered edges matter.
 */
#include "artwork.h"

#include <algorithm>
#include <cmath>

#include "piece_shapes.h"

namespace {

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// Hermite ease that returns 0 at or below a and 1 at or above b; a must differ from b. For a = 8,
// b = 56 and x = 32, t = 0.5 and the result is 0.5 * 0.5 * (3 - 1) = 0.5.
double Smoothstep(double a, double b, double x) {
  double t = Clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}

// Marble: a cloudy base with veins from a sine warped by turbulence. Periodic over p x p
// pixels (a and b whole numbers of vein bands across the period).
double Turbulence(double x, double y, int period, int octaves, uint32_t seed) {
  // Sums |Noise| over the octaves, halving the amplitude and doubling the coordinates and period
  // each time, then divides by the total amplitude so the result keeps the range of one |Noise|
  // term. With 4 octaves norm is 1 + 0.5 + 0.25 + 0.125 = 1.875. Octaves must be at least 1, or
  // the division is 0 / 0.
  double sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave gets its own seed, 31 apart, so the layers are not copies of one another.
    sum += amp * std::abs(Noise(x, y, period, period, seed + uint32_t(o) * 31u));
    norm += amp;
    // Doubling x and period together keeps every octave repeating over the same pixel span as the
    // first.
    amp *= 0.5, x *= 2, y *= 2, period *= 2;
  }
  return sum / norm;
}

// Works in lattice cells: u and v run 0 to 4 over one period of p pixels. The main veins come from
// a sine whose phase advances a times across x and b times down y. Because a and b are whole
// numbers and the turbulence is periodic too, the pattern tiles at p.
Rgb Marble(double x, double y, int p, uint32_t seed, const Rgb& base, const Rgb& cloud, const Rgb& vein,
           double vein_amount, int a = 1, int b = 2) {
  double cells = 4.0;  // noise lattice cells across the period
  double u = x / p * cells, v = y / p * cells;
  double turb = Turbulence(u, v, int(cells), 4, seed);
  // A coarser cloud layer at half the frequency, 2 cells per period, shifted so it does not line
  // up with the turbulence.
  double clouds = Fbm(u * 0.5 + 3.1, v * 0.5 + 7.7, int(cells / 2), int(cells / 2), 3, seed + 9);
  double m = std::sin(2 * M_PI * (a * x / p + b * y / p) + 7.0 * turb);
  // The exponent keeps only the zero crossings of the sine. m = 0 gives 1, while |m| = 0.5 gives
  // 0.5^6, about 0.016.
  double veins = std::pow(1.0 - std::abs(m), 6.0);
  // A second, thinner set of veins along the direction (2b, -a). The higher exponent of 18 narrows
  // them, and the 0.6 factor keeps them fainter.
  double m2 = std::sin(2 * M_PI * (2 * b * x / p - a * y / p) + 9.0 * turb + 1.3);
  double thin = std::pow(1.0 - std::abs(m2), 18.0) * 0.6;
  // The clouds move the base colour around the middle of the Mix weight, and Clamp01 keeps it
  // within 0 to 1.
  Rgb c = Mix(base, cloud, Clamp01(0.5 + 1.2 * clouds));
  return Mix(c, vein, Clamp01((veins + thin) * vein_amount));
}

// Wood grain: rings distorted by noise, stretched along x.
Rgb Wood(double x, double y, int px, int py, uint32_t seed, const Rgb& light, const Rgb& dark, double rings) {
  // The extra factor of 6 on y makes the noise change faster down the picture than across it,
  // which stretches the grain along x. The y span of 24 cells is a whole multiple of the 4-cell
  // period, so the pattern still repeats over py.
  double n = Fbm(x * 4.0 / px, y * 4.0 / py * 6, 4, 4, 4, seed);
  // The rings are `rings` sine bands down py, with their phase pushed by up to 2.2 times the noise
  // so the bands wander.
  double g = std::sin((y / py * rings + 2.2 * n) * 2 * M_PI);
  // Fine fibres, with 16 cells across x and 128 down y against a 16-cell period, so they also
  // tile.
  double fibre = Fbm(x * 16.0 / px, y * 16.0 / py * 8, 16, 16, 2, seed + 5);
  // The rings swing the blend by ±0.35 and the fibres by ±0.25 around 0.5, clamped into 0 to 1.
  double t = Clamp01(0.5 + 0.35 * g + 0.25 * fibre);
  return Mix(dark, light, t);
}

}  // namespace

// Relies on Resolve returning no more than width × height pixels, in the same row-major order as
// the image.
ArtImage FromPainter(const Painter& painter, bool sprite) {
  ArtImage img(painter.width(), painter.height());
  img.sprite = sprite;
  auto px = painter.Resolve();
  for (size_t i = 0; i < px.size(); ++i) img.colour[i] = px[i].colour, img.alpha[i] = px[i].alpha;
  return img;
}

// A fixed set of colours with kind 0 (marble). The seed feeds every noise call, so the same theme
// always yields the same pictures.
Theme MarbleTheme() {
  Theme t;
  t.name = "marble";
  t.ui_light = RgbBytes(236, 232, 218);
  t.ui_dark = RgbBytes(18, 24, 22);
  t.ui_face = RgbBytes(118, 146, 132);
  t.ui_menu = RgbBytes(204, 210, 200);
  t.ui_background = RgbBytes(38, 50, 46);
  t.highlight = RgbBytes(222, 196, 92);
  t.white_light = RgbBytes(255, 251, 238);
  t.white_shade = RgbBytes(196, 184, 160);
  t.white_edge = RgbBytes(40, 32, 26);
  t.white_detail = RgbBytes(70, 58, 48);
  t.black_light = RgbBytes(96, 88, 82);
  t.black_shade = RgbBytes(22, 20, 20);
  t.black_edge = RgbBytes(8, 8, 8);
  t.black_detail = RgbBytes(176, 168, 156);
  t.mid_tone = RgbBytes(150, 165, 150);
  t.kind = 0;
  t.seed = 1234;
  return t;
}

// A fixed set of colours with kind 1 (wood) and a seed of its own.
Theme WoodTheme() {
  Theme t;
  t.name = "wood";
  t.ui_light = RgbBytes(244, 228, 192);
  t.ui_dark = RgbBytes(28, 18, 10);
  t.ui_face = RgbBytes(168, 122, 76);
  t.ui_menu = RgbBytes(218, 198, 160);
  t.ui_background = RgbBytes(58, 38, 26);
  t.highlight = RgbBytes(150, 196, 110);
  t.white_light = RgbBytes(255, 236, 190);
  t.white_shade = RgbBytes(200, 158, 100);
  t.white_edge = RgbBytes(46, 28, 14);
  t.white_detail = RgbBytes(84, 54, 30);
  t.black_light = RgbBytes(120, 66, 44);
  t.black_shade = RgbBytes(36, 18, 12);
  t.black_edge = RgbBytes(12, 6, 4);
  t.black_detail = RgbBytes(214, 170, 120);
  t.mid_tone = RgbBytes(175, 128, 80);
  t.kind = 1;
  t.seed = 4321;
  return t;
}

ArtImage BoardPicture(const Theme& t) {
  // With 40-pixel squares and a 12-pixel frame, the picture is 8 × 40 + 24 = 344 pixels square.
  int s = kPictureSquare, f = kPictureFrame, n = 8 * s + 2 * f;
  ArtImage img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // sx and sy are positions inside the area of squares; a negative value, or one of 320 or
      // more, means the pixel lies in the frame.
      int sx = x - f, sy = y - f;
      Rgb c;
      if (sx >= 0 && sy >= 0 && sx < 8 * s && sy < 8 * s) {
        int col = sx / s, row = sy / s;
        bool light = (col + row) % 2 == 0;  // a8 (top left) is light
        // The offsets move each square to a different part of the texture, so neighbouring squares
        // do not show the same pattern.
        double ox = x + col * 53.7 + row * 91.3, oy = y + row * 47.9 + col * 13.1;
        if (t.kind == 0) {
          // A period of 320 equals the width of the eight squares.
          c = light ? Marble(ox, oy, 320, t.seed + 1, RgbBytes(242, 238, 226), RgbBytes(220, 216, 204),
                             RgbBytes(158, 156, 150), 0.55)
                    : Marble(ox, oy, 320, t.seed + 2, RgbBytes(60, 102, 82), RgbBytes(34, 70, 54),
                             RgbBytes(150, 196, 174), 0.5);
        } else {
          // Grain runs across alternate squares like an inlaid board.
          bool across = (col + row) % 2 == 0;
          // Swapping the coordinates turns the grain by 90 degrees. `across` is the same test as
          // `light`, so the light squares get the unswapped grain.
          double gx = across ? ox : oy, gy = across ? oy : ox;
          c = light ? Wood(gx, gy, 320, 64, t.seed + 1, RgbBytes(236, 200, 146), RgbBytes(206, 164, 110), 5)
                    : Wood(gx, gy, 320, 64, t.seed + 2, RgbBytes(128, 80, 46), RgbBytes(86, 50, 28), 6);
        }
        // A faint bevel at the square edges.
        int ex = sx % s, ey = sy % s;
        // The first row and column of a square are brightened by 6 % and the last are darkened by
        // 10 %. Pixel (0, 39) of a square gets both, 1.06 × 0.9.
        if (ex == 0 || ey == 0) c = Scale(c, 1.06);
        if (ex == s - 1 || ey == s - 1) c = Scale(c, 0.9);
      } else {
        // The frame: a polished moulding, light on the top-left faces and dark on the others.
        int d = std::min({x, y, n - 1 - x, n - 1 - y});
        // Marble uses period 344, the full picture. Wood keeps (x, y) on the top and bottom
        // strips, corners included, and swaps them on the sides, so the grain runs along each
        // strip.
        Rgb base = t.kind == 0 ? Marble(x, y, 344, t.seed + 3, RgbBytes(62, 50, 48), RgbBytes(42, 33, 31),
                                        RgbBytes(118, 100, 92), 0.45)
                               : Wood(y < f || y >= n - f ? x : y, y < f || y >= n - f ? y : x, 384, 48, t.seed + 3,
                                      RgbBytes(112, 60, 34), RgbBytes(70, 34, 18), 4);
        double shade = 1.0;
        // x == d holds when the left edge is nearest and y == d when the top edge is.
        bool outer_lit = (x == d || y == d);  // on the top or left side
        // The outer two pixels and the inner two (d of 10 and 11) are shaded in opposite senses.
        // Between them a sine bulge gives 1.0 at d = 2, 1.25 at d = 6 and about 1.10 at d = 9.
        if (d < 2)
          shade = outer_lit ? 1.45 : 0.55;
        else if (d >= f - 2)
          shade = outer_lit ? 0.55 : 1.35;  // the inner edge falls toward the squares
        else
          shade = 1.0 + 0.25 * std::sin((d - 2) / double(f - 4) * M_PI);
        c = Scale(base, shade);
      }
      img.at(x, y) = c;
    }
  return img;
}

ArtImage BackgroundTexture(const Theme& t) {
  // Using the image size as the texture period lets the 160-pixel tile repeat without seams.
  int n = 160;
  ArtImage img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      if (t.kind == 0)
        img.at(x, y) = Marble(x, y, n, t.seed + 10, RgbBytes(42, 56, 51), RgbBytes(31, 43, 39),
                              RgbBytes(70, 90, 82), 0.45);
      else
        img.at(x, y) = Wood(x, y, n, n, t.seed + 10, RgbBytes(74, 48, 32), RgbBytes(50, 32, 22), 3);
    }
  return img;
}

ArtImage TitleTexture(const Theme& t) {
  int w = 64, h = 24;
  ArtImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // x / 16 spans 4 cells over 64 pixels and y / 8 spans 3 cells over 24, matching the 4 and 3
      // periods.
      double n = Fbm(x / 16.0, y / 8.0, 4, 3, 3, t.seed + 20);
      Rgb base = t.kind == 0 ? RgbBytes(62, 82, 74) : RgbBytes(104, 62, 36);
      // A gradient from 1.25 at the top to 0.75 at the bottom, with ±0.08 of noise. The first and
      // last rows are then set to 1.5 and 0.5 as a bevel.
      double k = 1.25 - 0.5 * y / (h - 1) + 0.08 * n;
      if (y == 0) k = 1.5;
      if (y == h - 1) k = 0.5;
      img.at(x, y) = Scale(base, k);
    }
  return img;
}

namespace {

// A raised or pressed rounded button face of w x h.
void ButtonFace(ArtImage& img, const Theme& t, bool pressed, const Rgb& face) {
  // A vertical gradient from 1.15 to 0.85, or from 0.85 to 1.0 when pressed, then a one-pixel
  // border. The bottom-right colour is written last, so the corners (w-1, 0) and (0, h-1) take it.
  // max(1, h - 1) avoids dividing by zero when h is 1.
  int w = img.width, h = img.height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double g = 1.15 - 0.3 * y / std::max(1, h - 1);
      if (pressed) g = 0.85 + 0.15 * y / std::max(1, h - 1);
      Rgb c = Scale(face, g);
      bool top_left = (x == 0 || y == 0), bottom_right = (x == w - 1 || y == h - 1);
      if (top_left) c = pressed ? t.ui_dark : Mix(face, t.ui_light, 0.7);
      if (bottom_right) c = pressed ? Mix(face, t.ui_light, 0.5) : t.ui_dark;
      img.at(x, y) = c;
    }
}

// Renders the triangle into a separate Painter and blends its colour into the existing pixels by
// coverage; the image's alpha is left as it was.
void Triangle(ArtImage& img, double cx, double cy, double size, bool up, const Rgb& colour) {
  Painter p(img.width, img.height, 4);
  p.set_pixel_units(true);
  // With up, d is -1: the base lies 0.5 × size below cy and the apex 0.6 × size above it. y grows
  // downwards, so the apex points up.
  double d = up ? -1 : 1;
  p.Fill(Shape{Polygon{{cx - size, cy - d * size * 0.5}, {cx + size, cy - d * size * 0.5}, {cx, cy + d * size * 0.6}}},
         colour);
  auto px = p.Resolve();
  for (int i = 0; i < img.width * img.height; ++i)
    if (px[size_t(i)].alpha > 0) img.colour[size_t(i)] = Mix(img.colour[size_t(i)], colour, px[size_t(i)].alpha);
}

}  // namespace

ArtImage TitleButton(const Theme& t, bool pressed) {
  ArtImage img(16, 16);
  ButtonFace(img, t, pressed, t.ui_face);
  // A pressed button moves the downward triangle half a pixel lower, so it seems pushed in.
  Triangle(img, 8, pressed ? 8.5 : 8, 4, false, t.ui_dark);
  return img;
}

std::vector<ArtImage> InterfaceImages(const Theme& t) {
  // Returns 16 images in the order given by the numbered comments below.
  std::vector<ArtImage> out;
  // 0-2: frame corner, horizontal and vertical pieces (8 x 8) of a bevelled moulding.
  for (int part = 0; part < 3; ++part) {
    ArtImage img(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // The horizontal piece is shaded by row, the vertical by column, and the corner by
        // whichever is nearer its top-left edge.
        int d = part == 1 ? y : part == 2 ? x : std::min(x, y);
        // Depths 0-1 are lit, 2-5 are plain and 6-7 are shaded.
        double k = d < 2 ? 1.35 : d < 6 ? 1.0 : 0.6;
        img.at(x, y) = Scale(t.ui_face, k);
      }
    out.push_back(img);
  }
  // 3: slider thumb; 4: scroll track.
  {
    ArtImage img(16, 16);
    ButtonFace(img, t, false, t.ui_face);
    // Grip lines on rows 5, 7 and 9, across columns 4 to 11.
    for (int k = 5; k <= 10; k += 2)
      for (int x = 4; x < 12; ++x) img.at(x, k) = t.ui_dark;
    out.push_back(img);
  }
  {
    ArtImage img(16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        double k = x < 2 ? 0.6 : x > 13 ? 1.2 : 0.8;
        img.at(x, y) = Scale(t.ui_face, k);
      }
    out.push_back(img);
  }
  // 5-8: up arrow normal and pressed, down arrow normal and pressed.
  for (int k = 0; k < 4; ++k) {
    ArtImage img(16, 16);
    // Bit 0 of k chooses pressed and k < 2 chooses up, giving up normal, up pressed, down normal
    // and down pressed for images 5 to 8.
    bool pressed = k & 1, up = k < 2;
    ButtonFace(img, t, pressed, t.ui_face);
    Triangle(img, pressed ? 8.5 : 8, pressed ? 8.5 : 8, 4.5, up, t.ui_dark);
    out.push_back(img);
  }
  // 9: push-button texture.
  {
    ArtImage img(16, 20);
    ButtonFace(img, t, false, t.ui_face);
    out.push_back(img);
  }
  // 10-11 radio buttons, 12-13 check boxes (12 x 12, transparent around the round ones).
  for (int k = 0; k < 4; ++k) {
    Painter p(12, 12, 4);
    p.set_pixel_units(true);
    // k = 0 and 1 are radio buttons off and on; k = 2 and 3 are check boxes off and on.
    bool on = k & 1, round = k < 2;
    Shape outer{round ? Ellipse(6, 6, 5.5, 5.5) : RoundRect(0.5, 0.5, 11.5, 11.5, 1)};
    Shape inner{round ? Ellipse(6, 6, 4.2, 4.2) : RoundRect(1.7, 1.7, 10.3, 10.3, 0.5)};
    p.Fill(outer, t.ui_dark);
    // u and v are fractions of the image, so the inner face moves from ui_light toward ui_face by
    // up to 0.6 at the bottom right.
    p.Fill(inner, [&](double u, double v) { return Mix(t.ui_light, t.ui_face, 0.3 * (u + v)); });
    if (on && round) p.Fill(Shape{Ellipse(6, 6, 2.3, 2.3)}, t.ui_dark);
    if (on && !round) p.Stroke(Polygon{{3, 6}, {5.2, 8.6}, {9.2, 3.2}}, 1.7, t.ui_dark);
    // Marked as a sprite, so the uncovered corners stay transparent and the partly covered rim is
    // blended later.
    ArtImage img = FromPainter(p, true);
    out.push_back(img);
  }
  // 14: form background texture; 15: edit-field background.
  {
    ArtImage img(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        img.at(x, y) = t.kind == 0 ? Marble(x, y, 64, t.seed + 30, RgbBytes(214, 214, 202), RgbBytes(198, 200, 188),
                                            RgbBytes(164, 168, 160), 0.35)
                                   : Wood(x, y, 64, 64, t.seed + 30, RgbBytes(222, 196, 150), RgbBytes(200, 170, 124), 2);
    out.push_back(img);
  }
  {
    ArtImage img(32, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // x / 8 spans 4 cells over 32 pixels, matching the period, so the edit-field tile repeats.
        double n = Fbm(x / 8.0, y / 8.0, 4, 4, 2, t.seed + 40);
        img.at(x, y) = Mix(t.ui_light, RgbBytes(255, 255, 250), 0.4 + 0.2 * n);
      }
    out.push_back(img);
  }
  return out;
}

ArtImage ClockPanel(const Theme& t) {
  int w = 217, h = 129;
  Painter p(w, h, 3);
  p.set_pixel_units(true);
  // The plate.
  p.PaintWhere([](int) { return true; }, [&](double u, double v) {
    double x = u * w, y = v * h;
    Rgb c = t.kind == 0 ? Marble(x, y, 256, t.seed + 50, RgbBytes(46, 60, 55), RgbBytes(32, 44, 40),
                                 RgbBytes(84, 104, 96), 0.45)
                        : Wood(x, y, 256, 128, t.seed + 50, RgbBytes(80, 52, 34), RgbBytes(54, 34, 22), 3);
    int d = int(std::min({x, y, w - 1 - x, h - 1 - y}));
    // Only the outermost ring, where d is 0, is bevelled: it is lit on the left and top and shaded
    // on the right and bottom.
    if (d < 1) c = (x < 1 || y < 1) ? Scale(c, 1.5) : Scale(c, 0.5);
    return c;
  });
  // Two dials, centred at x = 52 and x = 163. Each has a shadow offset down and right, a 3-pixel
  // rim (radius 47 around a face of 44) and a face lit toward the top left.
  for (int side = 0; side < 2; ++side) {
    double cx = side == 0 ? 52 : 163, cy = 54;
    p.Fill(Shape{Ellipse(cx + 1.5, cy + 2, 47, 47, 96)}, Scale(t.ui_background, 0.5));  // shadow
    p.Fill(Shape{Ellipse(cx, cy, 47, 47, 96)}, t.kind == 0 ? RgbBytes(150, 140, 110) : RgbBytes(190, 150, 80));
    p.Fill(Shape{Ellipse(cx, cy, 44, 44, 96)}, [&](double u, double v) {
      double dx = u * w - cx, dy = v * h - cy;
      // dx + dy is negative toward the top left, which raises k. At dx = dy = -31, k = 1.12, which
      // the clamp holds at 1.1.
      double k = 1.0 - 0.12 * (dx + dy) / 62;
      return Scale(RgbBytes(246, 242, 228), std::clamp(k, 0.8, 1.1));
    });
    for (int m = 0; m < 60; ++m) {
      // Each minute step is 6 degrees. Using sin for x and -cos for y puts minute 0 at the top and
      // runs clockwise.
      double a = m * M_PI / 30;
      bool hour = m % 5 == 0;
      // Hour marks start at radius 35 rather than 39; the quarter-hour marks are the thickest at
      // 2.6.
      double r0 = hour ? 35 : 39, r1 = 42;
      p.Stroke(Polygon{{cx + std::sin(a) * r0, cy - std::cos(a) * r0}, {cx + std::sin(a) * r1, cy - std::cos(a) * r1}},
               hour ? (m % 15 == 0 ? 2.6 : 1.8) : 0.8, RgbBytes(40, 36, 30));
    }
    p.Fill(Shape{Ellipse(cx, cy, 3, 3)}, RgbBytes(40, 36, 30));
  }
  ArtImage img = FromPainter(p, false);
  // Every alpha is set to 1 so the panel counts as fully opaque, including anything the Painter
  // left uncovered.
  for (double& a : img.alpha) a = 1;
  return img;
}

ArtImage LetterStrip(const Theme& t, const std::array<GlyphText, 256>& font, bool lower) {
  // Bold letters (the glyph and the glyph one pixel right), a gold gradient, and a dark shadow
  // one pixel down and right. Row 0 marks the end of each letter.
  const int rows = 16, h = rows + 2;
  std::vector<int> widths;
  // One leading empty column. Each letter then takes its glyph advance plus 3 columns, so an
  // advance of 8 gives 11 columns.
  int total = 1;
  for (int i = 0; i < 26; ++i) {
    const GlyphText& g = font[size_t((lower ? 'a' : 'A') + i)];
    widths.push_back(g.advance + 3);  // bold, shadow and a gap
    total += widths.back();
  }
  ArtImage img(total, h);
  img.sprite = true;
  for (double& a : img.alpha) a = 0;
  Rgb top = t.kind == 0 ? RgbBytes(255, 244, 196) : RgbBytes(255, 236, 176);
  Rgb bottom = t.kind == 0 ? RgbBytes(214, 170, 70) : RgbBytes(226, 150, 60);
  Rgb shadow = RgbBytes(10, 8, 6);
  int x0 = 1;  // letter i occupies columns x0 .. x0 + width - 1; its mark is at x0 + width
  for (int i = 0; i < 26; ++i) {
    const GlyphText& g = font[size_t((lower ? 'a' : 'A') + i)];
    // Glyph rows are 8-bit masks with the most significant bit on the left. A pixel is inked when
    // its glyph bit or the bit to its left is set, which makes the letter bold. Rows outside 0-15
    // and columns outside 0-7 count as blank.
    auto ink = [&](int x, int r) {
      if (r < 0 || r >= rows || x < 0) return false;
      auto bit = [&](int c) { return c >= 0 && c < 8 && (g.rows[size_t(r)] & (0x80 >> c)); };
      return bit(x) || bit(x - 1);
    };
    // r runs to rows inclusive, so the shadow of glyph row 15 fits. y = 1 + r keeps image row 0
    // free for the marks. Columns stop at width - 2, which leaves the slot's last column empty.
    for (int r = 0; r < rows + 1; ++r)
      for (int c = 0; c < widths[size_t(i)] - 1; ++c) {
        int x = x0 + c, y = 1 + r;
        if (ink(c, r)) {
          // The gradient weight is (r - 2) / 11 clamped to 0..1: rows up to 2 take the top colour,
          // rows from 13 the bottom colour, and row 7 about 0.45.
          img.at(x, y) = Mix(top, bottom, double(r - 2) / 11.0 < 0 ? 0 : std::min(1.0, (r - 2) / 11.0));
          img.a(x, y) = 1;
        } else if (ink(c - 1, r - 1)) {
          img.at(x, y) = shadow;
          img.a(x, y) = 1;
        }
      }
    // The mark sits in row 0 in the slot's last column, x0 + width - 1, which the loop above never
    // draws.
    int mark = x0 + widths[size_t(i)] - 1;
    if (mark < total) {
      img.at(mark, 0) = shadow;
      img.a(mark, 0) = 1;
    }
    x0 += widths[size_t(i)];
  }
  return img;
}

ArtImage MeterScore(const Theme& t, int index) {
  int w = 120, h = 66;
  Painter p(w, h, 3);
  p.set_pixel_units(true);
  double cx = 60, cy = 62;
  Polygon dial;
  // A 49-point half disc of radius 58. a = 0 gives the left end (cx - 58, cy) and a = π/2 the top
  // (cx, cy - 58).
  for (int k = 0; k <= 48; ++k) {
    double a = M_PI * k / 48;
    dial.push_back({cx - std::cos(a) * 58, cy - std::sin(a) * 58});
  }
  p.Fill(Shape{dial}, t.ui_dark);
  Polygon face;
  for (int k = 0; k <= 48; ++k) {
    double a = M_PI * k / 48;
    face.push_back({cx - std::cos(a) * 55, cy - std::sin(a) * 55});
  }
  p.Fill(Shape{face}, [&](double u, double) {
    // Black's side on the left in red, White's on the right in green.
    Rgb red = RgbBytes(196, 70, 56), green = RgbBytes(84, 170, 92), mid = RgbBytes(236, 230, 210);
    double x = u * w;
    // Red blends into the pale middle between x = 8 and 56, and the middle into green between 64
    // and 112.
    return x < cx ? Mix(red, mid, Smoothstep(8, cx - 4, x)) : Mix(mid, green, Smoothstep(cx + 4, w - 8, x));
  });
  // Eleven ticks every 18 degrees; the middle one (k = 5, at the top) is thicker.
  for (int k = 0; k <= 10; ++k) {
    double a = M_PI * k / 10;
    p.Stroke(Polygon{{cx - std::cos(a) * 44, cy - std::sin(a) * 44}, {cx - std::cos(a) * 53, cy - std::sin(a) * 53}},
             k == 5 ? 2.0 : 1.2, t.ui_dark);
  }
  // Index 0 is the best score for White (needle right), 9 the worst (needle left).
  double a = M_PI * (0.08 + 0.84 * (9 - index) / 9.0);
  p.Stroke(Polygon{{cx, cy}, {cx - std::cos(a) * 50, cy - std::sin(a) * 50}}, 2.2, RgbBytes(20, 20, 24));
  p.Fill(Shape{Ellipse(cx, cy, 5, 4)}, t.ui_dark);
  return FromPainter(p, true);
}

ArtImage MeterTrend(const Theme& t, int index) {
  int w = 120, h = 18;
  Painter p(w, h, 3);
  p.set_pixel_units(true);
  p.Fill(Shape{RoundRect(2, 6, 118, 12, 3)}, t.ui_dark);
  p.Fill(Shape{RoundRect(3.5, 7.5, 116.5, 10.5, 1.5)}, [&](double u, double) {
    return Mix(RgbBytes(196, 70, 56), RgbBytes(84, 170, 92), u);
  });
  // The same mapping along the bar: index 0 puts the pointers at x = 110 and index 9 at x = 10. A
  // triangle above and one below both point at the bar.
  double x = 10 + 100.0 * (9 - index) / 9.0;
  p.Fill(Shape{Polygon{{x - 5, 0.5}, {x + 5, 0.5}, {x, 8}}}, t.ui_light);
  p.Stroke(Polygon{{x - 5, 0.5}, {x + 5, 0.5}, {x, 8}}, 1.0, t.ui_dark, true);
  p.Fill(Shape{Polygon{{x - 5, 17.5}, {x + 5, 17.5}, {x, 10}}}, t.ui_light);
  p.Stroke(Polygon{{x - 5, 17.5}, {x + 5, 17.5}, {x, 10}}, 1.0, t.ui_dark, true);
  return FromPainter(p, true);
}

namespace {

// White and black take their theme colours; black's highlight is its light colour moved 35 %
// toward white. Larger size classes get thicker outline and detail strokes.
PieceStyle StyleFor(const Theme& t, bool black, int size_class) {
  PieceStyle s;
  if (!black) {
    s.light = t.white_light, s.shade = t.white_shade, s.edge = t.white_edge, s.detail = t.white_detail;
    s.highlight = RgbBytes(255, 255, 255);
    s.highlight_strength = 0.35;
  } else {
    s.light = t.black_light, s.shade = t.black_shade, s.edge = t.black_edge, s.detail = t.black_detail;
    s.highlight = Mix(t.black_light, RgbBytes(255, 255, 255), 0.35);
    s.highlight_strength = 0.5;
  }
  s.outline = size_class == 2 ? 1.1 : size_class == 1 ? 0.85 : 0.75;
  s.detail_width = size_class == 2 ? 1.3 : 1.0;
  return s;
}

}  // namespace

ArtImage PieceImage(const Theme& t, int size_class, int kind) {
  // The piece is 2 pixels smaller than its square, for example 38 × 38 for class 2. Kinds 6-11 are
  // black, and kind % 6 picks the shape.
  int n = kClassSquare[size_class] - 2;
  Painter p(n, n, 6);
  DrawPiece(p, kind % 6, StyleFor(t, kind >= 6, size_class));
  return FromPainter(p, true);
}

std::array<Rgb, 8> MonoColours() {
  // The order here fixes the palette entries: MakePalette stores these from index 2, and BuildMono
  // from index 1.
  return {RgbBytes(0, 0, 0),       RgbBytes(255, 255, 255), RgbBytes(196, 196, 196), RgbBytes(128, 128, 128),
          RgbBytes(72, 72, 72),    RgbBytes(36, 36, 36),    RgbBytes(224, 44, 32),   RgbBytes(96, 22, 18)};
}

namespace {

// Uses only colours from MonoColours, so fully covered pixels index to an exact palette entry.
ArtImage MonoPiece(int size_class, int kind) {
  int n = kClassSquare[size_class] - 2;
  Painter p(n, n, 6);
  PieceStyle s;
  bool black = kind >= 6;
  s.light = black ? RgbBytes(72, 72, 72) : RgbBytes(255, 255, 255);
  s.shade = black ? RgbBytes(36, 36, 36) : RgbBytes(196, 196, 196);
  s.edge = RgbBytes(0, 0, 0);
  s.detail = black ? RgbBytes(196, 196, 196) : RgbBytes(0, 0, 0);
  s.highlight = black ? RgbBytes(128, 128, 128) : RgbBytes(255, 255, 255);
  s.highlight_strength = 0.3;
  s.outline = size_class == 2 ? 1.1 : size_class == 1 ? 0.9 : 0.8;
  s.detail_width = size_class == 2 ? 1.3 : 1.0;
  DrawPiece(p, kind % 6, s);
  return FromPainter(p, true);
}

ArtImage Lamp(bool on) {
  Painter p(10, 10, 4);
  p.set_pixel_units(true);
  p.Fill(Shape{Ellipse(5, 5, 4.8, 4.8)}, RgbBytes(0, 0, 0));
  // The on and off colours are entries 6 and 7 of MonoColours.
  p.Fill(Shape{Ellipse(5, 5, 3.8, 3.8)}, on ? RgbBytes(224, 44, 32) : RgbBytes(96, 22, 18));
  if (on) p.Fill(Shape{Ellipse(4, 3.8, 1.4, 1.2)}, RgbBytes(255, 255, 255));
  return FromPainter(p, true);
}

ArtImage Arrow() {
  Painter p(12, 19, 4);
  p.set_pixel_units(true);
  // The black outline shape, then an inset white polygon about a pixel inside it, so a black
  // border remains.
  Polygon arrow{{0.5, 0.5}, {0.5, 15.5}, {4.2, 12.2}, {6.8, 18}, {9.2, 17}, {6.8, 11.4}, {11.5, 11.4}};
  p.Part(Shape{arrow}, 0.0, RgbBytes(0, 0, 0), [](double, double) { return RgbBytes(0, 0, 0); });
  Polygon inner{{1.6, 3}, {1.6, 13}, {4.6, 10.3}, {7.3, 16.4}, {8, 16.1}, {5.4, 10.3}, {9, 10.3}};
  p.Fill(Shape{inner}, RgbBytes(255, 255, 255));
  return FromPainter(p, true);
}

ArtImage MoveTool() {
  Painter p(16, 16, 4);
  p.set_pixel_units(true);
  auto arrow = [&](double dx, double dy) {
    // Arrowhead at 7.5 from the centre, with its base at 4.5 and a half-width of 3. arrow(1, 0)
    // gives (15.5, 8), (12.5, 11) and (12.5, 5).
    Polygon head{{8 + dx * 7.5, 8 + dy * 7.5}, {8 + dx * 4.5 - dy * 3, 8 + dy * 4.5 + dx * 3},
                 {8 + dx * 4.5 + dy * 3, 8 + dy * 4.5 - dx * 3}};
    return head;
  };
  Shape s{RoundRect(6.8, 2, 9.2, 14, 0.5), RoundRect(2, 6.8, 14, 9.2, 0.5), arrow(1, 0), arrow(-1, 0), arrow(0, 1),
          arrow(0, -1)};
  p.Part(s, 0.9, RgbBytes(0, 0, 0), [](double, double) { return RgbBytes(255, 255, 255); });
  return FromPainter(p, true);
}

ArtImage RemoveTool() {
  Painter p(16, 16, 4);
  p.set_pixel_units(true);
  p.Stroke(Polygon{{3, 3}, {13, 13}}, 4.2, RgbBytes(0, 0, 0));
  p.Stroke(Polygon{{13, 3}, {3, 13}}, 4.2, RgbBytes(0, 0, 0));
  p.Stroke(Polygon{{3.5, 3.5}, {12.5, 12.5}}, 2.2, RgbBytes(224, 44, 32));
  p.Stroke(Polygon{{12.5, 3.5}, {3.5, 12.5}}, 2.2, RgbBytes(224, 44, 32));
  return FromPainter(p, true);
}

ArtImage BusyFrame(int frame) {
  Painter p(16, 16, 4);
  p.set_pixel_units(true);
  p.Fill(Shape{Ellipse(8, 8, 7.5, 7.5)}, RgbBytes(0, 0, 0));
  p.Fill(Shape{Ellipse(8, 8, 6.3, 6.3)}, RgbBytes(255, 255, 255));
  // The long hand moves 90 degrees per frame starting at 45; the short hand turns at a quarter of
  // that angle plus 1 radian.
  double a = frame * M_PI / 2 + M_PI / 4;
  p.Stroke(Polygon{{8, 8}, {8 + std::sin(a) * 5, 8 - std::cos(a) * 5}}, 1.5, RgbBytes(0, 0, 0));
  p.Stroke(Polygon{{8, 8}, {8 + std::sin(a * 0.25 + 1) * 3.5, 8 - std::cos(a * 0.25 + 1) * 3.5}}, 1.5,
           RgbBytes(224, 44, 32));
  return FromPainter(p, true);
}

ArtImage Crosshair() {
  Painter p(16, 16, 4);
  p.set_pixel_units(true);
  // Wide black strokes under thin white ones, so the crosshair shows on both light and dark
  // backgrounds.
  p.Stroke(Polygon{{8, 0.5}, {8, 15.5}}, 2.6, RgbBytes(0, 0, 0));
  p.Stroke(Polygon{{0.5, 8}, {15.5, 8}}, 2.6, RgbBytes(0, 0, 0));
  p.Stroke(Polygon{{8, 1}, {8, 15}}, 1.0, RgbBytes(255, 255, 255));
  p.Stroke(Polygon{{1, 8}, {15, 8}}, 1.0, RgbBytes(255, 255, 255));
  return FromPainter(p, true);
}

ArtImage HelpButton() {
  Painter p(16, 15, 4);
  p.set_pixel_units(true);
  p.Fill(Shape{RoundRect(0.5, 0.5, 15.5, 14.5, 3)}, RgbBytes(0, 0, 0));
  p.Fill(Shape{RoundRect(1.5, 1.5, 14.5, 13.5, 2.2)}, [](double, double v) {
    return Mix(RgbBytes(255, 255, 255), RgbBytes(128, 128, 128), v);
  });
  return FromPainter(p, true);
}

}  // namespace

std::vector<ArtImage> MonoImages() {
  // 36 pieces (size class 0 to 2, each with kinds 0-11), then lamp off and on, the arrow, the move
  // and remove tools, four busy frames, the crosshair and the help button: 47 images in all.
  std::vector<ArtImage> out;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 12; ++k) out.push_back(MonoPiece(c, k));
  out.push_back(Lamp(false));
  out.push_back(Lamp(true));
  out.push_back(Arrow());
  out.push_back(MoveTool());
  out.push_back(RemoveTool());
  for (int f = 0; f < 4; ++f) out.push_back(BusyFrame(f));
  out.push_back(Crosshair());
  out.push_back(HelpButton());
  return out;
}
