#pragma once
#include <opencv2/core.hpp>

#include "platform/graphics/Image.h"

namespace dobrelant::testing {

// An image whose pixels are a copy of a premultiplied BGRA matrix.
graphics::Image imageOf(const cv::Mat& bgra);

// A copy of an image's pixels as a BGRA matrix.
cv::Mat matrixOf(const graphics::Image& image);

// An opaque BGRA picture with smooth gradients and sharp edges, the same for every seed.
cv::Mat samplePicture(int width, int height, unsigned seed = 7);

}  // namespace dobrelant::testing
