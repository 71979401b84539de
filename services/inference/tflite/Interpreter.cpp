#include "services/inference/tflite/Interpreter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "platform/foundation/RegularFileReader.h"
#include "services/inference/tflite/BlockMemory.h"
#include "services/inference/tflite/Fusion.h"
#include "services/inference/tflite/Kernels.h"
#include "services/inference/tflite/ModelLoader.h"
#include "services/inference/tflite/Shapes.h"
#include "services/inference/tflite/XnnStage.h"

namespace dobrelant::tflite {
namespace {

bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// A zero-filled buffer of floats in block memory: a large one comes as fresh huge pages that the
// system zeroes only when they are first touched, or as memory a released plan left behind.
class ZeroedFloats {
 public:
  explicit ZeroedFloats(size_t count)
      : data_(static_cast<float*>(allocateBlock(count * sizeof(float), kDefaultBlockAlignment))) {
    if (!data_) throw std::bad_alloc();
  }
  float* data() const { return data_.get(); }

 private:
  struct Free {
    void operator()(float* p) const { freeBlock(p); }
  };
  std::unique_ptr<float[], Free> data_;
};

}  // namespace

// The planned graph: each step is either an XNNPACK stage or one operator run by a plain kernel.
struct Interpreter::State {
  Graph graph;
  std::vector<std::optional<ZeroedFloats>> buffers;  // per tensor; only for tensors shared between steps
  std::vector<float*> data;                 // per tensor: its buffer or its constant values
  struct Step {
    std::unique_ptr<XnnStage> stage;
    int operation = -1;
  };
  std::vector<Step> steps;
  bool planned = false;
  bool bound = false;

  bool plan(std::string* error);
  bool bindStages(std::string* error);
  bool validInput(int i) const { return i >= 0 && static_cast<size_t>(i) < graph.inputs.size(); }
  bool validOutput(int i) const { return i >= 0 && static_cast<size_t>(i) < graph.outputs.size(); }
  TensorInfo info(int tensor) const {
    const Tensor& t = graph.tensors[tensor];
    return {ElementType::Float32, t.shape, elementCount(t.shape) * sizeof(float), t.name};
  }
};

bool Interpreter::State::plan(std::string* error) {
  planned = false;
  bound = false;
  steps.clear();
  if (!inferShapes(graph, error)) return false;

  // Group consecutive XNNPACK operators into one stage; every other operator is a step of its own.
  const size_t tensorCount = graph.tensors.size();
  std::vector<std::vector<int>> groups;
  std::vector<int> stepOf(graph.operations.size());
  for (size_t i = 0; i < graph.operations.size(); ++i) {
    const bool xnn = runsOnXnnpack(graph.operations[i], graph);
    const bool extend = xnn && !groups.empty() && runsOnXnnpack(graph.operations[groups.back().back()], graph);
    if (!extend) groups.emplace_back();
    groups.back().push_back(static_cast<int>(i));
    stepOf[i] = static_cast<int>(groups.size() - 1);
  }

  // A tensor needs a buffer of ours when the caller touches it or when it crosses from one step to another.
  std::vector<int> producerStep(tensorCount, -1);
  for (size_t i = 0; i < graph.operations.size(); ++i) producerStep[graph.operations[i].outputs[0]] = stepOf[i];
  std::vector<char> shared(tensorCount, 0);
  for (int index : graph.inputs) shared[index] = 1;
  for (int index : graph.outputs) shared[index] = 1;
  for (size_t i = 0; i < graph.operations.size(); ++i) {
    const Operation& op = graph.operations[i];
    const bool kernel = !runsOnXnnpack(op, graph);
    for (int index : op.inputs) {
      if (index >= 0 && (kernel || producerStep[index] != stepOf[i])) shared[index] = 1;
    }
    if (kernel) shared[op.outputs[0]] = 1;
  }

  buffers.clear();
  buffers.resize(tensorCount);
  data.assign(tensorCount, nullptr);
  for (size_t t = 0; t < tensorCount; ++t) {
    Tensor& tensor = graph.tensors[t];
    if (tensor.isConstant) {
      data[t] = tensor.floats.data();
    } else if (shared[t]) {
      data[t] = buffers[t].emplace(elementCount(tensor.shape) + kSpareFloats).data();
    }
  }

  for (const auto& group : groups) {
    Step step;
    if (runsOnXnnpack(graph.operations[group.front()], graph)) {
      step.stage = XnnStage::build(graph, group, shared, error);
      if (!step.stage) return false;
    } else {
      step.operation = group.front();
    }
    steps.push_back(std::move(step));
  }
  planned = true;
  return true;
}

// Binding is where XNNPACK lays out each convolution's indirection buffer, a pointer per output
// pixel and filter tap. For a large input (P-Net's stored 1280 x 960) that is nearly all of the
// planning time, so it waits for the first run, which needs it anyway; a model that is planned and
// then resized before it runs, as the face detector's P-Net is, never pays for it.
bool Interpreter::State::bindStages(std::string* error) {
  if (bound) return true;
  for (const auto& step : steps) {
    if (step.stage && !step.stage->bind(data, error)) return false;
  }
  bound = true;
  return true;
}

Interpreter::Interpreter(std::unique_ptr<State> state) : state_(std::move(state)) {}
Interpreter::~Interpreter() = default;

std::unique_ptr<Interpreter> Interpreter::fromFile(const std::filesystem::path& path, std::string* error,
                                                   std::size_t maxBytes) {
  const auto file = foundation::readRegularFile(path, std::min(maxBytes, kLargestModelFile));
  if (const auto* failure = std::get_if<foundation::PlatformError>(&file)) {
    fail(error, "cannot read model file '" + path.string() + "': " + failure->description);
    return nullptr;
  }
  return fromBuffer(std::as_bytes(std::span(std::get<std::vector<std::uint8_t>>(file))), error);
}

std::unique_ptr<Interpreter> Interpreter::fromBuffer(std::span<const std::byte> model, std::string* error) {
  auto graph = loadGraph(model, error);
  if (!graph) return nullptr;
  fusePatterns(*graph);
  removeDeadOperations(*graph);
  auto state = std::make_unique<State>();
  state->graph = std::move(*graph);
  // Planning here means a model XNNPACK cannot take is refused now, not at the first run.
  if (!state->plan(error)) return nullptr;
  return std::unique_ptr<Interpreter>(new Interpreter(std::move(state)));
}

bool Interpreter::allocateTensors(std::string* error) {
  return state_->planned || state_->plan(error);
}

int Interpreter::inputCount() const { return static_cast<int>(state_->graph.inputs.size()); }
int Interpreter::outputCount() const { return static_cast<int>(state_->graph.outputs.size()); }

TensorInfo Interpreter::input(int i) const {
  if (!state_->validInput(i)) return {ElementType::Other, {}, 0, {}};
  return state_->info(state_->graph.inputs[i]);
}

TensorInfo Interpreter::output(int i) const {
  if (!state_->validOutput(i)) return {ElementType::Other, {}, 0, {}};
  return state_->info(state_->graph.outputs[i]);
}

bool Interpreter::copyToInput(int i, std::span<const std::byte> bytes, std::string* error) {
  if (!state_->validInput(i)) return fail(error, "the model has no input " + std::to_string(i));
  if (!state_->planned) return fail(error, "tensors are not allocated; call allocateTensors first");
  const TensorInfo info = input(i);
  if (bytes.size() != info.byteSize) {
    return fail(error, "input " + std::to_string(i) + " takes " + std::to_string(info.byteSize) + " bytes, not " +
                           std::to_string(bytes.size()));
  }
  std::memcpy(state_->data[state_->graph.inputs[i]], bytes.data(), bytes.size());
  return true;
}

bool Interpreter::invoke(std::string* error) {
  if (!state_->planned) return fail(error, "tensors are not allocated; call allocateTensors first");
  if (!state_->bindStages(error)) return false;
  for (const auto& step : state_->steps) {
    const bool ok = step.stage ? step.stage->invoke(error)
                               : runKernel(state_->graph.operations[step.operation], state_->graph, state_->data, error);
    if (!ok) return false;
  }
  return true;
}

bool Interpreter::copyFromOutput(int i, std::span<std::byte> out, std::string* error) const {
  if (!state_->validOutput(i)) return fail(error, "the model has no output " + std::to_string(i));
  if (!state_->planned) return fail(error, "tensors are not allocated; call allocateTensors first");
  const TensorInfo info = output(i);
  if (out.size() != info.byteSize) {
    return fail(error, "output " + std::to_string(i) + " holds " + std::to_string(info.byteSize) + " bytes, not " +
                           std::to_string(out.size()));
  }
  std::memcpy(out.data(), state_->data[state_->graph.outputs[i]], out.size());
  return true;
}

bool Interpreter::resizeInput(int i, std::vector<int> shape, std::string* error) {
  if (!state_->validInput(i)) return fail(error, "the model has no input " + std::to_string(i));
  if (shape.size() > 6) return fail(error, "an input can have at most 6 dimensions");
  size_t count = 1;
  for (int dim : shape) {
    if (dim < 1) return fail(error, "every dimension of an input must be at least 1");
    count *= static_cast<size_t>(dim);
    if (count > (size_t{1} << 30)) return fail(error, "the input shape " + shapeText(shape) + " is too large");
  }
  Tensor& tensor = state_->graph.tensors[state_->graph.inputs[i]];
  if (tensor.shape == shape) return true;
  tensor.shape = std::move(shape);
  state_->planned = false;
  state_->bound = false;
  state_->steps.clear();
  return true;
}

}  // namespace dobrelant::tflite
