#include "services/inference/tflite/ModelLoader.h"

#include <cstring>
#include <set>

#include <flatbuffers/flatbuffers.h>

#include "services/inference/tflite/Float16.h"
#include "services/inference/tflite/model_generated.h"

namespace dobrelant::tflite {
namespace {

constexpr size_t kMaxRank = 6;
constexpr size_t kMaxElements = size_t{1} << 30;

bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

std::string quoted(const Tensor& tensor) { return "'" + tensor.name + "'"; }

std::string typeName(fb::TensorType type) {
  const char* name = fb::EnumNameTensorType(type);
  return *name ? name : "type " + std::to_string(static_cast<int>(type));
}

std::string operatorName(int code) {
  if (code >= fb::BuiltinOperator_MIN && code <= fb::BuiltinOperator_MAX) {
    const char* name = fb::EnumNameBuiltinOperator(static_cast<fb::BuiltinOperator>(code));
    if (*name) return name;
  }
  return "operator code " + std::to_string(code);
}

ElementType elementType(fb::TensorType type) {
  switch (type) {
    case fb::TensorType_FLOAT32: return ElementType::Float32;
    case fb::TensorType_FLOAT16: return ElementType::Float16;
    case fb::TensorType_INT32: return ElementType::Int32;
    case fb::TensorType_INT64: return ElementType::Int64;
    case fb::TensorType_UINT8: return ElementType::UInt8;
    case fb::TensorType_INT8: return ElementType::Int8;
    case fb::TensorType_BOOL: return ElementType::Bool;
    default: return ElementType::Other;
  }
}

bool isQuantizedType(fb::TensorType type) {
  return type == fb::TensorType_INT8 || type == fb::TensorType_UINT8 || type == fb::TensorType_INT16 ||
         type == fb::TensorType_INT4;
}

bool readConstant(const fb::Tensor& source, const flatbuffers::Vector<uint8_t>& data, Tensor& tensor,
                  std::string* error) {
  const size_t count = elementCount(tensor.shape);
  const size_t width = source.type() == fb::TensorType_FLOAT16 ? 2 : 4;
  if (source.type() != fb::TensorType_FLOAT32 && source.type() != fb::TensorType_FLOAT16 &&
      source.type() != fb::TensorType_INT32) {
    return fail(error, "constant tensor " + quoted(tensor) + " has type " + typeName(source.type()) +
                           ", which the runner does not use");
  }
  if (data.size() != count * width) {
    return fail(error, "constant tensor " + quoted(tensor) + " holds " + std::to_string(data.size()) +
                           " bytes, but its shape " + shapeText(tensor.shape) + " needs " +
                           std::to_string(count * width));
  }
  tensor.isConstant = true;
  if (source.type() == fb::TensorType_INT32) {
    tensor.ints.resize(count);
    std::memcpy(tensor.ints.data(), data.data(), data.size());
    return true;
  }
  tensor.floats.assign(count + kSpareFloats, 0.0f);
  if (source.type() == fb::TensorType_FLOAT32) {
    std::memcpy(tensor.floats.data(), data.data(), data.size());
  } else {
    for (size_t i = 0; i < count; ++i) {
      uint16_t half;
      std::memcpy(&half, data.data() + 2 * i, 2);
      tensor.floats[i] = widenFloat16(half);
    }
  }
  return true;
}

bool readTensor(const fb::Tensor& source, const fb::Model& model, Tensor& tensor, std::string* error) {
  tensor.name = source.name() ? source.name()->str() : std::string();
  tensor.type = elementType(source.type());
  if (isQuantizedType(source.type()) ||
      (source.quantization() && source.quantization()->scale() && source.quantization()->scale()->size() > 0)) {
    return fail(error, "tensor " + quoted(tensor) + " is quantized (" + typeName(source.type()) +
                           "); only float models are supported");
  }
  if (source.sparsity()) return fail(error, "tensor " + quoted(tensor) + " is sparse, which is not supported");
  if (source.is_variable()) return fail(error, "tensor " + quoted(tensor) + " is a variable, which is not supported");

  size_t count = 1;
  if (source.shape()) {
    if (source.shape()->size() > kMaxRank) {
      return fail(error, "tensor " + quoted(tensor) + " has more than " + std::to_string(kMaxRank) + " dimensions");
    }
    for (int dim : *source.shape()) {
      if (dim < 1) return fail(error, "tensor " + quoted(tensor) + " has an empty or negative dimension");
      count *= static_cast<size_t>(dim);
      if (count > kMaxElements) return fail(error, "tensor " + quoted(tensor) + " is too large");
      tensor.shape.push_back(dim);
    }
  }

  const auto* buffers = model.buffers();
  const size_t bufferCount = buffers ? buffers->size() : 0;
  if (source.buffer() >= bufferCount && !(source.buffer() == 0 && bufferCount == 0)) {
    return fail(error, "tensor " + quoted(tensor) + " refers to buffer " + std::to_string(source.buffer()) +
                           ", but the model has " + std::to_string(bufferCount));
  }
  if (bufferCount == 0) return true;
  const fb::Buffer* buffer = buffers->Get(source.buffer());
  if (!buffer) return true;
  if (buffer->offset() > 1 || buffer->size() > 0) {
    return fail(error, "tensor " + quoted(tensor) + " keeps its data outside the model's FlatBuffer, which is not supported");
  }
  if (buffer->data() && buffer->data()->size() > 0) return readConstant(source, *buffer->data(), tensor, error);
  return true;
}

bool readActivation(fb::ActivationFunctionType type, Operation& op, std::string* error) {
  switch (type) {
    case fb::ActivationFunctionType_NONE: return true;
    case fb::ActivationFunctionType_RELU: op.activation.min = 0.0f; return true;
    case fb::ActivationFunctionType_RELU6: op.activation = {0.0f, 6.0f}; return true;
    case fb::ActivationFunctionType_RELU_N1_TO_1: op.activation = {-1.0f, 1.0f}; return true;
    default:
      return fail(error, op.name + " has the fused activation " + std::to_string(static_cast<int>(type)) +
                             ", which is not supported");
  }
}

bool readPadding(fb::Padding padding, Operation& op, std::string* error) {
  if (padding == fb::Padding_SAME) op.padding = Padding::Same;
  else if (padding == fb::Padding_VALID) op.padding = Padding::Valid;
  else return fail(error, op.name + " has an unknown padding " + std::to_string(static_cast<int>(padding)));
  return true;
}

bool checkWindow(const Operation& op, std::string* error) {
  if (op.strideH < 1 || op.strideW < 1 || op.dilationH < 1 || op.dilationW < 1 || op.filterH < 1 || op.filterW < 1) {
    return fail(error, op.name + " has a stride, dilation or window size below 1");
  }
  return true;
}

// The arithmetic operators' options hold only an activation; absent options mean none.
template <typename Options>
bool readElementwise(const Options* options, Operation& op, std::string* error) {
  return !options || readActivation(options->fused_activation_function(), op, error);
}

// CONV_2D and DEPTHWISE_CONV_2D options share these fields.
template <typename Options>
bool readConvolution(const Options* options, Operation& op, std::string* error) {
  if (!options) return fail(error, op.name + " has no options");
  op.strideH = options->stride_h();
  op.strideW = options->stride_w();
  op.dilationH = options->dilation_h_factor();
  op.dilationW = options->dilation_w_factor();
  return readPadding(options->padding(), op, error) &&
         readActivation(options->fused_activation_function(), op, error) && checkWindow(op, error);
}

// Operator kinds by file code, with how many inputs each takes (the last `optional` may be absent).
struct KindSpec {
  OpKind kind;
  size_t minInputs, maxInputs;
};

std::optional<KindSpec> kindOf(int code) {
  switch (code) {
    case fb::BuiltinOperator_ADD: return KindSpec{OpKind::Add, 2, 2};
    case fb::BuiltinOperator_SUB: return KindSpec{OpKind::Sub, 2, 2};
    case fb::BuiltinOperator_MUL: return KindSpec{OpKind::Mul, 2, 2};
    case fb::BuiltinOperator_DIV: return KindSpec{OpKind::Div, 2, 2};
    case fb::BuiltinOperator_CONV_2D: return KindSpec{OpKind::Conv2D, 2, 3};
    case fb::BuiltinOperator_DEPTHWISE_CONV_2D: return KindSpec{OpKind::DepthwiseConv2D, 2, 3};
    case fb::BuiltinOperator_FULLY_CONNECTED: return KindSpec{OpKind::FullyConnected, 2, 3};
    case fb::BuiltinOperator_MAX_POOL_2D: return KindSpec{OpKind::MaxPool2D, 1, 1};
    case fb::BuiltinOperator_AVERAGE_POOL_2D: return KindSpec{OpKind::AveragePool2D, 1, 1};
    case fb::BuiltinOperator_RELU: return KindSpec{OpKind::Relu, 1, 1};
    case fb::BuiltinOperator_LEAKY_RELU: return KindSpec{OpKind::LeakyRelu, 1, 1};
    case fb::BuiltinOperator_NEG: return KindSpec{OpKind::Neg, 1, 1};
    case fb::BuiltinOperator_ABS: return KindSpec{OpKind::Abs, 1, 1};
    case fb::BuiltinOperator_EXP: return KindSpec{OpKind::Exp, 1, 1};
    case fb::BuiltinOperator_SUM: return KindSpec{OpKind::Sum, 2, 2};
    case fb::BuiltinOperator_REDUCE_MAX: return KindSpec{OpKind::ReduceMax, 2, 2};
    case fb::BuiltinOperator_MEAN: return KindSpec{OpKind::Mean, 2, 2};
    case fb::BuiltinOperator_RESHAPE: return KindSpec{OpKind::Reshape, 1, 2};
    case fb::BuiltinOperator_STRIDED_SLICE: return KindSpec{OpKind::StridedSlice, 4, 4};
    case fb::BuiltinOperator_CONCATENATION: return KindSpec{OpKind::Concatenation, 1, 64};
    case fb::BuiltinOperator_SOFTMAX: return KindSpec{OpKind::Softmax, 1, 1};
    default: return std::nullopt;
  }
}

bool readOptions(const fb::Operator& source, Operation& op, std::string* error) {
  switch (op.kind) {
    case OpKind::Add: return readElementwise(source.builtin_options_as_AddOptions(), op, error);
    case OpKind::Sub: return readElementwise(source.builtin_options_as_SubOptions(), op, error);
    case OpKind::Mul: return readElementwise(source.builtin_options_as_MulOptions(), op, error);
    case OpKind::Div: return readElementwise(source.builtin_options_as_DivOptions(), op, error);
    case OpKind::Conv2D:
      return readConvolution(source.builtin_options_as_Conv2DOptions(), op, error);
    case OpKind::DepthwiseConv2D:
      return readConvolution(source.builtin_options_as_DepthwiseConv2DOptions(), op, error);
    case OpKind::FullyConnected: {
      const auto* o = source.builtin_options_as_FullyConnectedOptions();
      if (!o) return true;
      if (o->weights_format() != 0) return fail(error, op.name + " uses shuffled weights, which are not supported");
      op.keepDims = o->keep_num_dims();
      return readActivation(o->fused_activation_function(), op, error);
    }
    case OpKind::MaxPool2D:
    case OpKind::AveragePool2D: {
      const auto* o = source.builtin_options_as_Pool2DOptions();
      if (!o) return fail(error, op.name + " has no options");
      op.strideH = o->stride_h();
      op.strideW = o->stride_w();
      op.filterH = o->filter_height();
      op.filterW = o->filter_width();
      return readPadding(o->padding(), op, error) && readActivation(o->fused_activation_function(), op, error) &&
             checkWindow(op, error);
    }
    case OpKind::LeakyRelu:
      if (auto* o = source.builtin_options_as_LeakyReluOptions()) op.alpha = o->alpha();
      return true;
    case OpKind::Sum:
    case OpKind::ReduceMax:
    case OpKind::Mean:
      if (auto* o = source.builtin_options_as_ReducerOptions()) op.keepDims = o->keep_dims();
      return true;
    case OpKind::Reshape:
      if (auto* o = source.builtin_options_as_ReshapeOptions(); o && o->new_shape()) {
        op.newShape.assign(o->new_shape()->begin(), o->new_shape()->end());
      }
      return true;
    case OpKind::StridedSlice: {
      const auto* o = source.builtin_options_as_StridedSliceOptions();
      if (!o) return true;
      if (o->ellipsis_mask() != 0 || o->new_axis_mask() != 0 || o->offset()) {
        return fail(error, op.name + " uses an ellipsis, new-axis or offset mask, which is not supported");
      }
      op.beginMask = o->begin_mask();
      op.endMask = o->end_mask();
      op.shrinkAxisMask = o->shrink_axis_mask();
      return true;
    }
    case OpKind::Concatenation: {
      const auto* o = source.builtin_options_as_ConcatenationOptions();
      if (!o) return true;
      op.axis = o->axis();
      // Runtimes disagree on whether this activation applies, so no answer could be trusted.
      if (o->fused_activation_function() != fb::ActivationFunctionType_NONE) {
        return fail(error, op.name + " with a fused activation is not supported");
      }
      return true;
    }
    case OpKind::Softmax:
      if (auto* o = source.builtin_options_as_SoftmaxOptions()) op.beta = o->beta();
      return true;
    default:
      return true;
  }
}

// The integer operands that fix axes, shapes and slice bounds.
bool operandIsIndex(OpKind kind, size_t position) {
  switch (kind) {
    case OpKind::Sum:
    case OpKind::ReduceMax:
    case OpKind::Mean:
    case OpKind::Reshape:
    case OpKind::StridedSlice:
      return position >= 1;
    default:
      return false;
  }
}

// Index operands, weights and biases: shapes are planned and weights packed before the first run.
bool operandMustBeConstant(OpKind kind, size_t position) {
  const bool weights = kind == OpKind::Conv2D || kind == OpKind::DepthwiseConv2D || kind == OpKind::FullyConnected;
  return operandIsIndex(kind, position) || (weights && position >= 1);
}

class Loader {
 public:
  Loader(const fb::Model& model, const fb::SubGraph& subgraph, std::string* error)
      : model_(model), subgraph_(subgraph), error_(error) {}

  std::optional<Graph> load() {
    if (!readTensors() || !readEnds() || !readOperators() || !checkOperands() || !order()) return std::nullopt;
    return std::move(graph_);
  }

 private:
  bool readTensors() {
    if (!subgraph_.tensors()) return fail(error_, "the model has no tensors");
    graph_.tensors.resize(subgraph_.tensors()->size());
    for (size_t i = 0; i < graph_.tensors.size(); ++i) {
      if (!readTensor(*subgraph_.tensors()->Get(i), model_, graph_.tensors[i], error_)) return false;
    }
    return true;
  }

  bool validIndex(int index) const { return index >= 0 && static_cast<size_t>(index) < graph_.tensors.size(); }

  bool readEnds() {
    if (!subgraph_.inputs() || !subgraph_.outputs() || subgraph_.outputs()->size() == 0) {
      return fail(error_, "the model declares no inputs or outputs");
    }
    for (int index : *subgraph_.inputs()) {
      if (!validIndex(index)) return fail(error_, "a model input refers to tensor " + std::to_string(index) + ", which does not exist");
      const Tensor& tensor = graph_.tensors[index];
      if (tensor.isConstant || tensor.type != ElementType::Float32) {
        return fail(error_, "model input " + quoted(tensor) + " is not a float32 tensor the caller can fill");
      }
      graph_.inputs.push_back(index);
    }
    for (int index : *subgraph_.outputs()) {
      if (!validIndex(index)) return fail(error_, "a model output refers to tensor " + std::to_string(index) + ", which does not exist");
      if (graph_.tensors[index].type != ElementType::Float32) {
        return fail(error_, "model output " + quoted(graph_.tensors[index]) + " is not a float32 tensor");
      }
      graph_.outputs.push_back(index);
    }
    return true;
  }

  bool readOperators() {
    const auto* codes = model_.operator_codes();
    const size_t codeCount = codes ? codes->size() : 0;
    if (!subgraph_.operators()) return true;
    for (const fb::Operator* source : *subgraph_.operators()) {
      if (source->opcode_index() >= codeCount) {
        return fail(error_, "an operator refers to operator code " + std::to_string(source->opcode_index()) +
                                ", but the model has " + std::to_string(codeCount));
      }
      const fb::OperatorCode* code = codes->Get(source->opcode_index());
      // Files from before the 32-bit code field leave it at 0 and keep the code in the legacy byte.
      const int number = std::max<int>(code->deprecated_builtin_code(), code->builtin_code());
      if (number == fb::BuiltinOperator_CUSTOM) {
        return fail(error_, "custom operator '" + (code->custom_code() ? code->custom_code()->str() : std::string()) +
                                "' is not supported");
      }
      std::vector<int> inputs, outputs;
      if (source->inputs()) inputs.assign(source->inputs()->begin(), source->inputs()->end());
      if (source->outputs()) outputs.assign(source->outputs()->begin(), source->outputs()->end());
      if (number == fb::BuiltinOperator_DEQUANTIZE) {
        if (!widenDequantize(inputs, outputs)) return false;
        continue;
      }
      const auto spec = kindOf(number);
      if (!spec) return fail(error_, "operator " + operatorName(number) + " is not supported");
      Operation op;
      op.kind = spec->kind;
      op.name = operatorName(number);
      if (inputs.size() < spec->minInputs || inputs.size() > spec->maxInputs || outputs.size() != 1) {
        return fail(error_, op.name + " has " + std::to_string(inputs.size()) + " inputs and " +
                                std::to_string(outputs.size()) + " outputs, which does not fit the operator");
      }
      for (size_t i = 0; i < inputs.size(); ++i) {
        const bool optional = i == 2 && spec->maxInputs == 3;
        if (!(validIndex(inputs[i]) || (optional && inputs[i] == -1))) {
          return fail(error_, op.name + " refers to tensor " + std::to_string(inputs[i]) + ", which does not exist");
        }
      }
      if (!validIndex(outputs[0])) {
        return fail(error_, op.name + " writes tensor " + std::to_string(outputs[0]) + ", which does not exist");
      }
      op.inputs = std::move(inputs);
      op.outputs = std::move(outputs);
      if (!readOptions(*source, op, error_)) return false;
      graph_.operations.push_back(std::move(op));
    }
    return true;
  }

  // Float16 weights are widened once here so the graph only ever sees float32 constants.
  bool widenDequantize(const std::vector<int>& inputs, const std::vector<int>& outputs) {
    if (inputs.size() != 1 || outputs.size() != 1 || !validIndex(inputs[0]) || !validIndex(outputs[0])) {
      return fail(error_, "DEQUANTIZE needs one existing input and one existing output");
    }
    const Tensor& source = graph_.tensors[inputs[0]];
    Tensor& target = graph_.tensors[outputs[0]];
    if (!source.isConstant || source.type != ElementType::Float16) {
      return fail(error_, "DEQUANTIZE of " + quoted(source) + " is supported only for constant float16 data");
    }
    if (target.isConstant || target.type != ElementType::Float32 || elementCount(target.shape) != elementCount(source.shape)) {
      return fail(error_, "DEQUANTIZE writes " + quoted(target) + ", which is not a float32 tensor of the same size");
    }
    target.floats = source.floats;
    target.isConstant = true;
    return true;
  }

  bool checkOperands() {
    for (const Operation& op : graph_.operations) {
      for (size_t i = 0; i < op.inputs.size(); ++i) {
        if (op.inputs[i] < 0) continue;
        const Tensor& tensor = graph_.tensors[op.inputs[i]];
        const ElementType wanted = operandIsIndex(op.kind, i) ? ElementType::Int32 : ElementType::Float32;
        if (tensor.type != wanted) {
          return fail(error_, op.name + " reads " + quoted(tensor) + " of an unsupported element type");
        }
        if (operandMustBeConstant(op.kind, i) && !tensor.isConstant) {
          return fail(error_, op.name + " needs " + quoted(tensor) + " to be constant");
        }
      }
      const Tensor& output = graph_.tensors[op.outputs[0]];
      if (output.type != ElementType::Float32) {
        return fail(error_, op.name + " writes " + quoted(output) + ", which is not a float32 tensor");
      }
      if (output.isConstant) {
        return fail(error_, op.name + " writes " + quoted(output) + ", which is a constant");
      }
    }
    return true;
  }

  // Puts the operators in dependency order (stable for files that are already in order) and refuses
  // tensors written twice, operands nothing computes, and cycles.
  bool order() {
    const size_t count = graph_.operations.size();
    std::vector<int> producer(graph_.tensors.size(), -1);
    std::vector<char> isInput(graph_.tensors.size(), 0);
    for (int index : graph_.inputs) isInput[index] = 1;
    for (size_t i = 0; i < count; ++i) {
      const int out = graph_.operations[i].outputs[0];
      if (isInput[out]) return fail(error_, graph_.operations[i].name + " writes the model input " + quoted(graph_.tensors[out]));
      if (producer[out] >= 0) return fail(error_, "tensor " + quoted(graph_.tensors[out]) + " is written by two operators");
      producer[out] = static_cast<int>(i);
    }
    auto available = [&](int index) {
      return index < 0 || graph_.tensors[index].isConstant || isInput[index];
    };
    std::vector<int> waiting(count, 0);
    std::vector<std::vector<int>> consumers(count);
    for (size_t i = 0; i < count; ++i) {
      for (int index : graph_.operations[i].inputs) {
        if (available(index)) continue;
        if (producer[index] < 0) {
          return fail(error_, graph_.operations[i].name + " reads " + quoted(graph_.tensors[index]) +
                                  ", which is neither an input, a constant nor computed by any operator");
        }
        ++waiting[i];
        consumers[producer[index]].push_back(static_cast<int>(i));
      }
    }
    for (int index : graph_.outputs) {
      if (!available(index) && producer[index] < 0) {
        return fail(error_, "model output " + quoted(graph_.tensors[index]) + " is never computed");
      }
    }
    std::set<int> ready;
    for (size_t i = 0; i < count; ++i) if (waiting[i] == 0) ready.insert(static_cast<int>(i));
    std::vector<Operation> ordered;
    ordered.reserve(count);
    while (!ready.empty()) {
      const int next = *ready.begin();
      ready.erase(ready.begin());
      for (int consumer : consumers[next]) if (--waiting[consumer] == 0) ready.insert(consumer);
      ordered.push_back(std::move(graph_.operations[next]));
    }
    if (ordered.size() != count) {
      for (size_t i = 0; i < count; ++i) {
        if (waiting[i] > 0) return fail(error_, "the operators form a cycle through " + graph_.operations[i].name);
      }
    }
    graph_.operations = std::move(ordered);
    return true;
  }

  const fb::Model& model_;
  const fb::SubGraph& subgraph_;
  std::string* error_;
  Graph graph_;
};

}  // namespace

std::optional<Graph> loadGraph(std::span<const std::byte> file, std::string* error) {
  const auto* data = reinterpret_cast<const uint8_t*>(file.data());
  if (file.size() < 8 || !fb::ModelBufferHasIdentifier(data)) {
    fail(error, "not a TensorFlow Lite model (no TFL3 identifier)");
    return std::nullopt;
  }
  if (file.size() >= FLATBUFFERS_MAX_BUFFER_SIZE) {
    fail(error, "the model file is too large");
    return std::nullopt;
  }
  flatbuffers::Verifier verifier(data, file.size());
  if (!fb::VerifyModelBuffer(verifier)) {
    fail(error, "the model file is damaged or truncated (FlatBuffers verification failed)");
    return std::nullopt;
  }
  const fb::Model* model = fb::GetModel(data);
  if (!model->subgraphs() || model->subgraphs()->size() == 0) {
    fail(error, "the model has no subgraph");
    return std::nullopt;
  }
  return Loader(*model, *model->subgraphs()->Get(0), error).load();
}

}  // namespace dobrelant::tflite
