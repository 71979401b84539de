#pragma once
#include <opencv2/core.hpp>

#include "tools/sample_photos/Random.h"

namespace sample_photos {

// The surface's mean brightness range (0..255), the default darker than paper, and how much of
// its colour is kept (1: all, 0: grey).
struct SurfaceLook {
  double minLevel = 35;
  double maxLevel = 130;
  double saturation = 1;
};

// A surface for the page to lie on: a desk, wood grain or cloth, with blotches of colour, as
// 32-bit float BGR (0..255) of the given size.
cv::Mat renderBackground(cv::Size size, Random& random, const SurfaceLook& look = {});

}  // namespace sample_photos
