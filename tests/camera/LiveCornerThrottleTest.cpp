/*
 * Tests the throttle that decides, for each camera frame, whether a corner search runs or a
 * recently found outline is held. begin answers for a frame of a given camera. complete records a
 * run's outline and its start time. switchCamera puts back a guide outline and hands out a new
 * camera, after which frames and runs of the old one change nothing. Timing runs on the virtual
 * clock, so windows are checked to the millisecond.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/dispatch/Clock.h"
#include "screens/camera/LiveCornerThrottle.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using graphics::Point;

namespace {

class Throttle : public ::testing::Test {
 protected:
  // Virtual time lets Clock::advance step time exactly; TearDown switches it back so later tests
  // see real time.
  void SetUp() override { dispatch::Clock::useVirtualTime(true); }
  void TearDown() override { dispatch::Clock::useVirtualTime(false); }

  // A frame of the camera that films now.
  screens::LiveCornerThrottle::Decision begin() {
    auto decision = throttle.begin(throttle.camera());
    EXPECT_TRUE(decision);
    // When begin refuses the frame, the check above fails and a default Decision keeps the test
    // running.
    return decision.value_or(screens::LiveCornerThrottle::Decision{});
  }

  screens::LiveCornerThrottle throttle;
  const std::vector<Point> outline{{1, 2}, {3, 2}, {3, 4}, {1, 4}};
};

}  // namespace

TEST_F(Throttle, EveryCallStartsARunUntilOneHasCompleted) {
  const auto first = begin();
  dispatch::Clock::advance(100ms);
  const auto second = begin();
  EXPECT_FALSE(first.heldOutline);
  EXPECT_FALSE(second.heldOutline);
  // No run has completed, so there is no execution time to hold an outline from.
  EXPECT_FALSE(throttle.lastExecutionTime());
}

TEST_F(Throttle, HoldsTheOutlineForFiveHundredMillisecondsFromTheStartOfTheLastRun) {
  const auto run = begin();
  dispatch::Clock::advance(300ms);  // the run takes a while; the window counts from its start
  throttle.complete(run, outline);
  // Now 300 + 199 = 499 ms after the run began, inside the 500 ms window; one more millisecond
  // closes it.
  dispatch::Clock::advance(199ms);
  const auto held = begin();
  ASSERT_TRUE(held.heldOutline);
  EXPECT_EQ(*held.heldOutline, outline);
  dispatch::Clock::advance(1ms);
  EXPECT_FALSE(begin().heldOutline);
}

TEST_F(Throttle, TheRunThatFinishesLastStands) {
  const auto early = begin();
  dispatch::Clock::advance(10ms);
  const auto late = begin();
  throttle.complete(late, outline);
  // Completion order, not start order, decides: the early run finishes second, so its outline and
  // start time replace the late run's.
  throttle.complete(early, {{9, 9}});
  EXPECT_EQ(throttle.heldOutline(), (std::vector<Point>{{9, 9}}));
  EXPECT_EQ(*throttle.lastExecutionTime(), early.now);
}

TEST_F(Throttle, ResettingTheOutlineKeepsTheWindow) {
  const auto run = begin();
  throttle.complete(run, outline);
  // resetOutline swaps only the outline; the completed run's time still keeps the window open.
  throttle.resetOutline({{5, 5}});
  const auto held = begin();
  ASSERT_TRUE(held.heldOutline);
  EXPECT_EQ(*held.heldOutline, (std::vector<Point>{{5, 5}}));
}

// After a switch the held outline is the guide and the new camera's first frame is searched at
// once; frames and runs of the camera filmed before change nothing, however late they end.
TEST_F(Throttle, AnotherCameraStartsFromTheGuide) {
  const auto beforeSwitch = begin();
  const auto oldCamera = throttle.camera();
  // This run starts and completes on the old camera, so its window would still be open if the
  // switch kept it.
  throttle.complete(begin(), outline);
  const std::vector<Point> guide{{0, 0}, {9, 0}, {9, 9}, {0, 9}};
  const auto newCamera = throttle.switchCamera(guide);
  EXPECT_NE(newCamera, oldCamera);
  EXPECT_FALSE(throttle.films(oldCamera));

  EXPECT_FALSE(throttle.begin(oldCamera)) << "a frame still in flight from the other camera";
  EXPECT_FALSE(throttle.complete(beforeSwitch, {{7, 7}})) << "a run on the other camera's frame";
  EXPECT_EQ(throttle.heldOutline(), guide);
  EXPECT_FALSE(throttle.lastExecutionTime());

  const auto first = throttle.begin(newCamera);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->heldOutline) << "the window of the other camera's run is closed";
  EXPECT_TRUE(throttle.complete(*first, outline));
  EXPECT_EQ(throttle.heldOutline(), outline);
}
