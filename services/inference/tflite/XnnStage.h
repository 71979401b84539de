#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "services/inference/tflite/Graph.h"

struct xnn_runtime;

namespace dobrelant::tflite {

// One XNNPACK runtime for a run of consecutive operators. Tensors marked in `shared` live in buffers
// the interpreter owns (they cross into other stages, or the caller reads or writes them); the stage's
// other intermediates live in XNNPACK's own planned memory.
class XnnStage {
 public:
  static std::unique_ptr<XnnStage> build(const Graph& graph, std::span<const int> operations,
                                         const std::vector<char>& shared, std::string* error);
  ~XnnStage();
  XnnStage(const XnnStage&) = delete;
  XnnStage& operator=(const XnnStage&) = delete;

  // Points the runtime at the shared buffers (indexed by tensor); done again whenever they move.
  bool bind(std::span<float* const> data, std::string* error);
  bool invoke(std::string* error);

 private:
  XnnStage() = default;
  xnn_runtime* runtime_ = nullptr;
  std::vector<uint32_t> sharedTensors_;
  std::vector<std::vector<float>> zeroBiases_;  // static data must outlive the runtime
};

// True for the operators an XNNPACK stage can compute.
bool runsOnXnnpack(const Operation& op, const Graph& graph);

}  // namespace dobrelant::tflite
