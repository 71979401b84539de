#include "services/inference/tflite/Graph.h"

namespace dobrelant::tflite {

size_t elementCount(const std::vector<int>& shape) {
  size_t count = 1;
  for (int dim : shape) count *= static_cast<size_t>(dim);
  return count;
}

std::string shapeText(const std::vector<int>& shape) {
  std::string text = "[";
  for (size_t i = 0; i < shape.size(); ++i) {
    if (i > 0) text += ",";
    text += std::to_string(shape[i]);
  }
  return text + "]";
}

}  // namespace dobrelant::tflite
