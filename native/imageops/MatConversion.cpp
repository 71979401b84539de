#include "native/imageops/MatConversion.h"

#include <opencv2/imgproc.hpp>

#include "platform/graphics/PixelLimits.h"

namespace dobrelant::native {

cv::Mat pixelView(const graphics::Image& image) {
  if (image.empty() || !graphics::isWellFormed(*image.bitmap())) return {};
  const graphics::Bitmap& bitmap = *image.bitmap();
  // OpenCV has no read-only matrix; callers only read through this one.
  auto* data = const_cast<std::uint8_t*>(bitmap.pixels.data());
  return cv::Mat(bitmap.height, bitmap.width, CV_8UC4, data, static_cast<std::size_t>(bitmap.stride));
}

namespace {

bool isOpaque(const cv::Mat& bgra) {
  for (int y = 0; y < bgra.rows; ++y) {
    const std::uint8_t* pixel = bgra.ptr<std::uint8_t>(y);
    for (int x = 0; x < bgra.cols; ++x, pixel += 4) {
      if (pixel[3] != 255) return false;
    }
  }
  return true;
}

}  // namespace

cv::Mat opaquePixels(const graphics::Image& image) {
  cv::Mat view = pixelView(image);
  if (view.empty() || isOpaque(view)) return view;
  cv::Mat opaque;
  cv::bitwise_or(view, cv::Scalar(0, 0, 0, 255), opaque);
  return opaque;
}

BitmapTarget::BitmapTarget(int width, int height)
    : bitmap_(std::make_shared<graphics::Bitmap>(width, height)),
      mat_(height, width, CV_8UC4, bitmap_->pixels.data(), static_cast<std::size_t>(bitmap_->stride)) {}

graphics::Image BitmapTarget::image() {
  // OpenCV reallocates a destination of the wrong size or type instead of writing into it; that
  // would be a programming error here, so the result would be left unfilled.
  CV_Assert(mat_.data == bitmap_->pixels.data());
  return graphics::Image(std::move(bitmap_));
}

graphics::Image imageFromGrey(const cv::Mat& grey) {
  BitmapTarget target(grey.cols, grey.rows);
  cv::cvtColor(grey, target.mat(), cv::COLOR_GRAY2BGRA);
  return target.image();
}

}  // namespace dobrelant::native
