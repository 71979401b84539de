#include "native/imageops/MatConversion.h"

#include <atomic>

#include <opencv2/core/utility.hpp>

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

// Looks at every alpha byte of a photo-sized picture, so the rows are shared out among OpenCV's
// loops; a row's bytes are combined without a test per pixel.
bool isOpaque(const cv::Mat& bgra) {
  std::atomic<bool> opaque{true};
  cv::parallel_for_(cv::Range(0, bgra.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end && opaque.load(std::memory_order_relaxed); ++y) {
      const std::uint8_t* pixel = bgra.ptr<std::uint8_t>(y);
      std::uint8_t alpha = 255;
      for (int x = 0; x < bgra.cols; ++x) alpha &= pixel[4 * x + 3];
      if (alpha != 255) opaque.store(false, std::memory_order_relaxed);
    }
  });
  return opaque.load();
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

}  // namespace dobrelant::native
