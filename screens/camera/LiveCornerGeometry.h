#pragma once
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace dobrelant::screens {

// The plain geometry that turns the corner engine's four points into the outline the camera
// screen shows and crops with. Points and rectangles are in the overlay's points (y down);
// outlines run top-left, top-right, bottom-right, bottom-left.

inline constexpr double kAngleTolerance = 40;          // degrees either side of a right angle
inline constexpr double kRatioTolerance = 5;           // opposite sides, as a ratio band around 1
inline constexpr double kMinimumGuideCoverage = 0.2;   // of the guide's area
inline constexpr double kGuideInset = 30;              // guide origin from the guide view's bounds

struct ClassifiedCorners {
  graphics::Point topLeft, topRight, bottomRight, bottomLeft;
  std::vector<graphics::Point> outline() const { return {topLeft, topRight, bottomRight, bottomLeft}; }
};

// (x, y), (x + w, y), (x + w, y + h), (x, y + h).
std::vector<graphics::Point> rectToPoints(const graphics::Rect& rect);

// True when (1 - tolerance) < a / b < (1 + tolerance); false for an undefined or infinite ratio.
bool isRatioWithinTolerance(double a, double b, double tolerance);
// True when both arms from `vertex` have length and their angle is within `tolerance` degrees of 90.
bool isNearRightAngle(graphics::Point first, graphics::Point vertex, graphics::Point second, double tolerance);
// Opposite sides within the ratio band and all four corners near right angles; needs four points.
bool isValidQuadrilateral(std::span<const graphics::Point> corners, double angleTolerance, double ratioTolerance);

// Roles for exactly four points: the two smallest x (earlier wins a tie) are the left pair, the
// rest the right pair; within a pair the smaller y is the top (the earlier, or the leftmost, wins
// a tie). No result for another count, or when a point repeats one of the left pair.
std::optional<ClassifiedCorners> classifyCorners(std::span<const graphics::Point> points);

// Area of the points' bounding box that lies inside `guide`.
double coveredGuideArea(std::span<const graphics::Point> points, const graphics::Rect& guide);

// The outline for points already in overlay coordinates: the classified corners clamped into the
// guide when they cover enough of it and look like a rectangle, else the guide's own outline.
std::vector<graphics::Point> guidedOutline(std::span<const graphics::Point> points, const graphics::Rect& guide);

// Engine points are in the analysed image's points; the overlay shows that image over a view of
// `viewSize` points, so each axis is divided by image size / view size. Nothing when either size
// has no area (there is then no sound mapping).
std::optional<std::vector<graphics::Point>> imagePointsToView(std::span<const graphics::Point> points,
                                                              graphics::Size imageSize, graphics::Size viewSize);

}  // namespace dobrelant::screens
