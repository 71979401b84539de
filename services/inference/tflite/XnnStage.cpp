#include "services/inference/tflite/XnnStage.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <xnnpack.h>

#include "services/inference/tflite/BlockMemory.h"
#include "services/inference/tflite/Kernels.h"
#include "services/inference/tflite/Shapes.h"

namespace dobrelant::tflite {
namespace {

const char* statusText(xnn_status status) {
  switch (status) {
    case xnn_status_success: return "success";
    case xnn_status_uninitialized: return "XNNPACK is not initialised";
    case xnn_status_invalid_parameter: return "invalid parameter";
    case xnn_status_invalid_state: return "invalid state";
    case xnn_status_unsupported_parameter: return "unsupported parameter";
    case xnn_status_unsupported_hardware: return "unsupported hardware";
    case xnn_status_out_of_memory: return "out of memory";
  }
  return "unknown status";
}

bool check(xnn_status status, const std::string& what, std::string* error) {
  if (status == xnn_status_success) return true;
  if (error) *error = "XNNPACK could not " + what + ": " + statusText(status);
  return false;
}

// XNNPACK's packed weights, workspaces and indirection buffers come from the runner's block memory,
// so that the large ones are faulted in huge pages and a new plan takes over a released plan's memory.
const xnn_allocator kBlockAllocator = {
    .context = nullptr,
    .allocate = [](void*, size_t size) { return allocateBlock(size, kDefaultBlockAlignment); },
    .reallocate = [](void*, void* block, size_t size) { return reallocateBlock(block, size); },
    .deallocate = [](void*, void* block) { freeBlock(block); },
    .aligned_allocate = [](void*, size_t alignment, size_t size) { return allocateBlock(size, alignment); },
    .aligned_deallocate = [](void*, void* block) { freeBlock(block); },
};

xnn_status initialiseOnce() {
  static std::once_flag once;
  static xnn_status status = xnn_status_uninitialized;
  std::call_once(once, [] { status = xnn_initialize(&kBlockAllocator); });
  return status;
}

// Owns a subgraph while the runtime is being built.
struct SubgraphDeleter {
  void operator()(xnn_subgraph* subgraph) const { xnn_delete_subgraph(subgraph); }
};

class Builder {
 public:
  Builder(const Graph& graph, const std::vector<char>& shared, xnn_subgraph_t subgraph,
          std::vector<std::vector<float>>& zeroBiases)
      : graph_(graph), shared_(shared), subgraph_(subgraph), zeroBiases_(zeroBiases),
        ids_(graph.tensors.size(), XNN_INVALID_VALUE_ID) {}

  void markProduced(int tensor) { produced_.push_back(tensor); }

  bool define(const Operation& op, std::string* error) {
    const Activation& a = op.activation;
    const uint32_t out = value(op.outputs[0], error);
    if (out == XNN_INVALID_VALUE_ID) return false;
    std::vector<uint32_t> in;
    for (int index : op.inputs) {
      if (index < 0) continue;
      in.push_back(value(index, error));
      if (in.back() == XNN_INVALID_VALUE_ID) return false;
    }
    const std::string what = "add " + op.name;
    const auto& inShape = graph_.tensors[op.inputs[0]].shape;
    const auto& outShape = graph_.tensors[op.outputs[0]].shape;
    switch (op.kind) {
      case OpKind::Add: return check(xnn_define_add2(subgraph_, a.min, a.max, in[0], in[1], out, 0), what, error);
      case OpKind::Sub: return check(xnn_define_subtract(subgraph_, a.min, a.max, in[0], in[1], out, 0), what, error);
      case OpKind::Mul: return check(xnn_define_multiply2(subgraph_, a.min, a.max, in[0], in[1], out, 0), what, error);
      case OpKind::Div: return check(xnn_define_divide(subgraph_, a.min, a.max, in[0], in[1], out, 0), what, error);
      case OpKind::Conv2D:
      case OpKind::DepthwiseConv2D: {
        const auto& filter = graph_.tensors[op.inputs[1]].shape;
        const uint32_t bias = in.size() > 2 ? in[2] : zeroBias(outShape[3], error);
        if (bias == XNN_INVALID_VALUE_ID) return false;
        const uint32_t top = paddingBefore(op.padding, inShape[1], outShape[1], op.strideH, filter[1], op.dilationH);
        const uint32_t bottom = paddingAfter(op.padding, inShape[1], outShape[1], op.strideH, filter[1], op.dilationH);
        const uint32_t left = paddingBefore(op.padding, inShape[2], outShape[2], op.strideW, filter[2], op.dilationW);
        const uint32_t right = paddingAfter(op.padding, inShape[2], outShape[2], op.strideW, filter[2], op.dilationW);
        if (op.kind == OpKind::Conv2D) {
          return check(xnn_define_convolution_2d(subgraph_, top, right, bottom, left, filter[1], filter[2], op.strideH,
                                                 op.strideW, op.dilationH, op.dilationW, 1, inShape[3], filter[0],
                                                 a.min, a.max, in[0], in[1], bias, out, 0),
                       what, error);
        }
        return check(xnn_define_depthwise_convolution_2d(subgraph_, top, right, bottom, left, filter[1], filter[2],
                                                         op.strideH, op.strideW, op.dilationH, op.dilationW,
                                                         filter[3] / inShape[3], inShape[3], a.min, a.max, in[0],
                                                         in[1], bias, out, 0),
                     what, error);
      }
      case OpKind::FullyConnected: {
        const uint32_t bias = in.size() > 2 ? in[2] : zeroBias(outShape.back(), error);
        if (bias == XNN_INVALID_VALUE_ID) return false;
        const uint32_t flags = op.keepDims ? 0 : XNN_FLAG_TENSORFLOW_RESHAPE_2D;
        return check(xnn_define_fully_connected(subgraph_, a.min, a.max, in[0], in[1], bias, out, flags), what, error);
      }
      case OpKind::MaxPool2D:
      case OpKind::AveragePool2D: {
        const uint32_t top = paddingBefore(op.padding, inShape[1], outShape[1], op.strideH, op.filterH, 1);
        const uint32_t bottom = paddingAfter(op.padding, inShape[1], outShape[1], op.strideH, op.filterH, 1);
        const uint32_t left = paddingBefore(op.padding, inShape[2], outShape[2], op.strideW, op.filterW, 1);
        const uint32_t right = paddingAfter(op.padding, inShape[2], outShape[2], op.strideW, op.filterW, 1);
        if (op.kind == OpKind::MaxPool2D) {
          return check(xnn_define_max_pooling_2d(subgraph_, top, right, bottom, left, op.filterH, op.filterW,
                                                 op.strideH, op.strideW, 1, 1, a.min, a.max, in[0], out, 0),
                       what, error);
        }
        // TensorFlow's SAME padding leaves padded cells out of the average; XNNPACK's pooling does too.
        return check(xnn_define_average_pooling_2d(subgraph_, top, right, bottom, left, op.filterH, op.filterW,
                                                   op.strideH, op.strideW, a.min, a.max, in[0], out, 0),
                     what, error);
      }
      case OpKind::Relu: return check(xnn_define_clamp(subgraph_, 0.0f, INFINITY, in[0], out, 0), what, error);
      case OpKind::LeakyRelu: return check(xnn_define_leaky_relu(subgraph_, op.alpha, in[0], out, 0), what, error);
      case OpKind::Neg: return check(xnn_define_negate(subgraph_, in[0], out, 0), what, error);
      case OpKind::Abs: return check(xnn_define_abs(subgraph_, in[0], out, 0), what, error);
      case OpKind::Softmax: return check(xnn_define_softmax(subgraph_, in[0], out, 0), what, error);
      case OpKind::Prelu: return check(xnn_define_prelu(subgraph_, in[0], in[1], out, 0), what, error);
      case OpKind::Reshape: {
        const std::vector<size_t> dims(outShape.begin(), outShape.end());
        return check(xnn_define_static_reshape(subgraph_, dims.size(), dims.data(), in[0], out, 0), what, error);
      }
      default:
        if (error) *error = op.name + " cannot run on XNNPACK";
        return false;
    }
  }

 private:
  uint32_t value(int index, std::string* error) {
    if (ids_[index] != XNN_INVALID_VALUE_ID) return ids_[index];
    const Tensor& tensor = graph_.tensors[index];
    const std::vector<size_t> dims(tensor.shape.begin(), tensor.shape.end());
    uint32_t flags = 0;
    uint32_t external = XNN_INVALID_VALUE_ID;
    if (!tensor.isConstant && shared_[index]) {
      external = static_cast<uint32_t>(index);
      const bool producedHere = std::find(produced_.begin(), produced_.end(), index) != produced_.end();
      flags = producedHere ? XNN_VALUE_FLAG_EXTERNAL_OUTPUT : XNN_VALUE_FLAG_EXTERNAL_INPUT;
    }
    const void* data = tensor.isConstant ? tensor.floats.data() : nullptr;
    uint32_t id = XNN_INVALID_VALUE_ID;
    if (!check(xnn_define_tensor_value(subgraph_, xnn_datatype_fp32, dims.size(), dims.data(), data, external, flags, &id),
               "define tensor '" + tensor.name + "'", error)) {
      return XNN_INVALID_VALUE_ID;
    }
    ids_[index] = id;
    return id;
  }

  uint32_t zeroBias(int channels, std::string* error) {
    zeroBiases_.emplace_back(static_cast<size_t>(channels) + kSpareFloats, 0.0f);
    const size_t dims[1] = {static_cast<size_t>(channels)};
    uint32_t id = XNN_INVALID_VALUE_ID;
    if (!check(xnn_define_tensor_value(subgraph_, xnn_datatype_fp32, 1, dims, zeroBiases_.back().data(),
                                       XNN_INVALID_VALUE_ID, 0, &id),
               "define a bias", error)) {
      return XNN_INVALID_VALUE_ID;
    }
    return id;
  }

  const Graph& graph_;
  const std::vector<char>& shared_;
  xnn_subgraph_t subgraph_;
  std::vector<std::vector<float>>& zeroBiases_;
  std::vector<uint32_t> ids_;
  std::vector<int> produced_;
};

}  // namespace

bool runsOnXnnpack(const Operation& op, const Graph& graph) { return !runsAsKernel(op, graph); }

std::unique_ptr<XnnStage> XnnStage::build(const Graph& graph, std::span<const int> operations,
                                          const std::vector<char>& shared, std::string* error) {
  if (!check(initialiseOnce(), "start", error)) return nullptr;
  xnn_subgraph_t raw = nullptr;
  if (!check(xnn_create_subgraph(static_cast<uint32_t>(graph.tensors.size()), 0, &raw), "create a subgraph", error)) {
    return nullptr;
  }
  std::unique_ptr<xnn_subgraph, SubgraphDeleter> subgraph(raw);
  std::unique_ptr<XnnStage> stage(new XnnStage());
  Builder builder(graph, shared, raw, stage->zeroBiases_);
  for (int index : operations) builder.markProduced(graph.operations[index].outputs[0]);
  for (int index : operations) {
    if (!builder.define(graph.operations[index], error)) return nullptr;
    for (int tensor : graph.operations[index].inputs) {
      if (tensor >= 0 && shared[tensor] && !graph.tensors[tensor].isConstant) stage->sharedTensors_.push_back(tensor);
    }
    if (shared[graph.operations[index].outputs[0]]) stage->sharedTensors_.push_back(graph.operations[index].outputs[0]);
  }
  std::sort(stage->sharedTensors_.begin(), stage->sharedTensors_.end());
  stage->sharedTensors_.erase(std::unique(stage->sharedTensors_.begin(), stage->sharedTensors_.end()),
                              stage->sharedTensors_.end());
  if (!check(xnn_create_runtime_v2(raw, nullptr, 0, &stage->runtime_), "plan the graph", error)) return nullptr;
  return stage;
}

XnnStage::~XnnStage() {
  if (runtime_) xnn_delete_runtime(runtime_);
}

bool XnnStage::bind(std::span<float* const> data, std::string* error) {
  std::vector<xnn_external_value> values;
  values.reserve(sharedTensors_.size());
  for (uint32_t index : sharedTensors_) values.push_back({index, data[index]});
  return check(xnn_setup_runtime(runtime_, values.size(), values.data()), "bind the tensors", error);
}

bool XnnStage::invoke(std::string* error) { return check(xnn_invoke_runtime(runtime_), "run the graph", error); }

}  // namespace dobrelant::tflite
