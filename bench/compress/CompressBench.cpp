#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/compress/SyntheticPhoto.h"
#include "platform/graphics/ImageCodec.h"
#include "services/imghelper/ImgHelper.h"

namespace {

namespace fs = std::filesystem;
using dobrelant::services::ImgHelper;

const fs::path& photoPath() {
  static const fs::path path = [] {
    const fs::path p = fs::temp_directory_path() / "dobrelant_bench_photo_12mp.jpg";
    if (!fs::exists(p)) bench::writeSyntheticPhoto(p);
    return p;
  }();
  return path;
}

const fs::path pagePath = fs::temp_directory_path() / "dobrelant_bench_page.JPEG";

// The photo is made before any timing starts.
const bool photoReady = fs::exists(photoPath());

// The whole road of a page: decode the photo, bring it to A4 at 200 dpi (aspect fit), encode at
// quality 40, write the file.
void BM_PhotoToA4Page(benchmark::State& state) {
  if (!photoReady) return state.SkipWithError("no photo");
  auto& helper = ImgHelper::shared();
  for (auto _ : state) {
    const auto photo = dobrelant::graphics::loadImageFile(photoPath());
    if (!photo || !helper.CompressToJPEG(*photo, pagePath.string())) state.SkipWithError("compression failed");
  }
}
BENCHMARK(BM_PhotoToA4Page)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same without the decode: what CompressToJPEG itself costs.
void BM_CompressDecodedPhoto(benchmark::State& state) {
  auto& helper = ImgHelper::shared();
  const auto photo = dobrelant::graphics::loadImageFile(photoPath());
  if (!photo) return state.SkipWithError("no photo");
  for (auto _ : state) {
    if (!helper.CompressToJPEG(*photo, pagePath.string())) state.SkipWithError("compression failed");
  }
}
BENCHMARK(BM_CompressDecodedPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodePhoto(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(dobrelant::graphics::loadImageFile(photoPath()));
}
BENCHMARK(BM_DecodePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
