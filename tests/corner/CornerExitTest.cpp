#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "services/corner/CornerInferenceEngine.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/TempDir.h"

namespace dobrelant::services {
namespace {

namespace fs = std::filesystem;

// Long enough for a sanitizer build to load the model; a host stuck at exit is killed then.
constexpr std::chrono::seconds kHostDeadline{60};
constexpr std::size_t kHostMemory = std::size_t{4} << 30;
// Moments of the end spread over one and a half loads, each tried this many times.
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

class CornerExit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::copy_file(DOBRELANT_CORNER_ASSET, *bundle_ / CornerInferenceEngine::modelAssetName);
    setenv("DOBRELANT_RESOURCES", bundle_->path().c_str(), 1);
    load_ = firstLoadTime();
  }
  static void TearDownTestSuite() { unsetenv("DOBRELANT_RESOURCES"); }

  // Moments spread over one and a half first loads, however fast this machine makes them.
  static std::vector<int> acrossAFirstLoad() {
    const int last = static_cast<int>(load_.count()) * 3 / 2 + 1;
    const int step = std::max(1, last / kMoments);
    std::vector<int> moments;
    for (int moment = 0; moment <= last; moment += step) moments.push_back(moment);
    return moments;
  }

  // Runs the host the given way, ending it at each moment (in milliseconds after it starts its
  // work), and expects every run to end cleanly.
  static void expectCleanEnds(const std::string& way, const std::vector<int>& moments, int runsPerMoment) {
    for (const int moment : moments) {
      for (int run = 0; run < runsPerMoment; ++run) {
        SCOPED_TRACE(way + ", ending " + std::to_string(moment) + " ms after the start (a load takes " +
                     std::to_string(load_.count()) + " ms), run " + std::to_string(run));
        const std::string milliseconds = std::to_string(moment);
        const auto outcome = testing::runBoundedChild(
            [&] {
              execl(DOBRELANT_CORNER_EXIT_HOST, DOBRELANT_CORNER_EXIT_HOST, way.c_str(), milliseconds.c_str(),
                    nullptr);
              return 127;
            },
            kHostDeadline, kHostMemory);
        EXPECT_TRUE(outcome.exitedWith(0)) << testing::describe(outcome);
      }
    }
  }

  static inline std::unique_ptr<testing::TempDir> bundle_ = std::make_unique<testing::TempDir>();
  static inline std::chrono::milliseconds load_{0};
};

// A host that returns from main while the corner model loads in the background, at any point of
// the load (from before the runtime is opened to after the session is made).
TEST_F(CornerExit, AHostReturningFromMainWhileTheModelLoadsExitsCleanly) {
  expectCleanEnds("return", acrossAFirstLoad(), kRunsPerMoment);
}

// Another thread calls exit in the first milliseconds of the process's first load, while it reads
// and decrypts the model and before the runtime is opened: the exit waits for the load before any
// exit handler that the cipher library or the runtime registers as the load sets them up.
TEST_F(CornerExit, AnExitFromAnotherThreadEarlyInTheFirstLoadIsClean) {
  expectCleanEnds("exit-elsewhere", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4);
}

// Live detection runs on several threads when the host returns from main.
TEST_F(CornerExit, AHostReturningFromMainDuringLiveDetectionExitsCleanly) {
  expectCleanEnds("detect", {0, 25, 50, 100}, 2);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocators are not safe to use in a child forked while other threads allocate.
constexpr bool kForkedChildrenMayAllocate = false;
#else
constexpr bool kForkedChildrenMayAllocate = true;
#endif

// Neither a child forked while a load is queued, nor a console sink that takes a lock the exiting
// thread holds or that ends the process itself, hangs the exit.
TEST_F(CornerExit, ForksAndConsoleSinksDuringALoadDoNotHangTheExit) {
  std::vector<std::string> ways{"locking-sink", "exiting-sink"};
  if (kForkedChildrenMayAllocate) ways.push_back("fork");
  for (const std::string& way : ways) expectCleanEnds(way, {0, 50, 100}, 1);
}

// A console sink that ends the process, while the host returns from main at any point of a load:
// the load's lines reach the sink before the exit begins or not at all, and never while the
// exit runs, which would run the exit handlers twice at once.
TEST_F(CornerExit, ASinkThatEndsTheProcessHearsNothingOnceTheExitHasBegun) {
  expectCleanEnds("exiting-sink-at-return", acrossAFirstLoad(), kRunsPerMoment);
}

// A load asked for once the process is ending does not start: it would run under the teardown.
TEST_F(CornerExit, ALoadAskedForOnceTheProcessEndsDoesNotStart) { expectCleanEnds("load-at-exit", {0}, 1); }

}  // namespace
}  // namespace dobrelant::services
