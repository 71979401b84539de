#include "tools/sample_photos/PhotoComposer.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "tools/sample_photos/Background.h"
#include "tools/sample_photos/PageRenderer.h"
#include "tools/sample_photos/PhotoParts.h"
#include "tools/sample_photos/VariedPhoto.h"

namespace sample_photos {
namespace {

double radians(double degrees) { return degrees * CV_PI / 180; }

cv::Size photoSize(Random& random) {
  static const cv::Size kSensors[] = {{1600, 1200}, {2048, 1536}, {2592, 1944}, {3264, 2448}, {4000, 3000}};
  const cv::Size sensor = kSensors[random.integer(0, 4)];
  return random.chance(0.7) ? sensor : cv::Size(sensor.height, sensor.width);
}

cv::Size scaledToLongSide(cv::Size size, int longSide) {
  if (longSide <= 0) return size;
  const double scale = static_cast<double>(longSide) / std::max(size.width, size.height);
  return {std::max(1, static_cast<int>(std::lround(size.width * scale))),
          std::max(1, static_cast<int>(std::lround(size.height * scale)))};
}

}  // namespace

std::array<cv::Point2d, 4> pageQuad(cv::Size photo, Random& random, const PoseRanges& ranges) {
  const double roll = radians(random.uniform(-ranges.roll, ranges.roll));
  const double pitch = radians(random.uniform(-ranges.pitch, ranges.pitch));
  const double yaw = radians(random.uniform(-ranges.yaw, ranges.yaw));
  const cv::Matx33d rz(std::cos(roll), -std::sin(roll), 0, std::sin(roll), std::cos(roll), 0, 0, 0, 1);
  const cv::Matx33d rx(1, 0, 0, 0, std::cos(pitch), -std::sin(pitch), 0, std::sin(pitch), std::cos(pitch));
  const cv::Matx33d ry(std::cos(yaw), 0, std::sin(yaw), 0, 1, 0, -std::sin(yaw), 0, std::cos(yaw));
  const cv::Matx33d turn = rz * rx * ry;
  const double distance = random.uniform(2.2, 3.5);
  const double halfHeight = std::sqrt(2.0) / 2;
  const cv::Vec3d page[] = {{-0.5, -halfHeight, 0}, {0.5, -halfHeight, 0}, {0.5, halfHeight, 0}, {-0.5, halfHeight, 0}};

  std::array<cv::Point2d, 4> quad;
  for (int i = 0; i < 4; ++i) {
    const cv::Vec3d p = turn * page[i] + cv::Vec3d(0, 0, distance);
    quad[i] = {p[0] / p[2], p[1] / p[2]};
  }
  double minX = quad[0].x, maxX = minX, minY = quad[0].y, maxY = minY;
  for (const auto& p : quad) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  const double margin = 0.03 * std::min(photo.width, photo.height);
  const double fill = random.uniform(ranges.minFill, ranges.maxFill);
  const double scale = fill * std::min((photo.width - 2 * margin) / (maxX - minX), (photo.height - 2 * margin) / (maxY - minY));
  const double spareX = photo.width - 2 * margin - scale * (maxX - minX);
  const double spareY = photo.height - 2 * margin - scale * (maxY - minY);
  const double left = margin + random.uniform(0, 1) * spareX;
  const double top = margin + random.uniform(0, 1) * spareY;
  for (auto& p : quad) p = {left + (p.x - minX) * scale, top + (p.y - minY) * scale};
  return quad;
}

int pageWidthFor(const std::array<cv::Point2d, 4>& quad, int smallest) {
  const double topEdge = cv::norm(quad[1] - quad[0]), bottomEdge = cv::norm(quad[2] - quad[3]);
  return std::clamp(static_cast<int>(std::max(topEdge, bottomEdge) * 1.1), smallest, 3000);
}

PlacedPage placePage(const cv::Mat& page, const std::array<cv::Point2d, 4>& quad, cv::Size size) {
  // OpenCV puts pixel centres on whole coordinates; the corners are pixel edges, half a pixel out.
  const cv::Point2f source[] = {{-0.5f, -0.5f}, {page.cols - 0.5f, -0.5f},
                                {page.cols - 0.5f, page.rows - 0.5f}, {-0.5f, page.rows - 0.5f}};
  cv::Point2f target[4];
  for (int i = 0; i < 4; ++i) target[i] = cv::Point2f(static_cast<float>(quad[i].x - 0.5), static_cast<float>(quad[i].y - 0.5));
  const cv::Mat homography = cv::getPerspectiveTransform(source, target);

  PlacedPage placed;
  cv::warpPerspective(page, placed.bgr, homography, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  cv::warpPerspective(cv::Mat(page.size(), CV_32FC1, cv::Scalar(1)), placed.cover, homography, size, cv::INTER_LINEAR,
                      cv::BORDER_CONSTANT);
  return placed;
}

// A shadow has no detail, so the blur runs on an eighth of the resolution: a full-size kernel that
// wide would take seconds.
cv::Mat softShadow(const cv::Mat& mask, const cv::Matx23d& offset, double sigma) {
  constexpr double kReduction = 8;
  cv::Mat small, moved, shadow;
  cv::resize(mask, small, cv::Size(), 1 / kReduction, 1 / kReduction, cv::INTER_AREA);
  const cv::Matx23d smallOffset(1, 0, offset(0, 2) / kReduction, 0, 1, offset(1, 2) / kReduction);
  cv::warpAffine(small, moved, smallOffset, small.size());
  cv::GaussianBlur(moved, moved, cv::Size(0, 0), sigma / kReduction);
  cv::resize(moved, shadow, mask.size(), 0, 0, cv::INTER_LINEAR);
  return shadow;
}

void layPage(cv::Mat& surface, const PlacedPage& page, Random& random) {
  const cv::Size size = surface.size();
  const double shift = 0.006 * std::min(size.width, size.height);
  const cv::Matx23d offset(1, 0, random.uniform(-shift, shift), 0, 1, random.uniform(0, 2 * shift));
  const cv::Mat shadow = softShadow(page.cover, offset, 4 * shift);
  const float darkness = static_cast<float>(random.uniform(0.25, 0.55));
  for (int y = 0; y < size.height; ++y) {
    auto* pixel = surface.ptr<cv::Vec3f>(y);
    const auto* ink = page.bgr.ptr<cv::Vec3b>(y);
    const float* cover = page.cover.ptr<float>(y);
    const float* shade = shadow.ptr<float>(y);
    for (int x = 0; x < size.width; ++x)
      pixel[x] = pixel[x] * (1 - darkness * shade[x]) * (1 - cover[x]) + cv::Vec3f(ink[x]) * cover[x];
  }
}

void applyLighting(cv::Mat& photo, Random& random) {
  const double angle = random.uniform(0, 2 * CV_PI);
  const double slope = random.uniform(0.15, 0.45);
  const double vignette = random.uniform(0.05, 0.3);
  const cv::Vec3f tint(static_cast<float>(random.uniform(0.9, 1.0)), static_cast<float>(random.uniform(0.95, 1.0)), 1.0f);
  const double cx = photo.cols / 2.0, cy = photo.rows / 2.0, reach = std::hypot(cx, cy);
  for (int y = 0; y < photo.rows; ++y) {
    auto* row = photo.ptr<cv::Vec3f>(y);
    for (int x = 0; x < photo.cols; ++x) {
      const double dx = (x - cx) / reach, dy = (y - cy) / reach;
      const double light = (1 + slope * (dx * std::cos(angle) + dy * std::sin(angle))) * (1 - vignette * (dx * dx + dy * dy));
      row[x] = row[x].mul(tint) * static_cast<float>(light);
    }
  }
}

void blurAndNoise(cv::Mat& photo, double blurSigma, double noiseSigma, std::uint32_t noiseSeed) {
  cv::GaussianBlur(photo, photo, cv::Size(0, 0), blurSigma);
  cv::Mat sensorNoise(photo.size(), CV_32FC3);
  cv::RNG noise(noiseSeed);
  noise.fill(sensorNoise, cv::RNG::NORMAL, 0, noiseSigma);
  photo += sensorNoise;
}

namespace {

// The default look at a given size; `smallestPageWidth` bounds the sheet's own resolution.
SamplePhoto composeStandardPhoto(Random& random, cv::Size size, int smallestPageWidth) {
  const std::array<cv::Point2d, 4> quad = pageQuad(size, random);
  const cv::Mat page = renderPage(pageWidthFor(quad, smallestPageWidth), random);
  const PlacedPage placed = placePage(page, quad, size);
  cv::Mat photo = renderBackground(size, random);
  layPage(photo, placed, random);
  applyLighting(photo, random);
  const double blur = random.uniform(0.5, 1.2);
  const std::uint32_t noiseSeed = random.next();
  blurAndNoise(photo, blur, random.uniform(1.5, 4), noiseSeed);

  SamplePhoto result;
  photo.convertTo(result.bgr, CV_8UC3);
  result.corners = quad;
  return result;
}

}  // namespace

SamplePhoto composePhoto(Random& random, const PhotoOptions& options) {
  const cv::Size size = scaledToLongSide(photoSize(random), options.longSide);
  if (options.varied) return composeVariedPhoto(size, random);
  return composeStandardPhoto(random, size, options.longSide > 0 ? 200 : 500);
}

SamplePhoto composePhoto(Random& random, cv::Size size) { return composeStandardPhoto(random, size, 500); }

std::array<cv::Point2d, 4> composedPageCorners(Random random, cv::Size size) { return pageQuad(size, random); }

}  // namespace sample_photos
