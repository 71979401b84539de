#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "services/inference/tflite/model_generated.h"

namespace dobrelant::tflite::testing {

namespace fb = dobrelant::tflite::fb;

// Writes small .tflite models in memory, one tensor and operator at a time, including deliberately
// broken ones (wrong buffer indices, byte counts, orderings) for the loader's refusals.
class ModelBuilder {
 public:
  // A tensor computed by the graph (or fed by the caller).
  int tensor(std::vector<int> shape, fb::TensorType type = fb::TensorType_FLOAT32);
  int constant(std::vector<int> shape, const std::vector<float>& values);
  int constantInts(std::vector<int> shape, const std::vector<int32_t>& values);
  int constantHalves(std::vector<int> shape, const std::vector<uint16_t>& values);
  // A tensor with any buffer index and raw bytes, for files the loader must refuse.
  int rawTensor(std::vector<int> shape, fb::TensorType type, uint32_t buffer);
  uint32_t rawBuffer(const std::vector<uint8_t>& bytes);
  // Marks tensor `index` as quantized with one scale.
  void quantize(int index);

  // Options are built in fbb() before the call, e.g. fb::CreateConv2DOptions(builder.fbb(), ...).Union().
  void op(int code, std::vector<int> inputs, std::vector<int> outputs,
          fb::BuiltinOptions optionsType = fb::BuiltinOptions_NONE,
          flatbuffers::Offset<void> options = 0, std::string customCode = {});

  // Write the operator code only in the legacy byte, as files from before the 32-bit field do.
  void useLegacyCodes() { legacyCodes_ = true; }

  flatbuffers::FlatBufferBuilder& fbb() { return fbb_; }
  std::vector<std::byte> finish(std::vector<int> inputs, std::vector<int> outputs);

 private:
  struct TensorSpec {
    std::vector<int> shape;
    fb::TensorType type;
    uint32_t buffer;
    bool quantized = false;
  };
  struct OpSpec {
    size_t code;
    std::vector<int> inputs, outputs;
    fb::BuiltinOptions optionsType;
    flatbuffers::Offset<void> options;
  };
  struct CodeSpec {
    int code;
    std::string custom;
  };
  uint32_t addBuffer(const void* data, size_t size);

  flatbuffers::FlatBufferBuilder fbb_;
  std::vector<TensorSpec> tensors_;
  std::vector<OpSpec> ops_;
  std::vector<CodeSpec> codes_;
  std::vector<flatbuffers::Offset<fb::Buffer>> buffers_;
  bool legacyCodes_ = false;
};

}  // namespace dobrelant::tflite::testing
