#include "services/inference/tflite/Shapes.h"

#include <algorithm>

namespace dobrelant::tflite {
namespace {

bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

const std::vector<int>& shapeOf(const Graph& graph, int index) { return graph.tensors[index].shape; }

std::optional<std::vector<int>> broadcast(const std::vector<int>& a, const std::vector<int>& b) {
  std::vector<int> out(std::max(a.size(), b.size()));
  for (size_t i = 0; i < out.size(); ++i) {
    const int da = i < a.size() ? a[a.size() - 1 - i] : 1;
    const int db = i < b.size() ? b[b.size() - 1 - i] : 1;
    if (da != db && da != 1 && db != 1) return std::nullopt;
    out[out.size() - 1 - i] = da == 1 ? db : da;
  }
  return out;
}

int windowOutput(Padding padding, int input, int stride, int window, int dilation) {
  const int extent = (window - 1) * dilation + 1;
  if (padding == Padding::Same) return (input + stride - 1) / stride;
  return input < extent ? 0 : (input - extent) / stride + 1;
}

std::string operandsText(const Operation& op, const Graph& graph) {
  std::string text;
  for (int index : op.inputs) {
    if (index < 0) continue;
    if (!text.empty()) text += " and ";
    text += shapeText(graph.tensors[index].shape);
  }
  return text;
}

bool misfit(const Operation& op, const Graph& graph, std::string* error, const std::string& why) {
  return fail(error, op.name + " cannot run on " + operandsText(op, graph) + ": " + why);
}

std::optional<std::vector<int>> windowedShape(const Operation& op, const Graph& graph, int channels, int windowH,
                                              int windowW, std::string* error) {
  const auto& in = shapeOf(graph, op.inputs[0]);
  const int height = windowOutput(op.padding, in[1], op.strideH, windowH, op.dilationH);
  const int width = windowOutput(op.padding, in[2], op.strideW, windowW, op.dilationW);
  if (height < 1 || width < 1) {
    misfit(op, graph, error, "the window is larger than the input");
    return std::nullopt;
  }
  return std::vector<int>{in[0], height, width, channels};
}

bool biasFits(const Operation& op, const Graph& graph, int channels) {
  return op.inputs.size() < 3 || op.inputs[2] < 0 || elementCount(shapeOf(graph, op.inputs[2])) == size_t(channels);
}

std::optional<std::vector<int>> reshaped(const Operation& op, const Graph& graph, std::string* error) {
  std::vector<int> shape = op.newShape;
  if (op.inputs.size() == 2) {
    const Tensor& spec = graph.tensors[op.inputs[1]];
    shape.assign(spec.ints.begin(), spec.ints.end());
  }
  const size_t count = elementCount(shapeOf(graph, op.inputs[0]));
  size_t known = 1;
  int unknownAt = -1;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == -1 && unknownAt < 0) {
      unknownAt = static_cast<int>(i);
    } else if (shape[i] < 0) {
      misfit(op, graph, error, "the new shape " + shapeText(shape) + " is invalid");
      return std::nullopt;
    } else {
      known *= static_cast<size_t>(shape[i]);
      if (known > count && count > 0) break;
    }
  }
  if (unknownAt >= 0 && known > 0 && count % known == 0) shape[unknownAt] = static_cast<int>(count / known);
  if (shape.size() > 6 || std::any_of(shape.begin(), shape.end(), [](int d) { return d < 0; }) ||
      elementCount(shape) != count) {
    misfit(op, graph, error, "the new shape " + shapeText(shape) + " does not hold the same number of values");
    return std::nullopt;
  }
  return shape;
}

std::optional<std::vector<int>> outputShape(const Operation& op, const Graph& graph, std::string* error) {
  const auto& in = shapeOf(graph, op.inputs[0]);
  switch (op.kind) {
    case OpKind::Add:
    case OpKind::Sub:
    case OpKind::Mul:
    case OpKind::Div: {
      auto shape = broadcast(in, shapeOf(graph, op.inputs[1]));
      if (!shape) misfit(op, graph, error, "the shapes do not broadcast");
      return shape;
    }
    case OpKind::Conv2D: {
      const auto& filter = shapeOf(graph, op.inputs[1]);
      if (in.size() != 4 || filter.size() != 4 || filter[3] != in[3] || !biasFits(op, graph, filter[0])) {
        misfit(op, graph, error, "the input must be NHWC and the filter [out, h, w, in] with a bias per output");
        return std::nullopt;
      }
      return windowedShape(op, graph, filter[0], filter[1], filter[2], error);
    }
    case OpKind::DepthwiseConv2D: {
      const auto& filter = shapeOf(graph, op.inputs[1]);
      if (in.size() != 4 || filter.size() != 4 || filter[0] != 1 || in[3] == 0 || filter[3] % in[3] != 0 ||
          !biasFits(op, graph, filter[3])) {
        misfit(op, graph, error, "the input must be NHWC and the filter [1, h, w, channels x multiplier]");
        return std::nullopt;
      }
      return windowedShape(op, graph, filter[3], filter[1], filter[2], error);
    }
    case OpKind::FullyConnected: {
      const auto& filter = shapeOf(graph, op.inputs[1]);
      const size_t count = elementCount(in);
      if (filter.size() != 2 || filter[1] == 0 || count % size_t(filter[1]) != 0 || !biasFits(op, graph, filter[0]) ||
          (op.keepDims && (in.empty() || in.back() != filter[1]))) {
        misfit(op, graph, error, "the weights must be [out, in] with in dividing the input size");
        return std::nullopt;
      }
      if (op.keepDims) {
        std::vector<int> shape = in;
        shape.back() = filter[0];
        return shape;
      }
      return std::vector<int>{static_cast<int>(count / size_t(filter[1])), filter[0]};
    }
    case OpKind::MaxPool2D:
    case OpKind::AveragePool2D:
      if (in.size() != 4) {
        misfit(op, graph, error, "the input must be NHWC");
        return std::nullopt;
      }
      return windowedShape(op, graph, in[3], op.filterH, op.filterW, error);
    case OpKind::Relu:
    case OpKind::LeakyRelu:
    case OpKind::Neg:
    case OpKind::Abs:
    case OpKind::Exp:
      return in;
    case OpKind::Softmax:
      if (in.empty()) {
        misfit(op, graph, error, "a scalar has no axis to normalise");
        return std::nullopt;
      }
      return in;
    case OpKind::Prelu: {
      const size_t slopes = elementCount(shapeOf(graph, op.inputs[1]));
      if (in.empty() || slopes != size_t(in.back())) {
        misfit(op, graph, error, "the slope needs one value per channel");
        return std::nullopt;
      }
      return in;
    }
    case OpKind::Sum:
    case OpKind::ReduceMax:
    case OpKind::Mean: {
      auto axes = reductionAxes(op, graph, error);
      if (!axes) return std::nullopt;
      std::vector<int> shape;
      for (size_t i = 0; i < in.size(); ++i) {
        const bool reduced = std::find(axes->begin(), axes->end(), static_cast<int>(i)) != axes->end();
        if (!reduced) shape.push_back(in[i]);
        else if (op.keepDims) shape.push_back(1);
      }
      return shape;
    }
    case OpKind::Reshape:
      return reshaped(op, graph, error);
    case OpKind::StridedSlice: {
      auto geometry = sliceGeometry(op, graph, error);
      if (!geometry) return std::nullopt;
      std::vector<int> shape;
      for (size_t i = 0; i < geometry->size.size(); ++i) {
        if (!(op.shrinkAxisMask & (1 << i))) shape.push_back(geometry->size[i]);
      }
      return shape;
    }
    case OpKind::Concatenation: {
      auto axis = concatenationAxis(op, graph, error);
      if (!axis) return std::nullopt;
      std::vector<int> shape = in;
      for (size_t k = 1; k < op.inputs.size(); ++k) {
        const auto& other = shapeOf(graph, op.inputs[k]);
        bool fits = other.size() == in.size();
        for (size_t i = 0; fits && i < in.size(); ++i) fits = int(i) == *axis || other[i] == in[i];
        if (!fits) {
          misfit(op, graph, error, "the inputs differ outside the joined axis");
          return std::nullopt;
        }
        shape[*axis] += other[*axis];
      }
      return shape;
    }
  }
  return std::nullopt;
}

std::optional<int> normalisedAxis(int axis, size_t rank) {
  const int r = static_cast<int>(rank);
  if (axis < -r || axis >= r) return std::nullopt;
  return axis < 0 ? axis + r : axis;
}

}  // namespace

int paddingBefore(Padding padding, int input, int output, int stride, int window, int dilation) {
  if (padding == Padding::Valid) return 0;
  const int needed = (output - 1) * stride + (window - 1) * dilation + 1 - input;
  return std::max(needed, 0) / 2;
}

int paddingAfter(Padding padding, int input, int output, int stride, int window, int dilation) {
  if (padding == Padding::Valid) return 0;
  const int needed = (output - 1) * stride + (window - 1) * dilation + 1 - input;
  return std::max(needed, 0) - std::max(needed, 0) / 2;
}

std::optional<std::vector<int>> reductionAxes(const Operation& op, const Graph& graph, std::string* error) {
  const size_t rank = shapeOf(graph, op.inputs[0]).size();
  std::vector<int> axes;
  for (int axis : graph.tensors[op.inputs[1]].ints) {
    const auto normal = normalisedAxis(axis, rank);
    if (!normal) {
      misfit(op, graph, error, "axis " + std::to_string(axis) + " is out of range");
      return std::nullopt;
    }
    axes.push_back(*normal);
  }
  std::sort(axes.begin(), axes.end());
  axes.erase(std::unique(axes.begin(), axes.end()), axes.end());
  return axes;
}

std::optional<int> concatenationAxis(const Operation& op, const Graph& graph, std::string* error) {
  const auto axis = normalisedAxis(op.axis, shapeOf(graph, op.inputs[0]).size());
  if (!axis) misfit(op, graph, error, "axis " + std::to_string(op.axis) + " is out of range");
  return axis;
}

std::optional<SliceGeometry> sliceGeometry(const Operation& op, const Graph& graph, std::string* error) {
  const auto& in = shapeOf(graph, op.inputs[0]);
  const auto& begins = graph.tensors[op.inputs[1]].ints;
  const auto& ends = graph.tensors[op.inputs[2]].ints;
  const auto& strides = graph.tensors[op.inputs[3]].ints;
  if (begins.size() != ends.size() || begins.size() != strides.size() || begins.size() > in.size()) {
    misfit(op, graph, error, "begin, end and strides must have one value per sliced axis");
    return std::nullopt;
  }
  SliceGeometry geometry;
  for (size_t i = 0; i < in.size(); ++i) {
    const long dim = in[i];
    if (i >= begins.size()) {
      geometry.begin.push_back(0);
      geometry.stride.push_back(1);
      geometry.size.push_back(static_cast<int>(dim));
      continue;
    }
    const int bit = 1 << i;
    if (op.shrinkAxisMask & bit) {
      const long index = begins[i] < 0 ? long(begins[i]) + dim : long(begins[i]);
      if (index < 0 || index >= dim) {
        misfit(op, graph, error, "a shrunk axis index is out of range");
        return std::nullopt;
      }
      geometry.begin.push_back(static_cast<int>(index));
      geometry.stride.push_back(1);
      geometry.size.push_back(1);
      continue;
    }
    const long stride = strides[i];
    if (stride == 0) {
      misfit(op, graph, error, "a stride is zero");
      return std::nullopt;
    }
    // A masked bound runs to the edge in the stride's direction; explicit values count from the back when
    // negative and are clamped to the axis.
    auto place = [&](long value, bool masked, bool isBegin) {
      if (masked) return isBegin ? (stride > 0 ? 0L : dim - 1) : (stride > 0 ? dim : -1L);
      if (value < 0) value += dim;
      return stride > 0 ? std::clamp(value, 0L, dim) : std::clamp(value, -1L, dim - 1);
    };
    const long begin = place(begins[i], op.beginMask & bit, true);
    const long end = place(ends[i], op.endMask & bit, false);
    const long size = stride > 0 ? (end > begin ? (end - begin + stride - 1) / stride : 0)
                                 : (begin > end ? (begin - end - stride - 1) / -stride : 0);
    geometry.begin.push_back(static_cast<int>(begin));
    geometry.stride.push_back(static_cast<int>(stride));
    geometry.size.push_back(static_cast<int>(size));
  }
  return geometry;
}

bool inferShapes(Graph& graph, std::string* error) {
  for (const Operation& op : graph.operations) {
    auto shape = outputShape(op, graph, error);
    if (!shape) return false;
    if (shape->size() > 6) return fail(error, op.name + " would produce more than 6 dimensions");
    size_t count = 1;
    for (int dim : *shape) {
      if (dim < 1) return fail(error, op.name + " would produce an empty tensor " + shapeText(*shape));
      count *= static_cast<size_t>(dim);
      if (count > (size_t{1} << 30)) return fail(error, op.name + " would produce a tensor that is too large");
    }
    graph.tensors[op.outputs[0]].shape = std::move(*shape);
  }
  return true;
}

}  // namespace dobrelant::tflite
