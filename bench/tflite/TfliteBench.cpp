// Load and invoke times of the face models on the runner, one thread. compare.sh runs this beside the
// WebAssembly reference runtime on the same inputs.
#include <cstdlib>
#include <fstream>

#include <benchmark/benchmark.h>

#include "services/inference/tflite/Interpreter.h"

namespace {

using dobrelant::tflite::Interpreter;

std::filesystem::path modelPath(const std::string& name) {
  return std::filesystem::path(DOBRELANT_SOURCE_DIR) / "third_party" / "face_models" / (name + ".tflite");
}

// The input compare.sh wrote for this model, or a fixed ramp when run on its own.
std::vector<std::byte> inputFor(const std::string& name, size_t byteSize) {
  std::vector<std::byte> bytes(byteSize);
  if (const char* folder = std::getenv("DOBRELANT_TFLITE_INPUTS")) {
    std::ifstream file(std::filesystem::path(folder) / (name + ".bin"), std::ios::binary);
    if (file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(byteSize))) return bytes;
  }
  auto* values = reinterpret_cast<float*>(bytes.data());
  for (size_t i = 0; i < byteSize / sizeof(float); ++i) values[i] = static_cast<float>(i % 255) / 127.5f - 1.0f;
  return bytes;
}

// The model ready to run at its stored input size (read, checked, planned), or null with the
// benchmark marked failed.
std::unique_ptr<Interpreter> openPlanned(benchmark::State& state, const std::string& name) {
  std::string error;
  auto interpreter = Interpreter::fromFile(modelPath(name), &error);
  if (!interpreter || !interpreter->allocateTensors(&error)) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  return interpreter;
}

void loadModel(benchmark::State& state, const std::string& name) {
  for (auto _ : state) {
    auto interpreter = openPlanned(state, name);
    if (!interpreter) return;
    benchmark::DoNotOptimize(interpreter.get());
  }
}

// From the file to the first answer: loading plus a first run, which also pays for whatever the
// runtime sets up only when it first runs, and for touching fresh memory.
void firstRun(benchmark::State& state, const std::string& name) {
  std::string error;
  for (auto _ : state) {
    auto interpreter = openPlanned(state, name);
    if (!interpreter) return;
    state.PauseTiming();
    const auto input = inputFor(name, interpreter->input(0).byteSize);
    state.ResumeTiming();
    if (!interpreter->copyToInput(0, input, &error) || !interpreter->invoke(&error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}

// Writes output i of the last run to <DOBRELANT_TFLITE_OUTPUTS>/<name>-output<i>.bin when that folder is
// given, so that compare.sh can check our answers against the reference's before it prints a ratio.
bool saveOutputs(const Interpreter& interpreter, const std::string& name, std::string* error) {
  const char* folder = std::getenv("DOBRELANT_TFLITE_OUTPUTS");
  if (!folder) return true;
  for (int i = 0; i < interpreter.outputCount(); ++i) {
    std::vector<std::byte> bytes(interpreter.output(i).byteSize);
    if (!interpreter.copyFromOutput(i, bytes, error)) return false;
    const auto path = std::filesystem::path(folder) / (name + "-output" + std::to_string(i) + ".bin");
    std::ofstream file(path, std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
      *error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

void invokeModel(benchmark::State& state, const std::string& name) {
  std::string error;
  auto interpreter = Interpreter::fromFile(modelPath(name), &error);
  if (!interpreter || !interpreter->allocateTensors(&error) ||
      !interpreter->copyToInput(0, inputFor(name, interpreter->input(0).byteSize), &error) ||
      !interpreter->invoke(&error)) {  // the first run also pays for touching fresh memory
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    if (!interpreter->invoke(&error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  if (!saveOutputs(*interpreter, name, &error)) state.SkipWithError(error.c_str());
}

}  // namespace

BENCHMARK_CAPTURE(loadModel, MobileFaceNet, std::string("MobileFaceNet"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadModel, onet, std::string("onet"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadModel, rnet, std::string("rnet"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadModel, pnet, std::string("pnet"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstRun, MobileFaceNet, std::string("MobileFaceNet"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstRun, onet, std::string("onet"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstRun, rnet, std::string("rnet"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstRun, pnet, std::string("pnet"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(invokeModel, MobileFaceNet, std::string("MobileFaceNet"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(invokeModel, onet, std::string("onet"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(invokeModel, rnet, std::string("rnet"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(invokeModel, pnet, std::string("pnet"))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
