/*
 * Maps points between two views that each scale one image to fit, centred. A point keeps its
 * relative place, moving from the first view's fitted rectangle to the second's. If any size has
 * no area, the points come back copied unchanged, which also keeps every division here off zero.
 */
#include "screens/review/FittedImagePoints.h"

#include <algorithm>

namespace dobrelant::screens {
namespace {

bool hasArea(graphics::Size size) { return size.width > 0 && size.height > 0; }

// Where a view of `view` size draws an image of `image` size when it scales it to fit, centred.
graphics::Rect fittedRect(graphics::Size image, graphics::Size view) {
  // The smaller ratio keeps the whole image inside the view: a 1000×2000 image in a 300×400 view
  // scales by min(0.3, 0.2) = 0.2, showing 200×400 offset 50 from the left.
  const double scale = std::min(view.width / image.width, view.height / image.height);
  const graphics::Size shown{image.width * scale, image.height * scale};
  return {{(view.width - shown.width) * 0.5, (view.height - shown.height) * 0.5}, shown};
}

}  // namespace

std::vector<graphics::Point> carryToFittedView(std::span<const graphics::Point> points, graphics::Size imageSize,
                                               graphics::Size fromView, graphics::Size toView) {
  std::vector<graphics::Point> carried(points.begin(), points.end());
  if (!hasArea(imageSize) || !hasArea(fromView) || !hasArea(toView)) return carried;
  const graphics::Rect from = fittedRect(imageSize, fromView);
  const graphics::Rect to = fittedRect(imageSize, toView);
  for (auto& point : carried) {
    point = {to.minX() + (point.x - from.minX()) * to.width() / from.width(),
             to.minY() + (point.y - from.minY()) * to.height() / from.height()};
  }
  return carried;
}

}  // namespace dobrelant::screens
