#pragma once
#include <optional>
#include <vector>

#include "platform/graphics/Image.h"

namespace dobrelant::services {

inline constexpr int cornerInputSide = 256;

// The model input for an image: the image stretched upright to 256 x 256, as three planes of
// red, green and blue (row-major, row 0 at the top) with values 0..1. nullopt when the image has
// no pixels or cannot be redrawn.
std::optional<std::vector<float>> cornerInputTensor(const graphics::Image& image);

}  // namespace dobrelant::services
