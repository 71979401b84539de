// Runs a TensorFlow Lite model once on the runner and times it as tools/tflite_reference/run.cjs
// times the reference runtime, so that compare.sh can set one fresh process of each side against
// the other: the load (file read, checked and planned), the first run, and the mean of later runs.
// The inputs are filled before the first run's clock starts, as the reference fills its buffers.
//
// usage: tflite_run_model <model.tflite> <output folder> <runs> <input.bin>...
// <runs> is a count ("20": that many runs after the first) or a time ("1s": runs for that long to warm
// up, then the timed runs for at least that long). Each output i is written raw to
// <output folder>/output<i>.bin; one JSON line on stdout gives the output shapes and the times in
// milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "services/inference/tflite/Interpreter.h"

namespace {

using Clock = std::chrono::steady_clock;
using dobrelant::tflite::Interpreter;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool readFile(const std::filesystem::path& path, std::vector<std::byte>& bytes) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return false;
  bytes.resize(static_cast<size_t>(file.tellg()));
  file.seekg(0);
  return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())));
}

int failWith(const std::string& text) {
  std::cerr << "tflite_run_model: " << text << '\n';
  return 1;
}

struct RunPlan {
  int count = 1;        // later runs at least
  double seconds = 0;   // and for at least this long, after as long a warm-up
};

RunPlan runPlan(const std::string& text) {
  if (!text.empty() && text.back() == 's') return {1, std::stod(text.substr(0, text.size() - 1))};
  return {std::max(1, std::stoi(text)), 0};
}

// Mean time of a run, over at least `least` runs and `ms` milliseconds.
bool runFor(Interpreter& interpreter, int least, double ms, double& mean, std::string* error) {
  const auto start = Clock::now();
  int runs = 0;
  while (runs < least || msSince(start) < ms) {
    if (!interpreter.invoke(error)) return false;
    ++runs;
  }
  mean = msSince(start) / runs;
  return true;
}

std::string shapeJson(const std::vector<int>& shape) {
  std::ostringstream text;
  text << '[';
  for (size_t i = 0; i < shape.size(); ++i) text << (i ? "," : "") << shape[i];
  text << ']';
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return failWith("usage: tflite_run_model <model.tflite> <output folder> <runs> <input.bin>...");
  const std::filesystem::path model = argv[1], outFolder = argv[2];
  const RunPlan plan = runPlan(argv[3]);
  std::string error;

  const auto loadStart = Clock::now();
  auto interpreter = Interpreter::fromFile(model, &error);
  if (!interpreter || !interpreter->allocateTensors(&error)) return failWith(error);
  const double loadMs = msSince(loadStart);

  if (argc - 4 != interpreter->inputCount()) {
    return failWith("the model has " + std::to_string(interpreter->inputCount()) + " inputs, " +
                    std::to_string(argc - 4) + " given");
  }
  for (int i = 0; i < interpreter->inputCount(); ++i) {
    std::vector<std::byte> bytes;
    if (!readFile(argv[4 + i], bytes)) return failWith(std::string("cannot read ") + argv[4 + i]);
    if (!interpreter->copyToInput(i, bytes, &error)) return failWith(error);
  }

  const auto firstStart = Clock::now();
  if (!interpreter->invoke(&error)) return failWith(error);
  const double firstRunMs = msSince(firstStart);
  double invokeMs = 0;
  if (plan.seconds > 0 && !runFor(*interpreter, 1, plan.seconds * 1000, invokeMs, &error)) return failWith(error);
  if (!runFor(*interpreter, plan.count, plan.seconds * 1000, invokeMs, &error)) return failWith(error);

  std::filesystem::create_directories(outFolder);
  std::string shapes;
  for (int i = 0; i < interpreter->outputCount(); ++i) {
    const auto info = interpreter->output(i);
    std::vector<std::byte> bytes(info.byteSize);
    if (!interpreter->copyFromOutput(i, bytes, &error)) return failWith(error);
    const auto path = outFolder / ("output" + std::to_string(i) + ".bin");
    std::ofstream file(path, std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
      return failWith("cannot write " + path.string());
    }
    if (i) shapes += ',';
    shapes += shapeJson(info.shape);
  }
  std::printf("{\"shapes\":[%s],\"loadMs\":%.3f,\"firstRunMs\":%.3f,\"invokeMs\":%.4f}\n", shapes.c_str(), loadMs,
              firstRunMs, invokeMs);
  return 0;
}
