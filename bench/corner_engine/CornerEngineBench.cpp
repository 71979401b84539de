// One corner detection, whole and in its steps: redraw and tensor build, the runtime's own run,
// and decoding the heat maps. The photos are a 1920 x 1080 camera frame and a 4032 x 3024 photo
// of a page (the sizes are the benchmarks' arguments).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageRenderer.h"
#include "services/corner/CornerHeatmaps.h"
#include "services/corner/CornerInferenceEngine.h"
#include "services/corner/CornerInput.h"

namespace {

namespace graphics = dobrelant::graphics;
using dobrelant::services::CornerInferenceEngine;
using dobrelant::services::ORTValue;
using dobrelant::services::ORTWrapper;

graphics::Image pagePhoto(int width, int height) {
  auto bitmap = std::make_shared<graphics::Bitmap>(width, height);
  const int cx = width / 2, cy = height / 2;
  for (int y = 0; y < bitmap->height; ++y) {
    for (int x = 0; x < bitmap->width; ++x) {
      const bool page = std::abs(x - cx) + std::abs(y - cy) * 1.3 < 0.4 * width;
      const auto value = static_cast<std::uint8_t>(page ? 225 : 60 + (x * 7 + y * 3) % 40);
      std::uint8_t* pixel = bitmap->row(y) + 4 * x;
      pixel[0] = pixel[1] = pixel[2] = value;
      pixel[3] = 255;
    }
  }
  return graphics::Image(std::move(bitmap));
}

graphics::Image pagePhoto(const benchmark::State& state) {
  return pagePhoto(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void photoSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({1920, 1080})->Args({4032, 3024})->Unit(benchmark::kMillisecond);
}

class LoadWaiter : public dobrelant::services::CornerEngineCallback {
 public:
  void onEngineReady(CornerInferenceEngine&) override { done = true; }
  void onEngineFailed(const dobrelant::foundation::PlatformError&) override { done = failed = true; }
  bool done = false;
  bool failed = false;
};

CornerInferenceEngine& loadedEngine() {
  static CornerInferenceEngine& engine = [] () -> CornerInferenceEngine& {
    auto& shared = CornerInferenceEngine::shared();
    auto waiter = std::make_shared<LoadWaiter>();
    shared.loadModel(waiter);
    dobrelant::dispatch::MainLoop::pumpUntil([&] { return waiter->done; });
    return shared;
  }();
  return engine;
}

void BM_DetectCorners(benchmark::State& state) {
  auto& engine = loadedEngine();
  if (!engine.hasSession()) return state.SkipWithError("the corner model did not load");
  const auto photo = pagePhoto(state);
  for (auto _ : state) benchmark::DoNotOptimize(engine.detectCorners(photo));
}
BENCHMARK(BM_DetectCorners)->Apply(photoSizes);

void BM_RedrawAndBuildTensor(benchmark::State& state) {
  const auto photo = pagePhoto(state);
  const std::array<std::int64_t, 4> shape{1, 3, 256, 256};
  for (auto _ : state) {
    const auto tensor = dobrelant::services::cornerInputTensor(photo);
    auto value = ORTValue::initWithTensorData(
        {reinterpret_cast<const std::uint8_t*>(tensor->data()), tensor->size() * sizeof(float)}, 1, shape);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_RedrawAndBuildTensor)->Apply(photoSizes);

// For comparison: the whole photo drawn into the square in one filtered step, without first
// averaging it down; the picture is the same (CornerInputTest), the time is not.
void BM_DirectRedraw(benchmark::State& state) {
  const auto photo = pagePhoto(state);
  const int side = dobrelant::services::cornerInputSide;
  graphics::ImageRenderer renderer({static_cast<double>(side), static_cast<double>(side)}, {.scale = 1, .opaque = false});
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer.image([&](graphics::RendererContext& context) {
      context.draw(photo, {{0, 0}, {static_cast<double>(side), static_cast<double>(side)}});
    }));
  }
}
BENCHMARK(BM_DirectRedraw)->Apply(photoSizes);

// The runtime's own share: one run of the corner model on a ready input tensor.
void BM_RuntimeRun(benchmark::State& state) {
  const auto tensor = dobrelant::services::cornerInputTensor(pagePhoto(1920, 1080));
  const std::array<std::int64_t, 4> shape{1, 3, 256, 256};
  auto input = ORTValue::initWithTensorData(
      {reinterpret_cast<const std::uint8_t*>(tensor->data()), tensor->size() * sizeof(float)}, 1, shape);
  auto session = ORTWrapper::initWithModelPath(DOBRELANT_CORNER_MODEL);
  if (!input || !session) return state.SkipWithError("the corner model did not open");
  for (auto _ : state) benchmark::DoNotOptimize(session->runWithInput(*input, "image"));
}
BENCHMARK(BM_RuntimeRun)->Unit(benchmark::kMillisecond);

void BM_DecodeHeatmaps(benchmark::State& state) {
  std::vector<float> maps(dobrelant::services::cornerHeatmapValues);
  for (std::size_t i = 0; i < maps.size(); ++i) maps[i] = static_cast<float>((i * 2654435761u) % 1000);
  for (auto _ : state) {
    auto peaks = dobrelant::services::heatmapPeaks(maps, {1280, 960});
    benchmark::DoNotOptimize(CornerInferenceEngine::orderCorners(std::move(*peaks)));
  }
}
BENCHMARK(BM_DecodeHeatmaps)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
