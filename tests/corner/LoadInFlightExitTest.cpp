#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "services/corner/CornerInferenceEngine.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/TempDir.h"

namespace dobrelant::services {
namespace {

namespace fs = std::filesystem;

// Long enough for a sanitizer build to load the model; a host stuck at exit is killed then.
constexpr std::chrono::seconds kHostDeadline{60};
constexpr std::size_t kHostMemory = std::size_t{4} << 30;
// Moments of return spread over one and a half loads, each tried this many times.
constexpr int kMoments = 30;
constexpr int kRunsPerMoment = 2;

// How long a first load takes in a fresh process (the runtime is opened and set up by it), as
// measured by the first load in this one.
std::chrono::milliseconds firstLoadTime() {
  CornerInferenceEngine engine;
  const auto start = std::chrono::steady_clock::now();
  engine.loadModel(nullptr);
  EXPECT_TRUE(engine.hasSession());
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// A host that returns from main while the corner model loads in the background, at any point of
// the load (from before the runtime is opened to after the session is made), exits cleanly. The
// moments of return cover the whole load, however fast this machine makes it.
TEST(LoadInFlightExit, AHostReturningFromMainWhileTheModelLoadsExitsCleanly) {
  testing::TempDir bundle;
  fs::copy_file(DOBRELANT_CORNER_ASSET, bundle / CornerInferenceEngine::modelAssetName);
  setenv("DOBRELANT_RESOURCES", bundle.path().c_str(), 1);
  const auto load = firstLoadTime();
  const int last = static_cast<int>(load.count()) * 3 / 2 + 1;
  const int step = std::max(1, last / kMoments);
  for (int delay = 0; delay <= last; delay += step) {
    for (int run = 0; run < kRunsPerMoment; ++run) {
      SCOPED_TRACE("returning " + std::to_string(delay) + " ms after the load started (a load takes " +
                   std::to_string(load.count()) + " ms), run " + std::to_string(run));
      const std::string milliseconds = std::to_string(delay);
      const auto outcome = testing::runBoundedChild(
          [&] {
            execl(DOBRELANT_LOAD_IN_FLIGHT_HOST, DOBRELANT_LOAD_IN_FLIGHT_HOST, milliseconds.c_str(), nullptr);
            return 127;
          },
          kHostDeadline, kHostMemory);
      EXPECT_TRUE(outcome.exitedWith(0)) << testing::describe(outcome);
    }
  }
  unsetenv("DOBRELANT_RESOURCES");
}

}  // namespace
}  // namespace dobrelant::services
