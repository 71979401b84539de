#include "native/imageops/CropGeometry.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace dobrelant::native {

OrderedCorners reOrder(std::span<const cv::Point> points) {
  CV_Assert(points.size() >= 4);
  // Sums and differences in 64 bits: corners anywhere in the integer range must not overflow.
  auto sum = [&](int i) { return std::int64_t{points[i].x} + points[i].y; };
  auto difference = [&](int i) { return std::int64_t{points[i].x} - points[i].y; };
  int topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
  for (int i = 1; i < 4; ++i) {
    if (sum(i) < sum(topLeft)) topLeft = i;
    if (sum(i) > sum(bottomRight)) bottomRight = i;
    if (difference(i) > difference(topRight)) topRight = i;
    if (difference(i) < difference(bottomLeft)) bottomLeft = i;
  }
  return {points[topLeft], points[topRight], points[bottomLeft], points[bottomRight]};
}

namespace {

double distance(cv::Point a, cv::Point b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

void getOutputWidthAndHeight(std::int64_t& width, std::int64_t& height, const OrderedCorners& corners) {
  const auto& [topLeft, topRight, bottomLeft, bottomRight] = corners;
  width = static_cast<std::int64_t>(std::min(distance(topLeft, topRight), distance(bottomLeft, bottomRight)));
  height = static_cast<std::int64_t>(std::min(distance(topLeft, bottomLeft), distance(topRight, bottomRight)));
}

bool getWarp(const cv::Mat& image, const OrderedCorners& corners, float width, float height, cv::Mat& warped) {
  const cv::Point2f source[4] = {corners[0], corners[1], corners[2], corners[3]};
  const cv::Point2f target[4] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
  const cv::Mat transform = cv::getPerspectiveTransform(source, target, cv::DECOMP_LU);
  // A quadrilateral with three corners on one line has no perspective transform; OpenCV then
  // answers a matrix that would smear one source pixel over the whole output.
  const double determinant = cv::determinant(transform);
  if (!std::isfinite(determinant) || std::abs(determinant) < 1e-12) return false;
  cv::warpPerspective(image, warped, transform, cv::Size(static_cast<int>(width), static_cast<int>(height)),
                      cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return true;
}

}  // namespace dobrelant::native
