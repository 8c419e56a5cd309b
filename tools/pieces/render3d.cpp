/*
 * Renders the 3D board picture and the piece sprites by casting rays from one pinhole camera.
 * BoardCamera places the camera so the board's near and far edges land on fixed screen rows.
 * BoardPicture3D intersects each pixel's rays with the board plane, its frame and its near face.
 * PieceImage3D marches rays through a piece's field (negative inside) within a projected screen
 * box, then crops the result to the piece's foot. The lathe radius tables and the knight's
 * distance grid are built on the first Field call and shared by every later render; all colours
 * come from the Theme passed in.
 */
#include "render3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Mul(const Vec3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Unit(const Vec3& a) { return Mul(a, 1.0 / std::sqrt(Dot(a, a))); }

// Camera placement: the eye above and behind the near edge, looking at the board's middle.
constexpr Vec3 kEye{0.0, 10.5, -4.6};
// Together with kEye this gives a forward direction of about (0, -0.785, 0.620); BoardCamera takes
// right as +x and up as forward × right, which is about (0, 0.620, 0.785).
constexpr Vec3 kTarget{0.0, 0.0, 3.7};
// Rows of the near and far board edges on the screen.
constexpr double kNearRow = 466.0, kFarRow = 150.0;
// The board's frame around the squares and its thickness.
constexpr double kFrame = 0.45, kBoardThickness = 0.32;

// Light from the upper left, a little towards the viewer.
const Vec3 kLight = Unit({-0.55, 0.75, -0.38});

// ---- Solids -------------------------------------------------------------------------------

// A solid of revolution: radius by height from a table of fine steps.
class Lathe {
 public:
  // The table holds kSteps + 1 samples, from height 0 up to the full height inclusive, so for the
  // 0.73-high pawn one step is about 0.0018.
  static constexpr int kSteps = 400;
  Lathe(const std::vector<Vec2>& profile, double height) : height_(height) {
    // profile: (radius, height) points from the bottom up; linear between them.
    for (int i = 0; i <= kSteps; ++i) {
      double y = height * i / kSteps;
      double r = 0;
      for (size_t k = 0; k + 1 < profile.size(); ++k) {
        const Vec2 &a = profile[k], &b = profile[k + 1];
        // Each height takes its radius from the first profile segment whose end heights bracket
        // it; a height outside every segment keeps radius 0.
        if (y >= a.y && y <= b.y) {
          // A segment with equal end heights gives the larger of its two radii. Example: halfway
          // up the pawn's segment from (0.19, 0.17) to (0.13, 0.36), at y = 0.265, the radius is
          // 0.16.
          r = b.y > a.y ? a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y) : std::max(a.x, b.x);
          break;
        }
      }
      radius_[size_t(i)] = r;
    }
    // Round the corners a little.
    for (int pass = 0; pass < 3; ++pass) {
      // Each pass replaces every inner sample by the 1-2-1 weighted average taken from a copy made
      // before the pass, so neighbours see unsmoothed values; samples 0 and kSteps keep their
      // profile radii.
      auto copy = radius_;
      for (int i = 1; i < kSteps; ++i) radius_[size_t(i)] = (copy[size_t(i - 1)] + 2 * copy[size_t(i)] + copy[size_t(i + 1)]) / 4;
    }
    for (double r : radius_) max_radius_ = std::max(max_radius_, r);
  }
  double height() const { return height_; }
  double max_radius() const { return max_radius_; }
  // Interpolates between table samples. At y equal to the height, f is kSteps; clamping i to
  // kSteps - 1 makes t = 1, so the last sample is read without leaving the array. Outside
  // 0..height the radius is 0.
  double Radius(double y) const {
    if (y < 0 || y > height_) return 0;
    double f = y / height_ * kSteps;
    int i = std::min(int(f), kSteps - 1);
    double t = f - i;
    return radius_[size_t(i)] * (1 - t) + radius_[size_t(i + 1)] * t;
  }
  // Positive outside, negative inside (not a true distance).
  double Field(const Vec3& p) const {
    // Above the top or below the base the field is a constant 1, which counts as outside.
    if (p.y < 0 || p.y > height_) return 1;
    // Horizontal distance from the axis minus the radius at that height; a point 0.5 from the axis
    // where the radius is 0.3 gives 0.2.
    return std::sqrt(p.x * p.x + p.z * p.z) - Radius(p.y);
  }

 private:
  double height_;
  double max_radius_ = 0;
  std::array<double, kSteps + 1> radius_{};
};

// Appends 17 points at evenly spaced angles from from_angle to π/2, so the last point lies on the
// axis at cy + r. For the pawn (cy 0.58, r 0.15, angle -0.9) the first point added is about
// (0.093, 0.462), just above the profile's last point (0.10, 0.46), and the last is (0, 0.73).
std::vector<Vec2> WithSphere(std::vector<Vec2> p, double cy, double r, double from_angle) {
  // Adds the part of a circle's outline (radius by height) from `from_angle` (radians below
  // the equator, negative) up to the top.
  for (int i = 0; i <= 16; ++i) {
    double a = from_angle + (M_PI / 2 - from_angle) * i / 16;
    p.push_back({r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

Lathe PawnSolid() {
  std::vector<Vec2> p{{0.34, 0}, {0.34, 0.07}, {0.29, 0.10}, {0.25, 0.12}, {0.19, 0.17}, {0.13, 0.36},
                      {0.19, 0.39}, {0.19, 0.43}, {0.10, 0.46}};
  p = WithSphere(p, 0.58, 0.15, -0.9);
  return Lathe(p, 0.73);
}

Lathe RookSolid() {
  std::vector<Vec2> p{{0.36, 0},    {0.36, 0.07}, {0.31, 0.10}, {0.27, 0.13}, {0.22, 0.18}, {0.20, 0.56},
                      {0.27, 0.60}, {0.27, 0.80}, {0.19, 0.80}, {0.19, 0.74}, {0.0, 0.74}};
  return Lathe(p, 0.80);
}

Lathe BishopSolid() {
  std::vector<Vec2> p{{0.35, 0},    {0.35, 0.07}, {0.29, 0.10}, {0.24, 0.13}, {0.16, 0.20}, {0.11, 0.52},
                      {0.20, 0.55}, {0.20, 0.59}, {0.10, 0.62}, {0.15, 0.70}, {0.17, 0.80}, {0.14, 0.90},
                      {0.08, 0.98}, {0.03, 1.02}, {0.06, 1.04}, {0.06, 1.08}, {0.0, 1.10}};
  return Lathe(p, 1.10);
}

Lathe QueenSolid() {
  std::vector<Vec2> p{{0.38, 0},    {0.38, 0.07}, {0.32, 0.10}, {0.27, 0.14}, {0.17, 0.22}, {0.11, 0.72},
                      {0.21, 0.76}, {0.21, 0.80}, {0.13, 0.83}, {0.17, 0.98}, {0.22, 1.10}, {0.12, 1.14},
                      {0.06, 1.18}};
  // The cap's top, 1.22 + 0.06 = 1.28, is the height passed to the lathe.
  p = WithSphere(p, 1.22, 0.06, -1.2);
  return Lathe(p, 1.28);
}

Lathe KingSolid() {
  std::vector<Vec2> p{{0.38, 0},    {0.38, 0.07}, {0.32, 0.10}, {0.27, 0.14}, {0.17, 0.22}, {0.12, 0.78},
                      {0.22, 0.82}, {0.22, 0.86}, {0.14, 0.89}, {0.19, 1.08}, {0.19, 1.16}, {0.10, 1.20},
                      {0.04, 1.22}, {0.04, 1.30}, {0.0, 1.30}};
  return Lathe(p, 1.30);
}

// Only the knight's foot; Solid::Field joins the head from KnightHead to it.
Lathe KnightBase() {
  std::vector<Vec2> p{{0.36, 0}, {0.36, 0.07}, {0.30, 0.10}, {0.27, 0.14}, {0.25, 0.26}, {0.0, 0.26}};
  return Lathe(p, 0.26);
}

// The knight's head: a side outline (u forward, y up) given thickness that rounds off towards
// its edges, plus the cross of the king as two thin boxes.
class KnightHead {
 public:
  // Samples the signed distance to the 17-point outline once on a kGrid × kGrid lattice over u
  // kU0..kU1 and y kY0..kY1, so Field later needs only a bilinear lookup.
  KnightHead() {
    const std::vector<Vec2> outline{{-0.26, 0.22}, {-0.29, 0.46}, {-0.25, 0.68}, {-0.15, 0.84},
                                    {-0.05, 0.93}, {-0.01, 1.02}, {0.05, 0.95},  {0.18, 0.88},
                                    {0.31, 0.76},  {0.37, 0.67},  {0.35, 0.60},  {0.26, 0.58},
                                    {0.15, 0.60},  {0.07, 0.55},  {0.07, 0.46},  {0.17, 0.34},
                                    {0.24, 0.22}};
    for (int j = 0; j < kGrid; ++j)
      for (int i = 0; i < kGrid; ++i) {
        Vec2 q{kU0 + (kU1 - kU0) * i / (kGrid - 1), kY0 + (kY1 - kY0) * j / (kGrid - 1)};
        distance_[size_t(j * kGrid + i)] = SignedDistance(outline, q);
      }
  }
  // Positive outside; w across the head, u along its facing.
  double Field(double u, double y, double w) const {
    double d = Distance(u, y);
    // Outside the outline the value grows with both the outline distance and the sideways offset,
    // so it stays positive.
    if (d >= 0) return d + std::fabs(w);
    // Inside, the half-thickness rises from 0 at the outline to the full 0.15 at depth 0.07; at
    // depth 0.0175 it is 0.15 × sqrt(0.25) = 0.075, which rounds the head's edges.
    double thickness = 0.15 * std::sqrt(std::min(1.0, -d / 0.07));
    return std::fabs(w) - thickness;
  }

 private:
  // 192 samples over 0.85 in u and 0.95 in y give spacings of about 0.0045 and 0.005.
  static constexpr int kGrid = 192;
  static constexpr double kU0 = -0.40, kU1 = 0.45, kY0 = 0.15, kY1 = 1.10;

  // Takes the distance to the nearest edge and negates it when the point is inside by the even-odd
  // crossing rule; j trails i, so the last edge joins the final vertex back to the first.
  static double SignedDistance(const std::vector<Vec2>& poly, const Vec2& q) {
    double best = 1e9;
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const Vec2 &a = poly[j], &b = poly[i];
      double ex = b.x - a.x, ey = b.y - a.y;
      // t projects q onto the edge, clamped so that the nearest point stays on the segment.
      double t = std::clamp(((q.x - a.x) * ex + (q.y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
      double dx = q.x - a.x - ex * t, dy = q.y - a.y - ey * t;
      best = std::min(best, std::sqrt(dx * dx + dy * dy));
      // A horizontal edge fails the first test, so the division by ey is never evaluated for it.
      if ((a.y > q.y) != (b.y > q.y) && q.x < a.x + (q.y - a.y) * ex / ey) inside = !inside;
    }
    return inside ? -best : best;
  }
  double Distance(double u, double y) const {
    double fu = (u - kU0) / (kU1 - kU0) * (kGrid - 1), fy = (y - kY0) / (kY1 - kY0) * (kGrid - 1);
    // Outside the sampled area the head counts as 0.2 away from its outline, so Field stays
    // positive there.
    if (fu < 0 || fy < 0 || fu >= kGrid - 1 || fy >= kGrid - 1) return 0.2;
    int i = int(fu), j = int(fy);
    double tu = fu - i, ty = fy - j;
    auto at = [&](int a, int b) { return distance_[size_t(b * kGrid + a)]; };
    return (at(i, j) * (1 - tu) + at(i + 1, j) * tu) * (1 - ty) + (at(i, j + 1) * (1 - tu) + at(i + 1, j + 1) * tu) * ty;
  }
  std::vector<double> distance_ = std::vector<double>(size_t(kGrid) * kGrid);
};

struct Solid {
  int type;  // 0-5 as the piece kinds
  double facing;
  double Field(const Vec3& p) const {
    // Indexed by type: 0 pawn, 1 knight base, 2 bishop, 3 rook, 4 queen, 5 king. As function-local
    // statics these and kHead are built on the first call only.
    static const Lathe kLathes[6] = {PawnSolid(), KnightBase(), BishopSolid(), RookSolid(), QueenSolid(), KingSolid()};
    static const KnightHead kHead;
    double f = kLathes[type].Field(p);
    if (type == 5) {
      // The king's cross.
      double bar = std::max({std::fabs(p.x) - 0.035, std::fabs(p.z) - 0.035, std::fabs(p.y - 1.42) - 0.12});
      double arm = std::max({std::fabs(p.x) - 0.10, std::fabs(p.z) - 0.035, std::fabs(p.y - 1.44) - 0.035});
      f = std::min({f, bar, arm});
    }
    if (type == 1) {
      // Rotates the point into the head's frame. With facing 0, u = -x and w = -z, so the head's
      // forward u points towards -x.
      double cu = -std::cos(facing), cw = -std::sin(facing);
      double u = p.x * cu + p.z * cw, w = -p.x * cw + p.z * cu;
      f = std::min(f, kHead.Field(u, p.y, w));
    }
    return f;
  }
  // The king's cross reaches 1.54, under 1.56; the knight's outline peaks at 1.02, under 1.05;
  // 1.30 covers the other lathes, whose tallest is the queen at 1.28.
  double Height() const { return type == 5 ? 1.56 : type == 1 ? 1.05 : 1.30; }
  // Hit and PieceImage3D use this as the bounding-cylinder radius; it exceeds the widest profile
  // radius, 0.38.
  double Radius() const { return 0.46; }
};

// Central differences with step 0.004 estimate the gradient, which points outward because the
// field grows outside; a zero gradient falls back to straight up.
Vec3 Normal(const Solid& s, const Vec3& p) {
  const double e = 0.004;
  Vec3 n{s.Field({p.x + e, p.y, p.z}) - s.Field({p.x - e, p.y, p.z}),
         s.Field({p.x, p.y + e, p.z}) - s.Field({p.x, p.y - e, p.z}),
         s.Field({p.x, p.y, p.z + e}) - s.Field({p.x, p.y, p.z - e})};
  double len = std::sqrt(Dot(n, n));
  return len > 0 ? Mul(n, 1 / len) : Vec3{0, 1, 0};
}

// First point of the ray (origin o, unit direction d, both in the solid's frame) inside the
// solid, by stepping through its bounding cylinder and refining by halving.
bool Hit(const Solid& s, const Vec3& o, const Vec3& d, Vec3* at) {
  // The ray is clipped first to the infinite cylinder x² + z² = r², a quadratic in t, and then to
  // the slab 0 ≤ y ≤ Height. A ray parallel to the axis, or one missing the cylinder, returns
  // false.
  const double r = s.Radius(), h = s.Height();
  double a = d.x * d.x + d.z * d.z, b = 2 * (o.x * d.x + o.z * d.z), c = o.x * o.x + o.z * o.z - r * r;
  double disc = b * b - 4 * a * c;
  if (a <= 0 || disc <= 0) return false;
  double t0 = (-b - std::sqrt(disc)) / (2 * a), t1 = (-b + std::sqrt(disc)) / (2 * a);
  // A horizontal ray keeps its height, so it gets no slab clip.
  if (d.y != 0) {
    double ya = (0 - o.y) / d.y, yb = (h - o.y) / d.y;
    t0 = std::max(t0, std::min(ya, yb));
    t1 = std::min(t1, std::max(ya, yb));
  }
  // Marching in 0.008 steps finds the first sample inside. Eight halvings of the last step narrow
  // it to 0.008 / 256, about 0.00003, and hi is returned because it always stays inside.
  const double step = 0.008;
  double prev = t0;
  for (double t = t0; t <= t1; t += step) {
    if (s.Field(Add(o, Mul(d, t))) < 0) {
      double lo = prev, hi = t;
      for (int i = 0; i < 8; ++i) {
        double mid = (lo + hi) / 2;
        (s.Field(Add(o, Mul(d, mid))) < 0 ? hi : lo) = mid;
      }
      *at = Add(o, Mul(d, hi));
      return true;
    }
    prev = t;
  }
  return false;
}

// ---- Materials ----------------------------------------------------------------------------

// Marble veins or wood grain at a point: 0..1, 1 the plain colour.
double Texture(const Theme& t, double x, double y, double z, uint32_t salt) {
  // Kind 0 gives sine bands along a tilted direction, warped by Fbm, mapped into 0.82..1.0; the
  // 0.35 power lifts most values towards 1, so only thin dark veins remain.
  if (t.kind == 0) {
    double n = Fbm(x * 3.1 + z * 1.7 + 16, y * 3.3 + 16, 64, 64, 4, t.seed + salt);
    double vein = std::fabs(std::sin((x + y * 0.6 + z * 0.8) * 5.0 + n * 4.0));
    return 0.82 + 0.18 * std::pow(vein, 0.35);
  }
  // Other kinds give rings around the vertical axis, warped by Fbm and tilted with height, in
  // 0.84..1.0.
  double n = Fbm(x * 2.0 + 16, z * 2.0 + 16, 64, 64, 3, t.seed + salt);
  double ring = 0.5 + 0.5 * std::sin((std::sqrt(x * x + z * z) * 9.0 + y * 1.3 + n * 3.0) * 2.0);
  return 0.84 + 0.16 * ring;
}

Rgb ShadePiece(const Theme& t, bool white, const Vec3& local, const Vec3& n, const Vec3& view) {
  double diffuse = std::max(0.0, Dot(n, kLight));
  Rgb light = white ? t.white_light : t.black_light, shade = white ? t.white_shade : t.black_shade;
  // The Mix weight never falls below 0.18, even for faces turned fully away from the light.
  Rgb c = Mix(Scale(shade, 0.55), light, 0.18 + 0.82 * diffuse);
  c = Scale(c, Texture(t, local.x, local.y, local.z, white ? 7 : 11));
  // view runs from the eye to the point, so subtracting it points back to the eye. The half vector
  // between light and eye drives a Blinn-style highlight, sharper for kind 0 (power 40) than for
  // the others (18).
  Vec3 half = Unit(Sub(kLight, view));
  double gloss = t.kind == 0 ? 0.55 : 0.3, power = t.kind == 0 ? 40 : 18;
  double specular = gloss * std::pow(std::max(0.0, Dot(n, half)), power);
  // Darker towards the silhouette, so the outline reads against the board.
  double rim = std::max(0.0, -Dot(n, view));
  c = Scale(c, 0.55 + 0.45 * std::min(1.0, rim * 1.6));
  // The highlight is added after the rim darkening, so edges can still catch it; each channel is
  // capped at 255.
  return {std::min(255.0, c.r + 255 * specular), std::min(255.0, c.g + 255 * specular), std::min(255.0, c.b + 255 * specular)};
}

Rgb SquareColour(const Theme& t, bool light, double x, double z) {
  // Samples at 1.3 times the board position at a fixed height; salts 3 and 5 give light and dark
  // squares different patterns.
  double k = Texture(t, x * 1.3, 0.5, z * 1.3, light ? 3 : 5);
  Rgb base = light ? Mix(t.white_shade, t.white_light, 0.6) : Mix(t.black_shade, t.black_light, 0.7);
  return Scale(base, k);
}

}  // namespace

// Perspective divide by the depth along forward; screen rows grow downward, hence the minus on the
// up term.
void Camera3D::Project(const Vec3& p, double* sx, double* sy) const {
  Vec3 v = Sub(p, eye);
  double z = Dot(v, forward);
  *sx = cx + focal * Dot(v, right) / z;
  *sy = cy - focal * Dot(v, up) / z;
}

// The inverse of Project for a point at unit depth: forward plus the screen offsets divided by
// focal, normalised.
Vec3 Camera3D::Ray(double sx, double sy) const {
  return Unit(Add(forward, Add(Mul(right, (sx - cx) / focal), Mul(up, -(sy - cy) / focal))));
}

Camera3D BoardCamera() {
  Camera3D c;
  c.eye = kEye;
  c.forward = Unit(Sub(kTarget, kEye));
  // Forward has no x part, so +x is perpendicular to it, and the board's files run straight across
  // the screen.
  c.right = {1, 0, 0};
  c.up = Cross(c.forward, c.right);
  // Focal length and centre row that put the near and far edges on their rows.
  auto height_ratio = [&](double z) {
    Vec3 v = Sub(Vec3{0, 0, z}, c.eye);
    return Dot(v, c.up) / Dot(v, c.forward);
  };
  double a_near = height_ratio(0), a_far = height_ratio(8);
  // Solving for both edge rows gives focal ≈ 316 / 0.472 ≈ 670 and cy ≈ 466 - 670 × 0.262 ≈ 291,
  // so z = 0 projects to row 466 and z = 8 to row 150.
  c.focal = (kNearRow - kFarRow) / (a_far - a_near);
  c.cy = kNearRow + c.focal * a_near;
  c.cx = kPicture3DWidth / 2.0;
  return c;
}

// Nine lines bound the eight files and ranks. far_x and near_x are the columns of x = -4..4 at the
// far and near edges; row_y holds the rows of z = 8 down to 0, so row_y[0] is 150 and row_y[8] is
// 466. The left near corner projects to about column 78, the left far corner to about 153.
PerspectiveTable BoardPerspective(const Camera3D& camera) {
  PerspectiveTable table{};
  for (int i = 0; i < 9; ++i) {
    double sx, sy;
    camera.Project({-4.0 + i, 0, 8}, &sx, &sy);
    table.far_x[i] = int16_t(std::lround(sx));
    camera.Project({-4.0 + i, 0, 0}, &sx, &sy);
    table.near_x[i] = int16_t(std::lround(sx));
    camera.Project({0, 0, 8.0 - i}, &sx, &sy);
    table.row_y[i] = int16_t(std::lround(sy));
  }
  return table;
}

namespace {

// The colour seen along one ray from the eye: a square, the frame, the board's near side or
// the background.
Rgb BoardSample(const Theme& t, const Camera3D& camera, const Vec3& d, int row) {
  const Rgb frame_colour = Mix(t.ui_face, t.ui_dark, 0.35);
  // The background darkens down the picture by pixel row; the subsample position plays no part.
  Rgb c = Mix(t.ui_background, Scale(t.ui_background, 0.45), double(row) / kPicture3DHeight);
  // A ray that is not heading down never reaches the board plane y = 0.
  if (d.y >= 0) return c;
  Vec3 p = Add(camera.eye, Mul(d, -camera.eye.y / d.y));
  bool on_board = p.x > -4 - kFrame && p.x < 4 + kFrame && p.z > -kFrame && p.z < 8 + kFrame;
  if (on_board) {
    if (p.x >= -4 && p.x < 4 && p.z >= 0 && p.z < 8) {
      int file = int(std::floor(p.x + 4)), rank = int(std::floor(p.z));
      c = SquareColour(t, (file + rank) % 2 == 1, p.x, p.z);
    } else {
      c = Scale(frame_colour, Texture(t, p.x * 0.7, 0.2, p.z * 0.7, 9));
    }
    // Brightens with distance: the factor is 0.78 at the near frame edge z = -0.45 and 1.0 at the
    // far edge z = 8.45.
    return Scale(c, 0.78 + 0.22 * (p.z + kFrame) / (8 + 2 * kFrame));
  }
  // A ray that misses the top can still strike the board's near face, the plane z = -kFrame,
  // between y = 0 and -kBoardThickness.
  Vec3 q = Add(camera.eye, Mul(d, (-kFrame - camera.eye.z) / d.z));
  if (d.z > 0 && q.y <= 0 && q.y > -kBoardThickness && std::fabs(q.x) < 4 + kFrame)
    c = Scale(frame_colour, 0.55 * Texture(t, q.x, q.y * 4, 0, 9));
  return c;
}

// The piece ray-cast over a screen box, 3 x 3 rays a pixel: colour and coverage.
ArtImage RenderBox(const Theme& t, const Camera3D& camera, const Solid& solid, bool white, const Vec3& base,
                   int left, int top, int w, int h) {
  const int kSub = 3;
  ArtImage box(w, h);
  box.sprite = true;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb sum{0, 0, 0};
      int hits = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          // Subsample rays pass through the centres of a 3 × 3 grid inside each pixel, offset by
          // the box's screen position.
          Vec3 d = camera.Ray(left + x + (sx + 0.5) / kSub, top + y + (sy + 0.5) / kSub);
          Vec3 at;
          // Subtracting the base moves the origin into the solid's frame. The direction is
          // unchanged because the solid is only translated; the knight's turn is applied inside
          // Field.
          if (!Hit(solid, Sub(camera.eye, base), d, &at)) continue;
          // at is in the solid's frame, so the texture moves with the piece rather than the board.
          Rgb c = ShadePiece(t, white, at, Normal(solid, at), d);
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
          ++hits;
        }
      // The value is the fraction of the nine rays that hit; 4 hits give 4/9 ≈ 0.44.
      box.a(x, y) = double(hits) / (kSub * kSub);
      // Only the rays that hit are averaged, so a partly covered edge pixel keeps the full piece
      // colour and its coverage carries the blend.
      box.at(x, y) = hits ? Scale(sum, 1.0 / hits) : Rgb{0, 0, 0};
    }
  return box;
}

}  // namespace

ArtImage BoardPicture3D(const Theme& t, const Camera3D& camera) {
  ArtImage img(kPicture3DWidth, kPicture3DHeight);
  const int kSub = 2;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      Rgb sum{0, 0, 0};
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          // Four rays per pixel, through the centres of a 2 × 2 grid; all of them pass the pixel
          // row for the background gradient.
          Rgb c = BoardSample(t, camera, camera.Ray(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub), y);
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      img.at(x, y) = Scale(sum, 1.0 / (kSub * kSub));
    }
  return img;
}

namespace {

// The box cut to the covered rows, centred on column `centre`.
ArtImage CropToFoot(const ArtImage& box, int centre) {
  // Pixels at or above 0.35 coverage set the bounds; fainter pixels inside the bounds are still
  // copied.
  constexpr double kCovered = 0.35;
  int min_x = box.width, max_x = -1, first_row = -1, last_row = -1;
  for (int y = 0; y < box.height; ++y)
    for (int x = 0; x < box.width; ++x)
      if (box.alpha[size_t(y) * box.width + x] >= kCovered) {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        if (first_row < 0) first_row = y;
        last_row = y;
      }
  // With no covered pixel, the row range falls back to row 0 alone.
  if (first_row < 0) first_row = last_row = 0;
  // The width is made symmetric about centre so that centre stays in the middle. Covered columns
  // 12..31 around centre 20 give half 11 and an image 23 wide over columns 9..31.
  int half = std::max(centre - min_x, max_x - centre);
  ArtImage out(2 * half + 1, last_row - first_row + 1);
  out.sprite = true;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int bx = centre - half + x;
      // Columns beyond the box's sides get zero colour and zero coverage.
      bool in = bx >= 0 && bx < box.width;
      size_t i = size_t(first_row + y) * box.width + size_t(in ? bx : 0);
      out.at(x, y) = in ? box.colour[i] : Rgb{0, 0, 0};
      out.a(x, y) = in ? box.alpha[i] : 0.0;
    }
  return out;
}

}  // namespace

ArtImage PieceImage3D(const Theme& t, const Camera3D& camera, int kind, double wx, double wz, double facing) {
  // kind % 6 picks the shape and kind < 6 the white colours, so kinds 0-5 and 6-11 share shapes.
  const Solid solid{kind % 6, facing};
  const Vec3 base{wx, 0, wz};
  // The screen box the piece can cover.
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  // Projects 16 points around the bottom and top rims of the bounding cylinder; their extremes
  // give the screen box the piece can reach.
  for (int i = 0; i < 16; ++i)
    for (double h : {0.0, solid.Height()}) {
      double a = 2 * M_PI * i / 16, sx, sy;
      camera.Project({wx + solid.Radius() * std::cos(a), h, wz + solid.Radius() * std::sin(a)}, &sx, &sy);
      x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
    }
  // The box is padded by one pixel on the left and top and two on the right and bottom, so
  // rounding never cuts off edge pixels.
  int left = int(std::floor(x0)) - 1, top = int(std::floor(y0)) - 1;
  int w = int(std::ceil(x1)) + 2 - left, h = int(std::ceil(y1)) + 2 - top;
  ArtImage box = RenderBox(t, camera, solid, kind < 6, base, left, top, w, h);
  // Bottom row the lowest covered row, centred on the base's projected centre.
  double fx, fy;
  camera.Project(base, &fx, &fy);
  // The projected base point, in box columns, is the centre that CropToFoot keeps in the middle.
  return CropToFoot(box, int(std::lround(fx)) - left);
}
