#include "tests/tflite/ModelBuilder.h"

#include <cstring>

namespace dobrelant::tflite::testing {

uint32_t ModelBuilder::addBuffer(const void* data, size_t size) {
  if (buffers_.empty()) buffers_.push_back(fb::CreateBuffer(fbb_));  // buffer 0 is the empty one by convention
  fbb_.ForceVectorAlignment(size, 1, 16);
  const auto bytes = fbb_.CreateVector(static_cast<const uint8_t*>(data), size);
  buffers_.push_back(fb::CreateBuffer(fbb_, bytes));
  return static_cast<uint32_t>(buffers_.size() - 1);
}

int ModelBuilder::tensor(std::vector<int> shape, fb::TensorType type) {
  tensors_.push_back({std::move(shape), type, 0});
  return static_cast<int>(tensors_.size() - 1);
}

int ModelBuilder::constant(std::vector<int> shape, const std::vector<float>& values) {
  tensors_.push_back({std::move(shape), fb::TensorType_FLOAT32, addBuffer(values.data(), values.size() * 4)});
  return static_cast<int>(tensors_.size() - 1);
}

int ModelBuilder::constantInts(std::vector<int> shape, const std::vector<int32_t>& values) {
  tensors_.push_back({std::move(shape), fb::TensorType_INT32, addBuffer(values.data(), values.size() * 4)});
  return static_cast<int>(tensors_.size() - 1);
}

int ModelBuilder::constantHalves(std::vector<int> shape, const std::vector<uint16_t>& values) {
  tensors_.push_back({std::move(shape), fb::TensorType_FLOAT16, addBuffer(values.data(), values.size() * 2)});
  return static_cast<int>(tensors_.size() - 1);
}

int ModelBuilder::rawTensor(std::vector<int> shape, fb::TensorType type, uint32_t buffer) {
  tensors_.push_back({std::move(shape), type, buffer});
  return static_cast<int>(tensors_.size() - 1);
}

uint32_t ModelBuilder::rawBuffer(const std::vector<uint8_t>& bytes) { return addBuffer(bytes.data(), bytes.size()); }

void ModelBuilder::quantize(int index) { tensors_[index].quantized = true; }

void ModelBuilder::op(int code, std::vector<int> inputs, std::vector<int> outputs, fb::BuiltinOptions optionsType,
                      flatbuffers::Offset<void> options, std::string customCode) {
  size_t codeIndex = 0;
  while (codeIndex < codes_.size() && (codes_[codeIndex].code != code || codes_[codeIndex].custom != customCode)) {
    ++codeIndex;
  }
  if (codeIndex == codes_.size()) codes_.push_back({code, std::move(customCode)});
  ops_.push_back({codeIndex, std::move(inputs), std::move(outputs), optionsType, options});
}

std::vector<std::byte> ModelBuilder::finish(std::vector<int> inputs, std::vector<int> outputs) {
  if (buffers_.empty()) buffers_.push_back(fb::CreateBuffer(fbb_));
  std::vector<flatbuffers::Offset<fb::Tensor>> tensors;
  for (size_t i = 0; i < tensors_.size(); ++i) {
    const TensorSpec& spec = tensors_[i];
    flatbuffers::Offset<fb::QuantizationParameters> quantization = 0;
    if (spec.quantized) {
      quantization = fb::CreateQuantizationParameters(fbb_, 0, 0, fbb_.CreateVector(std::vector<float>{0.5f}),
                                                      fbb_.CreateVector(std::vector<int64_t>{0}));
    }
    tensors.push_back(fb::CreateTensor(fbb_, fbb_.CreateVector(spec.shape), spec.type, spec.buffer,
                                       fbb_.CreateString("t" + std::to_string(i)), quantization));
  }
  std::vector<flatbuffers::Offset<fb::Operator>> ops;
  for (const OpSpec& spec : ops_) {
    ops.push_back(fb::CreateOperator(fbb_, static_cast<uint32_t>(spec.code), fbb_.CreateVector(spec.inputs),
                                     fbb_.CreateVector(spec.outputs), spec.optionsType, spec.options));
  }
  std::vector<flatbuffers::Offset<fb::OperatorCode>> codes;
  for (const CodeSpec& spec : codes_) {
    const int8_t legacy = static_cast<int8_t>(spec.code < 127 ? spec.code : 127);
    const auto custom = spec.custom.empty() ? 0 : fbb_.CreateString(spec.custom);
    codes.push_back(fb::CreateOperatorCode(fbb_, legacy, custom, 1,
                                           static_cast<fb::BuiltinOperator>(legacyCodes_ ? 0 : spec.code)));
  }
  const auto subgraph = fb::CreateSubGraph(fbb_, fbb_.CreateVector(tensors), fbb_.CreateVector(inputs),
                                           fbb_.CreateVector(outputs), fbb_.CreateVector(ops), fbb_.CreateString("main"));
  const auto model = fb::CreateModel(fbb_, 3, fbb_.CreateVector(codes), fbb_.CreateVector(&subgraph, 1),
                                     fbb_.CreateString("test model"), fbb_.CreateVector(buffers_));
  fb::FinishModelBuffer(fbb_, model);
  const auto* data = reinterpret_cast<const std::byte*>(fbb_.GetBufferPointer());
  return {data, data + fbb_.GetSize()};
}

}  // namespace dobrelant::tflite::testing
