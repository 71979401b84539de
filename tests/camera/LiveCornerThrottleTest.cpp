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
  void SetUp() override { dispatch::Clock::useVirtualTime(true); }
  void TearDown() override { dispatch::Clock::useVirtualTime(false); }

  screens::LiveCornerThrottle throttle;
  const std::vector<Point> outline{{1, 2}, {3, 2}, {3, 4}, {1, 4}};
};

}  // namespace

TEST_F(Throttle, EveryCallStartsARunUntilOneHasCompleted) {
  const auto first = throttle.begin();
  dispatch::Clock::advance(100ms);
  const auto second = throttle.begin();
  EXPECT_FALSE(first.heldOutline);
  EXPECT_FALSE(second.heldOutline);
  EXPECT_FALSE(throttle.lastExecutionTime());
}

TEST_F(Throttle, HoldsTheOutlineForFiveHundredMillisecondsFromTheStartOfTheLastRun) {
  const auto run = throttle.begin();
  dispatch::Clock::advance(300ms);  // the run takes a while; the window counts from its start
  throttle.complete(run.now, outline);
  dispatch::Clock::advance(199ms);
  const auto held = throttle.begin();
  ASSERT_TRUE(held.heldOutline);
  EXPECT_EQ(*held.heldOutline, outline);
  dispatch::Clock::advance(1ms);
  EXPECT_FALSE(throttle.begin().heldOutline);
}

TEST_F(Throttle, TheRunThatFinishesLastStands) {
  const auto early = throttle.begin();
  dispatch::Clock::advance(10ms);
  const auto late = throttle.begin();
  throttle.complete(late.now, outline);
  throttle.complete(early.now, {{9, 9}});
  EXPECT_EQ(throttle.heldOutline(), (std::vector<Point>{{9, 9}}));
  EXPECT_EQ(*throttle.lastExecutionTime(), early.now);
}

TEST_F(Throttle, ResettingTheOutlineKeepsTheWindow) {
  const auto run = throttle.begin();
  throttle.complete(run.now, outline);
  throttle.resetOutline({{5, 5}});
  const auto held = throttle.begin();
  ASSERT_TRUE(held.heldOutline);
  EXPECT_EQ(*held.heldOutline, (std::vector<Point>{{5, 5}}));
}
