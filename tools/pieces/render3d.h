// The 3D sets' pictures: a pinhole camera over a board of unit squares, the perspective board
// picture, its 27-number table, and lit, shaded pieces (lathe solids; the knight a modelled
// head on a lathe base) ray-cast from the same camera.
//
// World: x to the right, y up, z away from the viewer; the board's squares span x -4..4 and
// z 0..8 (z 0 the near edge). Screen column i is x = -4 + i, screen row line j is z = 8 - j.
#pragma once

#include <cstdint>

#include "artwork.h"

struct Vec3 {
  double x, y, z;
};

struct Camera3D {
  Vec3 eye, right, up, forward;
  double focal, cx, cy;
  // Screen point of a world point.
  void Project(const Vec3& p, double* sx, double* sy) const;
  // Unit direction of the ray through a screen point.
  Vec3 Ray(double sx, double sy) const;
};

constexpr int kPicture3DWidth = 640;
constexpr int kPicture3DHeight = 480;

Camera3D BoardCamera();

struct PerspectiveTable {
  int16_t far_x[9], near_x[9], row_y[9];
};
PerspectiveTable BoardPerspective(const Camera3D& camera);

ArtImage BoardPicture3D(const Theme& t, const Camera3D& camera);

// A piece of `kind` (0-11, White's first) standing with its base centred on world (wx, 0, wz),
// a knight facing `facing` radians (0 = towards -x, the left). The image's bottom row is the
// lowest row the piece covers and its horizontal centre the projected base centre.
ArtImage PieceImage3D(const Theme& t, const Camera3D& camera, int kind, double wx, double wz,
                      double facing);
