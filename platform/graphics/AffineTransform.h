#pragma once
#include "platform/graphics/Geometry.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::graphics {

// x' = a x + c y + tx, y' = b x + d y + ty. Appending an operation (translated, rotated, scaled)
// applies it before the existing transform, as a drawing context's transform calls do.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  AffineTransform translated(double x, double y) const;
  AffineTransform rotated(double radians) const;
  AffineTransform scaled(double sx, double sy) const;
  // This transform followed by `next`.
  AffineTransform concatenated(const AffineTransform& next) const;
  // The transform that undoes this one; this one itself when it has no inverse.
  AffineTransform inverted() const;
  Point apply(Point p) const;
  // The bounding box of the rectangle's four transformed corners.
  Rect apply(const Rect& r) const;
};

}  // namespace dobrelant::graphics

DOBRELANT_PUBLIC_END
