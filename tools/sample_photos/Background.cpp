#include "tools/sample_photos/Background.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace sample_photos {
namespace {

// Smooth variation: a coarse grid of random values enlarged with cubic interpolation.
cv::Mat blotches(cv::Size size, int cells, double amplitude, Random& random) {
  cv::Mat coarse(cells, cells, CV_32FC3);
  for (int y = 0; y < cells; ++y)
    for (int x = 0; x < cells; ++x) {
      const float shade = static_cast<float>(random.uniform(-amplitude, amplitude));
      coarse.at<cv::Vec3f>(y, x) = cv::Vec3f(shade, shade, shade) +
                                   cv::Vec3f(static_cast<float>(random.uniform(-amplitude, amplitude) * 0.3), 0, 0);
    }
  cv::Mat smooth;
  cv::resize(coarse, smooth, size, 0, 0, cv::INTER_CUBIC);
  return smooth;
}

cv::Mat grain(cv::Size size, double amplitude, Random& random) {
  const double angle = random.uniform(-0.3, 0.3) + (random.chance(0.5) ? 0 : CV_PI / 2);
  const double frequency = 4 * random.uniform(0.01, 0.05);  // per pixel of the quarter-size grid
  const double waviness = random.uniform(5, 30);
  cv::Mat grain(size, CV_32FC3);
  const double c = std::cos(angle), s = std::sin(angle);
  for (int y = 0; y < size.height; ++y) {
    auto* row = grain.ptr<cv::Vec3f>(y);
    for (int x = 0; x < size.width; ++x) {
      const double along = x * c + y * s;
      const double across = -x * s + y * c;
      const double wave = std::sin(across * frequency + std::sin(along * 0.016) * waviness * frequency);
      const float value = static_cast<float>(amplitude * wave * wave);
      row[x] = cv::Vec3f(value, value, value);
    }
  }
  return grain;
}

}  // namespace

cv::Mat renderBackground(cv::Size size, Random& random, const SurfaceLook& look) {
  // Surfaces with a colour cast: grey desks, brown wood, blue or green cloth.
  const double level = random.uniform(look.minLevel, look.maxLevel);
  const cv::Vec3f base(static_cast<float>(level * random.uniform(0.6, 1.2)),
                       static_cast<float>(level * random.uniform(0.7, 1.1)),
                       static_cast<float>(level * random.uniform(0.7, 1.3)));
  // Blotches and grain vary over hundreds of pixels, so they are made at a quarter of the size.
  const cv::Size quarter(std::max(1, size.width / 4), std::max(1, size.height / 4));
  cv::Mat coarse(quarter, CV_32FC3, cv::Scalar(base[0], base[1], base[2]));
  coarse += blotches(quarter, random.integer(3, 9), level * 0.25, random);
  if (random.chance(0.5)) coarse -= grain(quarter, level * 0.35, random);
  cv::Mat surface;
  cv::resize(coarse, surface, size, 0, 0, cv::INTER_LINEAR);

  cv::Mat speckle(size, CV_32FC3);
  cv::RNG noise(random.next());
  noise.fill(speckle, cv::RNG::NORMAL, 0, random.uniform(2, 8));
  cv::GaussianBlur(speckle, speckle, cv::Size(0, 0), random.uniform(0.6, 2.0));
  surface += speckle;
  if (look.saturation < 1) {
    cv::Mat grey;
    cv::cvtColor(surface, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey, grey, cv::COLOR_GRAY2BGR);
    cv::addWeighted(surface, look.saturation, grey, 1 - look.saturation, 0, surface);
  }
  return surface;
}

}  // namespace sample_photos
