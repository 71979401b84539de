#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "services/corner/CornerInferenceEngine.h"
#include "tests/corner/RuntimeGate.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

namespace dobrelant::services {
namespace {

namespace fs = std::filesystem;

// A host stuck at exit is killed then: twice the longest its exit waits for held work.
const std::chrono::milliseconds kHostDeadline = 2 * testing::hangBound();
constexpr std::size_t kHostMemory = std::size_t{4} << 30;
constexpr int kRunsPerPhase = 3;

// The phases of a first load, from before the runtime is opened to after the session is made:
// "before" gates stop at a step's call, "after" gates inside it, once the runtime has registered
// the step's exit handlers.
const std::vector<std::string> kLoadPhases{"none",           "before-open",       "after-open",
                                           "before-environment", "after-environment", "before-session",
                                           "after-session",  "done"};

class CornerExit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::copy_file(DOBRELANT_CORNER_ASSET, *bundle_ / CornerInferenceEngine::modelAssetName);
    setenv("DOBRELANT_RESOURCES", bundle_->path().c_str(), 1);
  }
  static void TearDownTestSuite() { unsetenv("DOBRELANT_RESOURCES"); }

  // Runs the host the given way, ending it at each phase, and expects every run to end with the
  // status given (0: cleanly).
  static void expectEnds(const std::string& way, const std::vector<std::string>& phases, int runsPerPhase = kRunsPerPhase,
                         int status = 0) {
    for (const std::string& phase : phases) {
      for (int run = 0; run < runsPerPhase; ++run) {
        SCOPED_TRACE(way + ", ending at the phase " + phase + ", run " + std::to_string(run));
        const auto outcome = testing::runBoundedChild(
            [&] {
              execl(DOBRELANT_CORNER_EXIT_HOST, DOBRELANT_CORNER_EXIT_HOST, way.c_str(), phase.c_str(), nullptr);
              return 127;
            },
            kHostDeadline, kHostMemory);
        EXPECT_TRUE(outcome.exitedWith(status)) << testing::describe(outcome);
      }
    }
  }

  static inline std::unique_ptr<testing::TempDir> bundle_ = std::make_unique<testing::TempDir>();
};

// A host that returns from main while the corner model loads in the background, at any phase of
// the load (from before the runtime is opened to after the session is made): the end waits for
// the load, which was asked for on the main thread and runs on another, before any exit handler.
TEST_F(CornerExit, AHostReturningFromMainWhileTheModelLoadsExitsCleanly) { expectEnds("return", kLoadPhases); }

// Another thread calls exit while the first load reads the model or stands at one of the runtime's
// first steps: the exit waits for the load before any exit handler that the runtime registers.
// (Inside a first step, such an exit runs those handlers first: the limit the README names.)
TEST_F(CornerExit, AnExitFromAnotherThreadBetweenTheRuntimesFirstStepsIsClean) {
  expectEnds("exit-elsewhere", {"before-open", "before-environment", "before-session", "done"});
}

// Live detection runs on several threads when the host returns from main or calls exit on the
// main thread: before the first run, once every thread detects, and while a detection draws its
// input (outside the runtime; the whole detection holds the end of the process).
TEST_F(CornerExit, AHostEndingDuringLiveDetectionExitsCleanly) {
  expectEnds("detect", {"before-run", "running", "reading-image"});
  expectEnds("detect-exit", {"before-run", "running", "reading-image"});
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocators are not safe to use in a child forked while other threads allocate.
constexpr bool kForkedChildrenMayAllocate = false;
#else
constexpr bool kForkedChildrenMayAllocate = true;
#endif

// Neither a child forked while a load is under way, nor a console sink that takes a lock the
// exiting thread holds or that ends the process itself, hangs the exit.
TEST_F(CornerExit, ForksAndConsoleSinksDuringALoadDoNotHangTheExit) {
  expectEnds("locking-sink", {"before-open", "after-session"}, 1);
  expectEnds("exiting-sink", {"none"}, 1);
  if (kForkedChildrenMayAllocate) expectEnds("fork", {"before-open"}, 1);
}

// A console sink that ends the process, while the host returns from main at any phase of a load:
// the load's lines reach the sink before the exit begins or not at all, and never while the
// exit runs, which would run the exit handlers twice at once.
TEST_F(CornerExit, ASinkThatEndsTheProcessHearsNothingOnceTheExitHasBegun) {
  expectEnds("exiting-sink-at-return", kLoadPhases);
}

// A console sink that ends the process with exit(7) on a line of a host thread while the first
// load stands inside the runtime's first session, its handlers registered: the line reaches the
// sink at once, and the thread's end waits for the load's set-up before any exit handler, so the
// process ends with the sink's status and the runtime is not torn down under the load. (At the
// first session the rest of the load is short: an exit that begins earlier in the load waits for
// all of it, which on a starved machine can outlast the exit's deadline.)
TEST_F(CornerExit, ASinkThatEndsTheProcessFromAHostThreadDuringTheFirstLoadEndsItWithItsStatus) {
  expectEnds("exiting-sink-elsewhere", {"after-session"}, kRunsPerPhase, 7);
}

// A load asked for once the process ends does not start, whether the exit handler that asks for it
// runs after the library's or before it, as main returns: it would run under the teardown.
TEST_F(CornerExit, ALoadAskedForOnceTheProcessEndsDoesNotStart) {
  expectEnds("load-at-exit", {"none"}, 1);
  expectEnds("load-after-return", {"none"}, 1);
}

}  // namespace
}  // namespace dobrelant::services
