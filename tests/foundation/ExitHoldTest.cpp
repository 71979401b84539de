#include "platform/foundation/ExitHold.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "tests/support/BoundedChild.h"

namespace dobrelant::foundation {
namespace {

// Far beyond the exit's own deadline; a child still running then is hung.
constexpr std::chrono::seconds kChildDeadline{60};
constexpr std::size_t kChildMemory = std::size_t{1} << 30;

// Starts work on another thread that holds the end of the process and never ends.
void holdWorkThatNeverEnds() {
  std::thread([] {
    const ExitHold held;
    for (;;) pause();
  }).detach();
  while (ExitHold::count() == 0) std::this_thread::yield();
}

// Work that never ends keeps an exit waiting only until the exit's deadline.
TEST(ExitHold, AnExitStopsWaitingForWorkThatNeverEnds) {
  const auto outcome = testing::runBoundedChild(
      []() -> int {
        // Registered before the wait, so it runs once the wait has ended, and before the leak
        // checker's handler, which would count the memory of the threads the fork left behind.
        std::atexit([] { _exit(0); });
        ExitHold::waitBeforeEarlierExitHandlers();
        holdWorkThatNeverEnds();
        std::exit(3);
      },
      kChildDeadline, kChildMemory);
  EXPECT_TRUE(outcome.exitedWith(0)) << testing::describe(outcome);
}

// An exit from a thread that waits when it ends waits there first, then in the exit handlers: both
// waits end at the one deadline of the whole exit.
TEST(ExitHold, AWholeExitWaitsForOneDeadline) {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point exitBegan;
  const auto outcome = testing::runBoundedChild(
      []() -> int {
        // Registered before the wait, so it runs once the wait has ended.
        std::atexit([] {
          const auto waited = Clock::now() - exitBegan;
          if (waited < ExitHold::kLongestWait) _exit(4);
          _exit(waited < std::chrono::milliseconds(ExitHold::kLongestWait) * 3 / 2 ? 0 : 5);
        });
        ExitHold::waitBeforeEarlierExitHandlers();
        ExitHold::waitWhenThisThreadEnds();
        holdWorkThatNeverEnds();
        exitBegan = Clock::now();
        std::exit(3);
      },
      kChildDeadline, kChildMemory);
  // 4: the exit did not wait for the work; 5: it waited for more than one deadline.
  EXPECT_TRUE(outcome.exitedWith(0)) << testing::describe(outcome);
}

// Work asked for on the thread that ends the process and handed to another thread (as a camera
// screen hands its model load to a worker) is waited for: the exit's last handler finds no hold.
TEST(ExitHold, AnExitWaitsForAHoldHandedToAnotherThread) {
  const auto outcome = testing::runBoundedChild(
      []() -> int {
        std::atexit([] { _exit(ExitHold::count() == 0 ? 0 : 4); });  // runs once the waits have ended
        ExitHold::waitBeforeEarlierExitHandlers();
        ExitHold::waitWhenThisThreadEnds();
        auto held = std::make_shared<ExitHold>();
        std::thread([held = std::move(held)]() mutable {
          while (ExitHold::endsWaiting() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          held.reset();  // the work ends once the exit waits for it
        }).detach();
        std::exit(3);
      },
      kChildDeadline, kChildMemory);
  // 4: the exit went on without the handed-over work.
  EXPECT_TRUE(outcome.exitedWith(0)) << testing::describe(outcome);
}

// A thread whose end has begun starts no held work: when that end is the process's, its exit
// handlers run next, on that thread.
TEST(ExitHold, NoHoldIsGrantedOnAThreadWhoseEndHasBegun) {
  const auto outcome = testing::runBoundedChild(
      []() -> int {
        ExitHold::waitBeforeEarlierExitHandlers();
        ExitHold::waitWhenThisThreadEnds();
        std::atexit([] { _exit(ExitHold() ? 4 : 0); });  // runs first, after the thread's end has waited
        std::exit(3);
      },
      kChildDeadline, kChildMemory);
  EXPECT_TRUE(outcome.exitedWith(0)) << testing::describe(outcome);
}

// Once an exit handler has waited, no more holds are granted (work that starts then would run
// under the exit's teardown); before, every hold is.
TEST(ExitHold, NoHoldIsGrantedOnceAnExitHandlerHasWaited) {
  const auto outcome = testing::runBoundedChild(
      [] {
        if (!ExitHold()) return 1;
        std::atexit([] { _exit(ExitHold() ? 2 : 0); });  // runs after the wait, registered later
        ExitHold::waitBeforeEarlierExitHandlers();
        std::exit(3);
      },
      kChildDeadline, kChildMemory);
  EXPECT_TRUE(outcome.exitedWith(0)) << testing::describe(outcome);
}

// A child forked while work is held starts with no holds: the thread that held it is not in it.
TEST(ExitHold, AForkedChildStartsWithNoHolds) {
  const ExitHold held;
  ASSERT_EQ(ExitHold::count(), 1);
  const auto outcome =
      testing::runBoundedChild([] { return ExitHold::count() == 0 ? 0 : 1; }, kChildDeadline, kChildMemory);
  EXPECT_TRUE(outcome.exitedWith(0)) << testing::describe(outcome);
}

}  // namespace
}  // namespace dobrelant::foundation
