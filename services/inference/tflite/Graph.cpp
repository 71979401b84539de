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

void removeDeadOperations(Graph& graph) {
  std::vector<char> needed(graph.tensors.size(), 0);
  for (int index : graph.outputs) needed[index] = 1;
  std::vector<char> live(graph.operations.size(), 0);
  for (size_t i = graph.operations.size(); i-- > 0;) {
    const Operation& op = graph.operations[i];
    if (!needed[op.outputs[0]]) continue;
    live[i] = 1;
    for (int index : op.inputs) if (index >= 0) needed[index] = 1;
  }
  std::vector<Operation> kept;
  for (size_t i = 0; i < graph.operations.size(); ++i) {
    if (live[i]) kept.push_back(std::move(graph.operations[i]));
  }
  graph.operations = std::move(kept);
}

}  // namespace dobrelant::tflite
