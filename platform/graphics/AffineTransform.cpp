/*
 * Composes, inverts and applies 2-D affine transforms; the translate, rotate and scale helpers
 * each build a plain matrix and concatenate this transform after it, so the new operation acts on
 * points first.
 */
#include "platform/graphics/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace dobrelant::graphics {

AffineTransform AffineTransform::concatenated(const AffineTransform& next) const {
  // A matrix product in which a point goes through this transform's linear part and offset, then
  // through next's.
  return {next.a * a + next.c * b,
          next.b * a + next.d * b,
          next.a * c + next.c * d,
          next.b * c + next.d * d,
          next.a * tx + next.c * ty + next.tx,
          next.b * tx + next.d * ty + next.ty};
}

AffineTransform AffineTransform::translated(double x, double y) const {
  return AffineTransform{1, 0, 0, 1, x, y}.concatenated(*this);
}

AffineTransform AffineTransform::rotated(double radians) const {
  const double cosine = std::cos(radians);
  const double sine = std::sin(radians);
  // The point (1, 0) maps to (cos, sin), and (0, 1) maps to (-sin, cos).
  return AffineTransform{cosine, sine, -sine, cosine, 0, 0}.concatenated(*this);
}

AffineTransform AffineTransform::scaled(double sx, double sy) const {
  return AffineTransform{sx, 0, 0, sy, 0, 0}.concatenated(*this);
}

AffineTransform AffineTransform::inverted() const {
  const double determinant = a * d - b * c;
  // A zero or non-finite determinant leaves no usable inverse, so the transform comes back
  // unchanged.
  if (determinant == 0 || !std::isfinite(determinant)) return *this;
  return {d / determinant,
          -b / determinant,
          -c / determinant,
          a / determinant,
          (c * ty - d * tx) / determinant,
          (b * tx - a * ty) / determinant};
}

Point AffineTransform::apply(Point p) const {
  return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

Rect AffineTransform::apply(const Rect& r) const {
  // A rotation or shear can move any corner to an extreme, so all four are mapped and then
  // bounded.
  const Point corners[] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                           apply(Point{r.maxX(), r.maxY()}), apply(Point{r.minX(), r.maxY()})};
  double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Point& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

}  // namespace dobrelant::graphics
