#pragma once
#include <optional>
#include <string>
#include <vector>

#include "services/inference/tflite/Graph.h"

namespace dobrelant::tflite {

// Works out every computed tensor's shape from the current input shapes, checking each operator's
// operands on the way. Fails with a message naming the operator whose operands do not fit.
bool inferShapes(Graph& graph, std::string* error);

// The padding an operator adds before its input along one spatial axis (SAME pads the extra cell after).
int paddingBefore(Padding padding, int input, int output, int stride, int window, int dilation);
int paddingAfter(Padding padding, int input, int output, int stride, int window, int dilation);

// Per-axis start and step of a STRIDED_SLICE over its input, with the output shape before the shrunk
// axes are dropped.
struct SliceGeometry {
  std::vector<int> begin, stride, size;
};
std::optional<SliceGeometry> sliceGeometry(const Operation& op, const Graph& graph, std::string* error);

// The axes a reduction runs over, normalised to 0..rank-1 and sorted, without repeats.
std::optional<std::vector<int>> reductionAxes(const Operation& op, const Graph& graph, std::string* error);

// CONCATENATION's axis in 0..rank-1.
std::optional<int> concatenationAxis(const Operation& op, const Graph& graph, std::string* error);

}  // namespace dobrelant::tflite
