// Time per face of the face service's three steps: detection (the MTCNN cascade on a whole photo),
// description (embedding and gender of one aligned face) and matching (two stored faces).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "bench/faces/FaceFixtures.h"
#include "services/faces/FaceDescription.h"
#include "services/faces/FaceImageOps.h"
#include "services/faces/FaceMatching.h"

using namespace dobrelant;
using namespace dobrelant::faces;

namespace {

void detectFaces(benchmark::State& state, const std::string& photoName) {
  const graphics::Image photo = bench::loadPhoto(photoName);
  auto detector = bench::makeDetector();
  foundation::PlatformError warmUp;
  detector->detectNow(photo, warmUp);  // loads the networks
  std::size_t faces = 0;
  for (auto _ : state) {
    foundation::PlatformError error;
    faces = detector->detectNow(photo, error).size();
    if (!error.description.empty()) state.SkipWithError(error.description.c_str());
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.counters["ms_per_face"] = benchmark::Counter(static_cast<double>(faces) * state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(detectFaces, portrait_565x800, std::string("Tom_Cruise_avp_2014_4.jpg"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(detectFaces, collage_1986x1545, std::string("bald_guys.jpg"))->Unit(benchmark::kMillisecond);

void describeFace(benchmark::State& state) {
  const graphics::Image photo = bench::loadPhoto("Tom_Cruise_avp_2014_4.jpg");
  foundation::PlatformError error;
  const auto faces = bench::makeDetector()->detectNow(photo, error);
  auto embedding = bench::openAssetModel("Norvelta_MTH_w600k_mbf_float16.norvelta");
  auto gender = bench::openAssetModel("Norvelta_GEN_NONQ.norvelta");
  if (faces.empty() || !embedding || !gender) {
    state.SkipWithError("no face or no models");
    return;
  }
  const auto& face = faces.front();
  const auto crop = cropImageRect(photo, static_cast<std::int64_t>(std::max(0.0, face.frame.minX())),
                                  static_cast<std::int64_t>(std::max(0.0, face.frame.minY())),
                                  static_cast<std::int64_t>(face.frame.width()),
                                  static_cast<std::int64_t>(face.frame.height()));
  for (auto _ : state) {
    const graphics::Image aligned = alignFaceByEyes(*crop, face);
    benchmark::DoNotOptimize(extractEmbedding(*embedding, aligned, 112));
    benchmark::DoNotOptimize(computeLandmarkVector(face));
    benchmark::DoNotOptimize(detectGender(*gender, aligned));
  }
}
BENCHMARK(describeFace)->Unit(benchmark::kMillisecond);

void matchTwoFaces(benchmark::State& state) {
  FaceDataStore store;
  std::vector<double> a(192), b(192);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = std::sin(static_cast<double>(i));
    b[i] = std::cos(static_cast<double>(i));
  }
  store.store(1, {std::make_shared<const FaceData>(FaceData{0, {}, {}, a, std::vector<double>(10, 0.4), "Male", -1})});
  store.store(2, {std::make_shared<const FaceData>(FaceData{0, {}, {}, b, std::vector<double>(10, 0.5), "Male", -1})});
  for (auto _ : state) benchmark::DoNotOptimize(matchFaces(store, 1, 0, 2, 0, "DL_HumanFaceHelper"));
}
BENCHMARK(matchTwoFaces)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
