#pragma once
#include <opencv2/core.hpp>

#include "tools/sample_photos/PhotoComposer.h"
#include "tools/sample_photos/Random.h"

namespace sample_photos {

// A photo of one of the hard scenes a corner model must cope with (its name in `scene`), with
// some of the other scenes' disturbances mixed in. `sensor` is the camera's frame size; a wide
// frame may be cut from it.
SamplePhoto composeVariedPhoto(cv::Size sensor, Random& random);

}  // namespace sample_photos
