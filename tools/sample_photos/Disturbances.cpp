#include "tools/sample_photos/Disturbances.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace sample_photos {
namespace {

cv::Scalar randomColour(Random& random, double low, double high) {
  return {random.uniform(low, high), random.uniform(low, high), random.uniform(low, high)};
}

double shortSide(const cv::Mat& image) { return std::min(image.cols, image.rows); }

// A filled rectangle of the given size turned by `degrees` around `centre`.
void fillTurnedRect(cv::Mat& image, cv::Point2d centre, cv::Size2d size, double degrees, const cv::Scalar& colour) {
  cv::Point2f corners[4];
  cv::RotatedRect(centre, size, static_cast<float>(degrees)).points(corners);
  std::vector<cv::Point> polygon(corners, corners + 4);
  cv::fillConvexPoly(image, polygon, colour, cv::LINE_AA);
}

// Multiplies each pixel by (1 - darkness * shade), shade 0..1.
void darken(cv::Mat& photo, const cv::Mat& shade, double darkness) {
  for (int y = 0; y < photo.rows; ++y) {
    auto* pixel = photo.ptr<cv::Vec3f>(y);
    const float* s = shade.ptr<float>(y);
    for (int x = 0; x < photo.cols; ++x) pixel[x] *= static_cast<float>(1 - darkness * s[x]);
  }
}

}  // namespace

void weaveCloth(cv::Mat& surface, Random& random) {
  const double period = random.uniform(0.01, 0.08) * shortSide(surface);
  const double angle = random.uniform(0, CV_PI);
  const double contrast = random.uniform(0.1, 0.45);
  const int kind = random.integer(0, 2);  // stripes, checks, plaid
  const cv::Vec3f second(static_cast<float>(random.uniform(0.6, 1.3)), static_cast<float>(random.uniform(0.6, 1.3)),
                         static_cast<float>(random.uniform(0.6, 1.3)));
  const double c = std::cos(angle), s = std::sin(angle);
  for (int y = 0; y < surface.rows; ++y) {
    auto* pixel = surface.ptr<cv::Vec3f>(y);
    for (int x = 0; x < surface.cols; ++x) {
      const double u = (x * c + y * s) / period, v = (-x * s + y * c) / period;
      const bool bandU = std::fmod(std::abs(u), 1.0) < 0.5, bandV = std::fmod(std::abs(v), 1.0) < 0.5;
      double weave = bandU ? 1 : 0;
      if (kind == 1) weave = bandU == bandV ? 1 : 0;
      if (kind == 2) weave = 0.5 * (bandU ? 1 : 0) + 0.5 * (bandV ? 1 : 0);
      const float gain = static_cast<float>(1 - contrast * weave);
      pixel[x] = weave > 0.25 ? pixel[x].mul(second) * gain : pixel[x];
    }
  }
}

void scatterClutter(cv::Mat& surface, Random& random) {
  const double side = shortSide(surface);
  for (int count = random.integer(2, 7); count > 0; --count) {
    const cv::Point2d centre(random.uniform(0, surface.cols), random.uniform(0, surface.rows));
    const double degrees = random.uniform(0, 180);
    switch (random.integer(0, 3)) {
      case 0:  // a note, a card or a receipt: light paper, much smaller than a page
        fillTurnedRect(surface, centre, {random.uniform(0.08, 0.25) * side, random.uniform(0.08, 0.3) * side}, degrees,
                       randomColour(random, 150, 250));
        break;
      case 1:  // a phone or a book: dark
        fillTurnedRect(surface, centre, {random.uniform(0.1, 0.2) * side, random.uniform(0.2, 0.35) * side}, degrees,
                       randomColour(random, 5, 90));
        break;
      case 2:  // a mug seen from above
        cv::circle(surface, centre, static_cast<int>(random.uniform(0.04, 0.1) * side), randomColour(random, 20, 240),
                   cv::FILLED, cv::LINE_AA);
        break;
      default:  // a pen
        fillTurnedRect(surface, centre, {random.uniform(0.2, 0.4) * side, random.uniform(0.01, 0.02) * side}, degrees,
                       randomColour(random, 0, 255));
        break;
    }
  }
}

void castHardShadow(cv::Mat& photo, Random& random) {
  // A convex blob entering from one edge, its border softened by a few pixels.
  const double side = shortSide(photo);
  const cv::Point2d centre(random.uniform(0.1, 0.9) * photo.cols, random.uniform(0.1, 0.9) * photo.rows);
  const double reach = random.uniform(0.3, 0.9) * side;
  std::vector<cv::Point> polygon;
  const double start = random.uniform(0, 2 * CV_PI);
  for (int i = 0; i < 7; ++i) {
    const double a = start + i * 2 * CV_PI / 7 + random.uniform(-0.3, 0.3);
    const double r = reach * random.uniform(0.5, 1.2);
    polygon.emplace_back(static_cast<int>(centre.x + r * std::cos(a)), static_cast<int>(centre.y + r * std::sin(a)));
  }
  std::vector<cv::Point> hull;
  cv::convexHull(polygon, hull);
  cv::Mat shade(photo.size(), CV_32FC1, cv::Scalar(0));
  cv::fillConvexPoly(shade, hull, cv::Scalar(1), cv::LINE_AA);
  cv::GaussianBlur(shade, shade, cv::Size(0, 0), random.uniform(0.002, 0.02) * side);
  darken(photo, shade, random.uniform(0.3, 0.7));
}

void addGlare(cv::Mat& photo, Random& random) {
  const double side = shortSide(photo);
  const cv::Point2d centre(random.uniform(0.15, 0.85) * photo.cols, random.uniform(0.15, 0.85) * photo.rows);
  const double radius = random.uniform(0.04, 0.2) * side;
  const double stretch = random.uniform(1, 2.5);
  const double strength = random.uniform(80, 260);
  const double angle = random.uniform(0, CV_PI), c = std::cos(angle), s = std::sin(angle);
  for (int y = 0; y < photo.rows; ++y) {
    auto* pixel = photo.ptr<cv::Vec3f>(y);
    for (int x = 0; x < photo.cols; ++x) {
      const double dx = x - centre.x, dy = y - centre.y;
      const double u = (dx * c + dy * s) / (radius * stretch), v = (-dx * s + dy * c) / radius;
      const double d2 = u * u + v * v;
      if (d2 < 9) pixel[x] += cv::Vec3f::all(static_cast<float>(strength * std::exp(-d2)));
    }
  }
}

void colourLight(cv::Mat& photo, Random& random) {
  const cv::Vec3f warm(static_cast<float>(random.uniform(0.45, 0.8)), static_cast<float>(random.uniform(0.72, 0.92)), 1.0f);
  const cv::Vec3f cool(1.0f, static_cast<float>(random.uniform(0.88, 1.0)), static_cast<float>(random.uniform(0.65, 0.9)));
  const int kind = random.integer(0, 2);  // warm, cool, mixed
  const double exposure = random.uniform(0.6, 1.3);
  const double angle = random.uniform(0, 2 * CV_PI), c = std::cos(angle), s = std::sin(angle);
  const double reach = std::hypot(photo.cols, photo.rows) / 2;
  for (int y = 0; y < photo.rows; ++y) {
    auto* pixel = photo.ptr<cv::Vec3f>(y);
    for (int x = 0; x < photo.cols; ++x) {
      double share = kind == 0 ? 1.0 : 0.0;
      if (kind == 2) share = std::clamp(0.5 + ((x - photo.cols / 2.0) * c + (y - photo.rows / 2.0) * s) / reach, 0.0, 1.0);
      const cv::Vec3f tint = warm * static_cast<float>(share) + cool * static_cast<float>(1 - share);
      pixel[x] = pixel[x].mul(tint) * static_cast<float>(exposure);
    }
  }
}

}  // namespace sample_photos
