/*
 * Builds rotations and skews about a centre, and tests and inverts affine matrices that map x to x
 * * _11 + y * _21 + _31. The arithmetic runs in double and narrows to FLOAT on storing. Testing
 * and inverting share one predicate, so they agree on which matrices have an inverse.
 */
#include <cmath>

#include "platform/d2d/pl_d2d.h"

namespace {

constexpr double radians_per_degree = 3.14159265358979323846 / 180.0;

}  // namespace

void D2D1MakeRotateMatrix(FLOAT angle, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix) {
  if (!matrix) return;
  // Quarter turns exactly, so that a rotation by 90 degrees keeps pixels on
  // the grid.
  const double r = double(angle) * radians_per_degree;
  double c = std::cos(r), s = std::sin(r);
  // At 90 degrees cos comes out near 6e-17; rounding makes it exactly 0.
  if (std::fmod(double(angle), 90.0) == 0.0) {
    c = std::round(c);
    s = std::round(s);
  }
  const double cx = center.x, cy = center.y;
  *matrix = {FLOAT(c), FLOAT(s), FLOAT(-s), FLOAT(c), FLOAT(cx - cx * c + cy * s), FLOAT(cy - cx * s - cy * c)};
}

void D2D1MakeSkewMatrix(FLOAT angle_x, FLOAT angle_y, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix) {
  if (!matrix) return;
  const double tx = std::tan(double(angle_x) * radians_per_degree);
  const double ty = std::tan(double(angle_y) * radians_per_degree);
  *matrix = {1.0f, FLOAT(ty), FLOAT(tx), 1.0f, FLOAT(-double(center.y) * tx), FLOAT(-double(center.x) * ty)};
}

namespace {

double determinant(const D2D1_MATRIX_3X2_F& m) { return double(m._11) * m._22 - double(m._12) * m._21; }

// An infinite or NaN _11 to _22 already makes the determinant non-finite, so only the translation
// needs its own checks.
bool invertible(const D2D1_MATRIX_3X2_F& m) {
  const double d = determinant(m);
  return d != 0.0 && std::isfinite(d) && std::isfinite(m._31) && std::isfinite(m._32);
}

}  // namespace

BOOL D2D1IsMatrixInvertible(const D2D1_MATRIX_3X2_F* matrix) { return matrix && invertible(*matrix) ? TRUE : FALSE; }

// On FALSE the matrix is left unchanged. Example: scale 2 with _31 = 10 has determinant 4 and
// inverts to scale 0.5 with _31 = -20 / 4 = -5.
BOOL D2D1InvertMatrix(D2D1_MATRIX_3X2_F* matrix) {
  if (!matrix || !invertible(*matrix)) return FALSE;
  const D2D1_MATRIX_3X2_F m = *matrix;
  const double d = determinant(m);
  *matrix = {FLOAT(m._22 / d),
             FLOAT(-m._12 / d),
             FLOAT(-m._21 / d),
             FLOAT(m._11 / d),
             FLOAT((double(m._21) * m._32 - double(m._22) * m._31) / d),
             FLOAT((double(m._12) * m._31 - double(m._11) * m._32) / d)};
  return TRUE;
}
