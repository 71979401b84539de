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

}  // namespace dobrelant::native
