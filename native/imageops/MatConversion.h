#pragma once
#include <opencv2/core.hpp>

#include "platform/graphics/Image.h"

namespace dobrelant::native {

// Platform images hold premultiplied BGRA, which is what an opaque rendering of the picture over
// black gives in its colour channels. The operations read those channels in place; only the
// fourth channel needs care, because the operations treat it as a colour-free channel that is 255.

// A matrix viewing the image's stored pixels (orientation not applied), 8-bit four channels in the
// order blue, green, red, alpha. Empty when the image has no pixels or its buffer is malformed. The
// view must only be read, and must not outlive the image.
cv::Mat pixelView(const graphics::Image& image);

// The view, or an opaque copy (alpha 255) when the image has any transparent pixel, so that
// operations that carry the fourth channel through give an opaque result.
cv::Mat opaquePixels(const graphics::Image& image);

// A new bitmap that OpenCV fills through `mat`, which views its pixels (8-bit, four channels).
class BitmapTarget {
 public:
  BitmapTarget(int width, int height);
  cv::Mat& mat() { return mat_; }
  // The filled bitmap as an image of scale 1, orientation up.
  graphics::Image image();

 private:
  std::shared_ptr<graphics::Bitmap> bitmap_;
  cv::Mat mat_;
};

// A matrix whose pixels live in the platform's pixel memory, as bitmaps do: a large intermediate
// result then costs no more first-touch page faults than the bitmap it ends up in.
class PixelMat {
 public:
  PixelMat(int rows, int cols, int type)
      : buffer_(static_cast<std::size_t>(rows) * cols * CV_ELEM_SIZE(type)), mat_(rows, cols, type, buffer_.data()) {}
  PixelMat(const PixelMat&) = delete;
  PixelMat& operator=(const PixelMat&) = delete;
  cv::Mat& mat() { return mat_; }

 private:
  graphics::PixelBuffer buffer_;
  cv::Mat mat_;
};

// An image of a one-channel 8-bit matrix: every colour channel the grey value, alpha 255.
graphics::Image imageFromGrey(const cv::Mat& grey);

}  // namespace dobrelant::native
