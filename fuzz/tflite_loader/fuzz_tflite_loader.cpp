// Arbitrary bytes as a .tflite file: verification, graph reading, fusion and shape planning; graphs
// small enough to run are then created and invoked on zeros.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "services/inference/tflite/Fusion.h"
#include "services/inference/tflite/Interpreter.h"
#include "services/inference/tflite/ModelLoader.h"
#include "services/inference/tflite/Shapes.h"

namespace {

using namespace dobrelant::tflite;

constexpr size_t kRunnableElements = 1 << 16;
constexpr long kRunnableWindow = 1 << 12;

// Memory grows with tensor sizes and, for pooling, with the window area (XNNPACK keeps a pointer per
// window cell and output pixel); both are kept small so a run fits the fuzzer's memory limit.
bool smallEnoughToRun(const Graph& graph) {
  for (const Tensor& tensor : graph.tensors) {
    if (elementCount(tensor.shape) > kRunnableElements) return false;
  }
  for (const Operation& op : graph.operations) {
    if (long(op.filterH) * op.filterW > kRunnableWindow) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  std::vector<std::byte> model(bytes, bytes + size);
  std::string error;
  auto graph = loadGraph(model, &error);
  if (!graph) return 0;
  fusePatterns(*graph);
  if (!inferShapes(*graph, &error) || !smallEnoughToRun(*graph)) return 0;

  auto interpreter = Interpreter::fromBuffer(std::move(model), &error);
  if (!interpreter) return 0;
  for (int i = 0; i < interpreter->inputCount(); ++i) {
    std::vector<std::byte> zeros(interpreter->input(i).byteSize);
    interpreter->copyToInput(i, zeros, &error);
  }
  interpreter->invoke(&error);
  for (int i = 0; i < interpreter->outputCount(); ++i) {
    std::vector<std::byte> out(interpreter->output(i).byteSize);
    interpreter->copyFromOutput(i, out, &error);
  }
  return 0;
}
