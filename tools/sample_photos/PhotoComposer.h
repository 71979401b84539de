#pragma once
#include <array>

#include <opencv2/core.hpp>

#include "tools/sample_photos/Random.h"

namespace sample_photos {

struct SamplePhoto {
  cv::Mat bgr;
  // The page's corners in the photo: top-left, top-right, bottom-right, bottom-left, in pixel
  // units with (0, 0) at the outer corner of the top-left pixel.
  std::array<cv::Point2d, 4> corners;
};

// A photo of a printed page lying on a surface, taken by a hand-held camera: the page is tilted
// and turned in perspective, shadowed, lit unevenly, slightly blurred and noisy.
SamplePhoto composePhoto(Random& random);
// The same at a given photo size (width x height in pixels).
SamplePhoto composePhoto(Random& random, cv::Size size);
// Where composePhoto(random, size) will put the page's corners, without drawing anything.
std::array<cv::Point2d, 4> composedPageCorners(Random random, cv::Size size);

}  // namespace sample_photos
