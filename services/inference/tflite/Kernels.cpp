#include "services/inference/tflite/Kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "services/inference/tflite/Shapes.h"

namespace dobrelant::tflite {
namespace {

std::vector<size_t> stridesOf(const std::vector<int>& shape) {
  std::vector<size_t> strides(shape.size(), 1);
  for (size_t i = shape.size(); i-- > 1;) strides[i - 1] = strides[i] * static_cast<size_t>(shape[i]);
  return strides;
}

// Calls visit(flat index, multi-index) for every element of `shape` in row-major order.
template <typename Visit>
void forEachIndex(const std::vector<int>& shape, Visit visit) {
  const size_t count = elementCount(shape);
  std::vector<int> index(shape.size(), 0);
  for (size_t flat = 0; flat < count; ++flat) {
    visit(flat, index);
    for (size_t axis = shape.size(); axis-- > 0;) {
      if (++index[axis] < shape[axis]) break;
      index[axis] = 0;
    }
  }
}

void exponential(const float* in, float* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = std::exp(in[i]);
}

bool reduce(const Operation& op, const Graph& graph, const float* in, float* out, std::string* error) {
  const auto axes = reductionAxes(op, graph, error);
  if (!axes) return false;
  const auto& shape = graph.tensors[op.inputs[0]].shape;
  // Index into the output as if reduced axes were kept with size 1.
  std::vector<int> kept = shape;
  size_t reducedCount = 1;
  for (int axis : *axes) {
    reducedCount *= static_cast<size_t>(shape[axis]);
    kept[axis] = 1;
  }
  const auto keptStrides = stridesOf(kept);
  const size_t outCount = elementCount(kept);
  const float start = op.kind == OpKind::ReduceMax ? -INFINITY : 0.0f;
  std::fill(out, out + outCount, start);
  forEachIndex(shape, [&](size_t flat, const std::vector<int>& index) {
    size_t target = 0;
    for (size_t i = 0; i < index.size(); ++i) if (kept[i] != 1) target += index[i] * keptStrides[i];
    out[target] = op.kind == OpKind::ReduceMax ? std::max(out[target], in[flat]) : out[target] + in[flat];
  });
  if (op.kind == OpKind::Mean) {
    for (size_t i = 0; i < outCount; ++i) out[i] /= static_cast<float>(reducedCount);
  }
  return true;
}

bool stridedSlice(const Operation& op, const Graph& graph, const float* in, float* out, std::string* error) {
  const auto geometry = sliceGeometry(op, graph, error);
  if (!geometry) return false;
  const auto inStrides = stridesOf(graph.tensors[op.inputs[0]].shape);
  forEachIndex(geometry->size, [&](size_t flat, const std::vector<int>& index) {
    size_t source = 0;
    for (size_t i = 0; i < index.size(); ++i) {
      source += static_cast<size_t>(geometry->begin[i] + index[i] * geometry->stride[i]) * inStrides[i];
    }
    out[flat] = in[source];
  });
  return true;
}

bool concatenate(const Operation& op, const Graph& graph, std::span<float* const> data, std::string* error) {
  const auto axis = concatenationAxis(op, graph, error);
  if (!axis) return false;
  const auto& outShape = graph.tensors[op.outputs[0]].shape;
  size_t outer = 1, inner = 1;
  for (int i = 0; i < *axis; ++i) outer *= static_cast<size_t>(outShape[i]);
  for (size_t i = *axis + 1; i < outShape.size(); ++i) inner *= static_cast<size_t>(outShape[i]);
  float* out = data[op.outputs[0]];
  for (size_t o = 0; o < outer; ++o) {
    for (int index : op.inputs) {
      const size_t block = static_cast<size_t>(graph.tensors[index].shape[*axis]) * inner;
      std::memcpy(out, data[index] + o * block, block * sizeof(float));
      out += block;
    }
  }
  return true;
}

void softmax(const Operation& op, const Graph& graph, const float* in, float* out) {
  const auto& shape = graph.tensors[op.inputs[0]].shape;
  const size_t depth = static_cast<size_t>(shape.back());
  const size_t rows = depth == 0 ? 0 : elementCount(shape) / depth;
  for (size_t r = 0; r < rows; ++r) {
    const float* row = in + r * depth;
    float* target = out + r * depth;
    const float max = *std::max_element(row, row + depth);
    float sum = 0.0f;
    for (size_t i = 0; i < depth; ++i) sum += target[i] = std::exp(op.beta * (row[i] - max));
    for (size_t i = 0; i < depth; ++i) target[i] /= sum;
  }
}

// A depthwise convolution whose window is the whole input, one channel per channel (MobileFaceNet's
// last spatial step): a weighted sum per channel. XNNPACK's depthwise kernels stop at 25 taps and run
// a wider window as a grouped convolution, one group per channel: 80 us for MobileFaceNet's 7 x 7 x 512
// where this loop takes 7.
bool coversWholeInput(const Operation& op, const Graph& graph) {
  const auto& in = graph.tensors[op.inputs[0]].shape;
  const auto& filter = graph.tensors[op.inputs[1]].shape;
  const auto& out = graph.tensors[op.outputs[0]].shape;
  return in.size() == 4 && filter.size() == 4 && out.size() == 4 && filter[1] == in[1] && filter[2] == in[2] &&
         filter[3] == in[3] && out[1] == 1 && out[2] == 1 && op.dilationH == 1 && op.dilationW == 1;
}

void wholeInputDepthwise(const Operation& op, const Graph& graph, std::span<float* const> data) {
  const auto& in = graph.tensors[op.inputs[0]].shape;
  const size_t channels = static_cast<size_t>(in[3]);
  const size_t taps = static_cast<size_t>(in[1]) * static_cast<size_t>(in[2]);
  const bool hasBias = op.inputs.size() > 2 && op.inputs[2] >= 0;
  const float* weights = data[op.inputs[1]];
  for (int b = 0; b < in[0]; ++b) {
    const float* pixels = data[op.inputs[0]] + static_cast<size_t>(b) * taps * channels;
    float* sums = data[op.outputs[0]] + static_cast<size_t>(b) * channels;
    for (size_t c = 0; c < channels; ++c) sums[c] = hasBias ? data[op.inputs[2]][c] : 0.0f;
    for (size_t t = 0; t < taps; ++t) {
      for (size_t c = 0; c < channels; ++c) sums[c] += pixels[t * channels + c] * weights[t * channels + c];
    }
    for (size_t c = 0; c < channels; ++c) sums[c] = std::clamp(sums[c], op.activation.min, op.activation.max);
  }
}

}  // namespace

bool runsAsKernel(const Operation& op, const Graph& graph) {
  switch (op.kind) {
    case OpKind::DepthwiseConv2D:
      return coversWholeInput(op, graph);
    case OpKind::Exp:
    case OpKind::Sum:
    case OpKind::ReduceMax:
    case OpKind::Mean:
    case OpKind::StridedSlice:
    case OpKind::Concatenation:
      return true;
    case OpKind::Softmax:
      return op.beta != 1.0f;
    default:
      return false;
  }
}

bool runKernel(const Operation& op, const Graph& graph, std::span<float* const> data, std::string* error) {
  const float* in = data[op.inputs[0]];
  float* out = data[op.outputs[0]];
  switch (op.kind) {
    case OpKind::Exp:
      exponential(in, out, elementCount(graph.tensors[op.inputs[0]].shape));
      return true;
    case OpKind::Sum:
    case OpKind::ReduceMax:
    case OpKind::Mean:
      return reduce(op, graph, in, out, error);
    case OpKind::StridedSlice:
      return stridedSlice(op, graph, in, out, error);
    case OpKind::Concatenation:
      return concatenate(op, graph, data, error);
    case OpKind::Softmax:
      softmax(op, graph, in, out);
      return true;
    case OpKind::DepthwiseConv2D:
      wholeInputDepthwise(op, graph, data);
      return true;
    default:
      if (error) *error = op.name + " has no plain kernel";
      return false;
  }
}

}  // namespace dobrelant::tflite
