#include "tests/imageops/ImageFixtures.h"

#include <cstring>

#include <opencv2/imgproc.hpp>

namespace dobrelant::testing {

graphics::Image imageOf(const cv::Mat& bgra) {
  auto bitmap = std::make_shared<graphics::Bitmap>(bgra.cols, bgra.rows);
  for (int y = 0; y < bgra.rows; ++y) std::memcpy(bitmap->row(y), bgra.ptr(y), bgra.cols * 4);
  return graphics::Image(bitmap);
}

cv::Mat matrixOf(const graphics::Image& image) {
  const graphics::Bitmap& bitmap = *image.bitmap();
  cv::Mat copy(bitmap.height, bitmap.width, CV_8UC4);
  for (int y = 0; y < bitmap.height; ++y) std::memcpy(copy.ptr(y), bitmap.row(y), bitmap.width * 4);
  return copy;
}

cv::Mat samplePicture(int width, int height, unsigned seed) {
  cv::Mat picture(height, width, CV_8UC4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<std::uint8_t>(x * 255 / width),
                                             static_cast<std::uint8_t>(y * 255 / height),
                                             static_cast<std::uint8_t>((x + y) % 256), 255);
    }
  }
  cv::RNG rng(seed);
  for (int i = 0; i < 20; ++i) {
    const cv::Point a(rng.uniform(0, width), rng.uniform(0, height));
    const cv::Point b(rng.uniform(0, width), rng.uniform(0, height));
    cv::rectangle(picture, a, b, cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256), 255),
                  cv::FILLED);
  }
  return picture;
}

}  // namespace dobrelant::testing
