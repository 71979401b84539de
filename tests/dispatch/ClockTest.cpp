/*
 * Checks the dispatch clock in two modes. With virtual time on, delayed main-queue tasks fire only
 * inside Clock::advance, in deadline order, and that includes tasks scheduled by tasks that fire.
 * With real time, a delayed task fires once the main loop has been pumped past its delay.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/Queue.h"
#include "tests/support/HangBound.h"

using namespace dobrelant::dispatch;
using namespace std::chrono_literals;

class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // Draining first keeps tasks left by an earlier test from firing during this test's advances.
    MainLoop::drain();
    Clock::useVirtualTime(true);
  }
  void TearDown() override { Clock::useVirtualTime(false); }
};

TEST_F(VirtualClock, DelayedMainTasksFireOnlyWhenTimeIsAdvanced) {
  std::vector<int> fired;
  Queue::main().asyncAfter(100ms, [&] { fired.push_back(100); });
  Queue::main().asyncAfter(50ms, [&] { fired.push_back(50); });
  MainLoop::drain();
  EXPECT_TRUE(fired.empty());
  // 60ms passes the 50ms deadline but not the 100ms one. The further 40ms brings the clock to
  // exactly 100ms, and the second task fires there.
  Clock::advance(60ms);
  EXPECT_EQ(fired, (std::vector<int>{50}));
  Clock::advance(40ms);
  EXPECT_EQ(fired, (std::vector<int>{50, 100}));
}

TEST_F(VirtualClock, ATaskScheduledByAFiredTaskFiresWithinTheSameAdvance) {
  int count = 0;
  Queue::main().asyncAfter(10ms, [&] {
    ++count;
    Queue::main().asyncAfter(10ms, [&] { ++count; });
  });
  // The inner task is scheduled at 10ms for 10ms more, so its deadline of 20ms still falls inside
  // the 25ms advance.
  Clock::advance(25ms);
  EXPECT_EQ(count, 2);
}

TEST_F(VirtualClock, ATaskForAQueueThatIsGoneIsDropped) {
  auto queue = Queue::makeSerial("test.gone");
  bool ran = false;
  queue->asyncAfter(10ms, [&] { ran = true; });
  // The last owner is dropped before the deadline, so the pending task must not run.
  queue.reset();
  Clock::advance(20ms);
  EXPECT_FALSE(ran);
}

TEST(RealClock, DelayedTaskFiresAfterItsDelay) {
  bool fired = false;
  const auto start = Clock::now();
  Queue::main().asyncAfter(30ms, [&] { fired = true; });
  ASSERT_TRUE(dobrelant::testing::pumpUntil([&] { return fired; }));
  EXPECT_GE(Clock::now() - start, 30ms);
}
