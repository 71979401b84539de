// Load and invoke times of the face models on the runner, one thread, repeated in one process: quick
// figures while working on the runner. compare.sh sets the runner against the reference runtime with
// tflite_run_model instead, one fresh process per sample as the reference runs.

#include <benchmark/benchmark.h>

#include "services/inference/tflite/Interpreter.h"

namespace {

using dobrelant::tflite::Interpreter;

std::filesystem::path modelPath(const std::string& name) {
  return std::filesystem::path(DOBRELANT_SOURCE_DIR) / "third_party" / "face_models" / (name + ".tflite");
}

// A fixed ramp of pixel values scaled as the face service scales them.
std::vector<std::byte> inputFor(size_t byteSize) {
  std::vector<std::byte> bytes(byteSize);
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
    const auto input = inputFor(interpreter->input(0).byteSize);
    state.ResumeTiming();
    if (!interpreter->copyToInput(0, input, &error) || !interpreter->invoke(&error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}

void invokeModel(benchmark::State& state, const std::string& name) {
  std::string error;
  auto interpreter = Interpreter::fromFile(modelPath(name), &error);
  if (!interpreter || !interpreter->allocateTensors(&error) ||
      !interpreter->copyToInput(0, inputFor(interpreter->input(0).byteSize), &error) ||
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
