#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dobrelant::tflite::testing {

// Outputs of the WebAssembly LiteRT runtime (tools/tflite_reference) for the same model and inputs.
struct ReferenceRun {
  std::vector<std::vector<float>> outputs;
  std::vector<std::vector<int>> shapes;
  double loadMs = 0;
  double invokeMs = 0;
};

// Empty text when the reference can run here; otherwise why not (Node or the fetched runtime missing).
std::string referenceUnavailableReason();

std::optional<ReferenceRun> runReference(const std::filesystem::path& model, const std::vector<std::vector<float>>& inputs,
                                         int repeat, std::string* error);

// Where scripts/fetch put the face models.
std::filesystem::path faceModel(const std::string& name);

// Deterministic pseudo-random values in [low, high).
std::vector<float> sampleValues(size_t count, unsigned seed, float low = -1.0f, float high = 1.0f);

}  // namespace dobrelant::tflite::testing
