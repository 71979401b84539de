// Measures the camera screen on the virtual back camera filming rendered desk scenes:
//
//   camera_bench pipeline [seconds]        frames per second and main-thread time per frame
//   camera_bench shutter [photos] [live]   shutter to the review screen (detect on capture, or live)
//   camera_bench accuracy [scenes] [seed]  page corner error on both cropping roads
//
// Each prints its figures and exits with 0 when it measured what it was asked to.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/camera/CameraBench.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const auto number = [&](int index, double fallback) { return argc > index ? std::atof(argv[index]) : fallback; };
  if (mode == "pipeline") return camera_bench::runFramePipeline(number(2, 10));
  if (mode == "shutter") {
    return camera_bench::runShutterToReview(static_cast<int>(number(2, 5)), argc > 3 && std::string(argv[3]) == "live");
  }
  if (mode == "accuracy") {
    return camera_bench::runPageAccuracy(static_cast<int>(number(2, 20)), static_cast<std::uint32_t>(number(3, 1)));
  }
  std::fprintf(stderr, "usage: camera_bench pipeline [seconds] | shutter [photos] [live] | accuracy [scenes] [seed]\n");
  return 2;
}
