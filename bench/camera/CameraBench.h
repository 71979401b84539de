#pragma once
// The parts of the camera benchmark, each printing its figures.
#include <cstdint>

namespace camera_bench {

// Frames shown per second and main-thread time per frame with live detection, on the real clock.
int runFramePipeline(double seconds);
// Shutter to review screen for 4032 x 3024 photos, detect on capture with perspective correction.
int runShutterToReview(int photos);
// Mean corner error on each cropping road over `scenes` rendered scenes whose page lies in the guide.
int runPageAccuracy(int scenes, std::uint32_t firstSeed);

}  // namespace camera_bench
