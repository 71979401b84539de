#pragma once
// The parts of the camera benchmark, each printing its figures.
#include <cstdint>

namespace camera_bench {

// Frames shown per second and main-thread time per frame with live detection, on the real clock.
int runFramePipeline(double seconds);
// Shutter to the review screen's first frame for 4032 x 3024 photos with perspective correction,
// detecting on capture or (live) taking the live outline; with and without the virtual camera's
// own still and JPEG encoding, which a phone's camera does in hardware.
int runShutterToReview(int photos, bool live);
// Mean corner error on each cropping road over `scenes` rendered scenes whose page lies in the guide.
int runPageAccuracy(int scenes, std::uint32_t firstSeed);

}  // namespace camera_bench
