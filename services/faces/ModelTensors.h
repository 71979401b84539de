#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "services/inference/tflite/Interpreter.h"

namespace dobrelant::faces {

// How many values a tensor holds; a dimension not yet known (negative) counts as empty.
std::size_t elementCount(const tflite::TensorInfo& info);

// A shape as the face service's messages show it: "[1, 112, 112, 3]".
std::string shapeText(const std::vector<int>& shape);

}  // namespace dobrelant::faces
