#include "tests/tflite/Reference.h"

#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace dobrelant::tflite::testing {
namespace {

const std::filesystem::path kSource = DOBRELANT_SOURCE_DIR;

std::filesystem::path runtimeFolder() { return kSource / "third_party" / "litert"; }

void writeFloats(const std::filesystem::path& path, const std::vector<float>& values) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
}

std::vector<float> readFloats(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::vector<float> values(static_cast<size_t>(file.tellg()) / sizeof(float));
  file.seekg(0);
  file.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
  return values;
}

}  // namespace

std::string referenceUnavailableReason() {
  if (!dobrelant::testing::haveProgram("node")) return "node is not installed";
  if (!std::filesystem::exists(runtimeFolder() / "litert_wasm_compat_internal.wasm")) {
    return "the reference runtime is not fetched (scripts/fetch/litert_reference.sh)";
  }
  return {};
}

std::optional<ReferenceRun> runReference(const std::filesystem::path& model, const std::vector<std::vector<float>>& inputs,
                                         int repeat, std::string* error) {
  dobrelant::testing::TempDir work;
  std::string command = "node '" + (kSource / "tools" / "tflite_reference" / "run.cjs").string() + "' '" +
                        runtimeFolder().string() + "' '" + model.string() + "' '" + work.path().string() + "' " +
                        std::to_string(repeat);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto file = work.path() / ("input" + std::to_string(i) + ".bin");
    writeFloats(file, inputs[i]);
    command += " '" + file.string() + "'";
  }
  std::string printed;
  if (dobrelant::testing::runCommand(command, &printed) != 0) {
    if (error) *error = printed;
    return std::nullopt;
  }
  const auto report = nlohmann::json::parse(printed.substr(printed.rfind('{')), nullptr, false);
  if (report.is_discarded()) {
    if (error) *error = "unreadable report: " + printed;
    return std::nullopt;
  }
  ReferenceRun run;
  run.loadMs = report.value("loadMs", 0.0);
  run.invokeMs = report.value("invokeMs", 0.0);
  for (const auto& shape : report["shapes"]) run.shapes.push_back(shape.get<std::vector<int>>());
  for (size_t i = 0; i < run.shapes.size(); ++i) {
    run.outputs.push_back(readFloats(work.path() / ("output" + std::to_string(i) + ".bin")));
  }
  return run;
}

std::filesystem::path faceModel(const std::string& name) { return kSource / "third_party" / "face_models" / name; }

std::vector<float> sampleValues(size_t count, unsigned seed, float low, float high) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> distribution(low, high);
  std::vector<float> values(count);
  for (float& value : values) value = distribution(generator);
  return values;
}

}  // namespace dobrelant::tflite::testing
