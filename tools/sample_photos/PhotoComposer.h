#pragma once
#include <array>
#include <string>

#include <opencv2/core.hpp>

#include "tools/sample_photos/Random.h"

namespace sample_photos {

struct SamplePhoto {
  cv::Mat bgr;
  // The page's corners in the photo: top-left, top-right, bottom-right, bottom-left, in pixel
  // units with (0, 0) at the outer corner of the top-left pixel. A corner outside the photo is
  // clamped to its border.
  std::array<cv::Point2d, 4> corners;
  // What makes the photo hard ("standard" for the default look); a varied set reports by it.
  std::string scene = "standard";
  // The JPEG quality (0..1) the photo is stored at; heavy compression is one of the varied looks.
  double jpegQuality = 0.92;
};

struct PhotoOptions {
  // The wide variety that a corner model has to cope with: light surfaces, coloured light, hard
  // shadows, clutter, steep tilts, pages partly out of frame, two pages, heavy blur and noise.
  bool varied = false;
  // When set, the photo is scaled down to this many pixels on its long side: a model sees a
  // small copy anyway, and a small photo renders many times faster.
  int longSide = 0;
};

// A photo of a printed page lying on a surface, taken by a hand-held camera: the page is tilted
// and turned in perspective, shadowed, lit unevenly, slightly blurred and noisy.
SamplePhoto composePhoto(Random& random, const PhotoOptions& options = {});
// The default look at a given photo size (width x height in pixels).
SamplePhoto composePhoto(Random& random, cv::Size size);
// Where composePhoto(random, size) will put the page's corners, without drawing anything.
std::array<cv::Point2d, 4> composedPageCorners(Random random, cv::Size size);

}  // namespace sample_photos
