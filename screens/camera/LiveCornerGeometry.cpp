/*
 * Turns the corner engine's points into the outline drawn over the camera preview.
 * imagePointsToView first rescales the points from image space to the overlay. guidedOutline then
 * drops them for the guide's own rectangle at the first failed test: too little of the guide
 * covered, corners that cannot be classified, or a shape that is not near-rectangular. The shape
 * test reuses the side-ratio and right-angle helpers. Every function is a free function over
 * values and keeps no state between calls.
 */
#include "screens/camera/LiveCornerGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dobrelant::screens {

using graphics::Point;
using graphics::Rect;

std::vector<Point> rectToPoints(const Rect& rect) {
  return {{rect.minX(), rect.minY()}, {rect.maxX(), rect.minY()}, {rect.maxX(), rect.maxY()}, {rect.minX(), rect.maxY()}};
}

bool isRatioWithinTolerance(double a, double b, double tolerance) {
  // 0/0 gives NaN and a/0 gives infinity, so a zero-length side fails. With the header's tolerance
  // of 5 the band is (-4, 6): 300/60 = 5 passes, while 400/60 ≈ 6.7 fails.
  const double ratio = a / b;
  if (!std::isfinite(ratio)) return false;
  return 1 - tolerance < ratio && ratio < 1 + tolerance;
}

bool isNearRightAngle(Point first, Point vertex, Point second, double tolerance) {
  const double ax = first.x - vertex.x, ay = first.y - vertex.y;
  const double bx = second.x - vertex.x, by = second.y - vertex.y;
  const double lengths = std::hypot(ax, ay) * std::hypot(bx, by);
  // A zero-length arm has no direction, so no angle can be measured.
  if (lengths == 0) return false;
  const double cosine = (ax * bx + ay * by) / lengths;
  // Collinear arms can round just outside the domain of arccos; they are no corner.
  if (cosine < -1 || cosine > 1) return false;
  // Arms (1,0) and (0,1) give cosine 0, which is 90 degrees. With a tolerance of 40, any angle
  // from 50 to 130 degrees passes.
  const double degrees = std::acos(cosine) * 180 / std::numbers::pi;
  return std::abs(degrees - 90) <= tolerance;
}

bool isValidQuadrilateral(std::span<const Point> corners, double angleTolerance, double ratioTolerance) {
  if (corners.size() != 4) return false;
  // Side i runs from corner i to the next one, wrapping at 4. In top-left, top-right,
  // bottom-right, bottom-left order, sides 0 and 2 are top and bottom, and 1 and 3 are right and
  // left.
  const auto side = [&](std::size_t i) {
    const Point a = corners[i], b = corners[(i + 1) % 4];
    return std::hypot(b.x - a.x, b.y - a.y);
  };
  if (!isRatioWithinTolerance(side(0), side(2), ratioTolerance)) return false;
  if (!isRatioWithinTolerance(side(1), side(3), ratioTolerance)) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (!isNearRightAngle(corners[(i + 3) % 4], corners[i], corners[(i + 1) % 4], angleTolerance)) return false;
  }
  return true;
}

std::optional<ClassifiedCorners> classifyCorners(std::span<const Point> points) {
  if (points.size() != 4) return std::nullopt;
  // The two smallest x, stable: a later point displaces an earlier one only when strictly smaller.
  std::vector<Point> byX(points.begin(), points.end());
  std::stable_sort(byX.begin(), byX.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  const Point a = byX[0], b = byX[1];
  ClassifiedCorners corners;
  if (b.y < a.y) {
    corners.topLeft = b;
    corners.bottomLeft = a;
  } else {
    corners.topLeft = a;
    corners.bottomLeft = b;
  }
  std::vector<Point> right;
  for (const Point& p : points) {
    // Points are dropped by value, so a right-hand point equal to a or b is dropped too and can
    // leave fewer than two.
    if (p != a && p != b) right.push_back(p);
  }
  if (right.size() < 2) return std::nullopt;
  // With two right points, the first starts as both. Right [(90,80), (95,10)] gives top (95,10)
  // and bottom (90,80). On equal y the first stays top.
  Point top = right[0], bottom = right[0];
  for (std::size_t i = 1; i < right.size(); ++i) {
    if (right[i].y < top.y) {
      bottom = top;
      top = right[i];
    } else {
      bottom = right[i];
    }
  }
  corners.topRight = top;
  corners.bottomRight = bottom;
  return corners;
}

double coveredGuideArea(std::span<const Point> points, const Rect& guide) {
  if (points.empty()) return 0;
  // Points spanning x 0..200 and y 0..300 against a guide at (30,30) sized 300×400 leave a 170×270
  // box, so the covered area is 45900.
  const auto [minX, maxX] = std::minmax_element(points.begin(), points.end(), [](auto& p, auto& q) { return p.x < q.x; });
  const auto [minY, maxY] = std::minmax_element(points.begin(), points.end(), [](auto& p, auto& q) { return p.y < q.y; });
  const double left = std::max(minX->x, guide.minX()), right = std::min(maxX->x, guide.maxX());
  const double top = std::max(minY->y, guide.minY()), bottom = std::min(maxY->y, guide.maxY());
  if (right - left <= 0 || bottom - top <= 0) return 0;
  return (right - left) * (bottom - top);
}

std::vector<Point> guidedOutline(std::span<const Point> points, const Rect& guide) {
  const std::vector<Point> fallback = rectToPoints(guide);
  if (points.empty()) return fallback;
  // For a 300×400 guide the points must cover at least 24000 square points.
  if (coveredGuideArea(points, guide) < kMinimumGuideCoverage * guide.width() * guide.height()) return fallback;
  const auto corners = classifyCorners(points);
  if (!corners) return fallback;
  std::vector<Point> outline = corners->outline();
  if (!isValidQuadrilateral(outline, kAngleTolerance, kRatioTolerance)) return fallback;
  // Clamping happens after validation, so the shape that was tested is the unclamped one.
  for (Point& p : outline) {
    p.x = std::clamp(p.x, guide.minX(), guide.maxX());
    p.y = std::clamp(p.y, guide.minY(), guide.maxY());
  }
  return outline;
}

std::optional<std::vector<Point>> imagePointsToView(std::span<const Point> points, graphics::Size imageSize,
                                                    graphics::Size viewSize) {
  // The test is written negated so that NaN sizes fail as well.
  if (!(imageSize.width > 0 && imageSize.height > 0 && viewSize.width > 0 && viewSize.height > 0)) return std::nullopt;
  const double sx = imageSize.width / viewSize.width, sy = imageSize.height / viewSize.height;
  std::vector<Point> mapped;
  mapped.reserve(points.size());
  // A 1000×2000 image in a 500×1000 view gives sx = sy = 2, so (400,600) maps to (200,300).
  for (const Point& p : points) mapped.push_back({p.x / sx, p.y / sy});
  return mapped;
}

}  // namespace dobrelant::screens
