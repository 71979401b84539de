#include "services/faces/ModelTensors.h"

#include <algorithm>

namespace dobrelant::faces {

std::size_t elementCount(const tflite::TensorInfo& info) {
  std::size_t count = 1;
  for (int dimension : info.shape) count *= static_cast<std::size_t>(std::max(dimension, 0));
  return count;
}

std::string shapeText(const std::vector<int>& shape) {
  std::string text = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) text += (i ? ", " : "") + std::to_string(shape[i]);
  return text + "]";
}

}  // namespace dobrelant::faces
