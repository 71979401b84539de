#pragma once
#include <opencv2/core.hpp>

#include "tools/sample_photos/Random.h"

namespace sample_photos {

// A surface darker than paper for the page to lie on: a desk, wood grain or cloth, with blotches
// of colour, as 32-bit float BGR (0..255) of the given size.
cv::Mat renderBackground(cv::Size size, Random& random);

}  // namespace sample_photos
