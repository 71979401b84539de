/*
 * Checks the ordering and threading rules of the dispatch queues. A serial queue runs tasks one at
 * a time in order, runs a nested sync from its own task in place, and rethrows what a sync task
 * threw while staying usable. A concurrent queue's barrier waits for earlier tasks and runs alone.
 * Main-queue tasks run on the thread that pumps the main loop, which these tests pump through a
 * bounded pumpUntil.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/Queue.h"
#include "tests/support/HangBound.h"

using namespace dobrelant::dispatch;

TEST(SerialQueue, RunsTasksOneAtATimeInOrder) {
  auto queue = Queue::makeSerial("test.serial");
  std::vector<int> seen;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 100; ++i) {
    queue->async([&, i] {
      if (inside.fetch_add(1) != 0) overlapped = true;
      seen.push_back(i);
      inside.fetch_sub(1);
    });
  }
  // This empty sync is queued after the 100 tasks and returns once they are done, so seen is read
  // afterwards without a lock.
  queue->sync([] {});
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(SerialQueue, SyncFromItsOwnTaskRunsInPlace) {
  auto queue = Queue::makeSerial("test.reentrant");
  bool inner = false;
  // The inner sync is issued while the queue is busy with the outer task. The test expects it to
  // run on the spot, with the queue reporting itself current.
  queue->sync([&] { queue->sync([&] { inner = queue->isCurrent(); }); });
  EXPECT_TRUE(inner);
}

TEST(SerialQueue, SyncPassesOnWhatTheTaskThrew) {
  auto queue = Queue::makeSerial("test.throws");
  EXPECT_THROW(queue->sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
  int after = 0;
  // After the throw, the queue must still take and run tasks.
  queue->sync([&] { after = 1; });
  EXPECT_EQ(after, 1);
}

TEST(ConcurrentQueue, BarrierRunsAloneAfterEarlierTasks) {
  auto queue = Queue::makeConcurrent("test.concurrent");
  std::mutex lock;
  std::vector<std::string> events;
  std::atomic<int> running{0};
  std::atomic<bool> barrierSawOthers{false};
  auto record = [&](std::string e) { std::lock_guard g(lock); events.push_back(std::move(e)); };
  for (int i = 0; i < 8; ++i) {
    queue->async([&] { ++running; record("task"); --running; });
  }
  // The barrier must see no task running, and it must be the last of the nine recorded events.
  queue->syncBarrier([&] {
    if (running.load() != 0) barrierSawOthers = true;
    record("barrier");
  });
  EXPECT_FALSE(barrierSawOthers);
  ASSERT_EQ(events.size(), 9u);
  EXPECT_EQ(events.back(), "barrier");
}

TEST(MainQueue, TasksRunOnThePumpingThread) {
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> done{false};
  // The main-queue task is posted from a worker, so the only way it can run is the test thread's
  // pumping.
  Queue::global().async([&] {
    Queue::main().async([&] {
      ranOnMain = isMainThread();
      done = true;
    });
  });
  ASSERT_TRUE(dobrelant::testing::pumpUntil([&] { return done.load(); }));
  EXPECT_TRUE(ranOnMain);
}

TEST(MainQueue, SyncFromAWorkerWaitsForTheMainThread) {
  std::atomic<bool> done{false};
  int value = 0;
  Queue::global().async([&] {
    // The worker blocks here until the test thread, pumping in pumpUntil, runs the block on the
    // main thread.
    Queue::main().sync([&] { value = 42; });
    done = true;
  });
  ASSERT_TRUE(dobrelant::testing::pumpUntil([&] { return done.load(); }));
  EXPECT_EQ(value, 42);
}

TEST(MainQueue, PumpGivesUpAtTheTimeout) {
  // With a condition that never holds, pumpUntil returns false once its 20ms bound passes.
  EXPECT_FALSE(MainLoop::pumpUntil([] { return false; }, std::chrono::milliseconds(20)));
}

TEST(SerialQueue, TheLastOwnerMayDropTheQueueFromItsOwnTask) {
  auto queue = Queue::makeSerial("test.self-release");
  std::atomic<bool> done{false};
  Queue* raw = queue.get();
  // The task holds the only owning pointer. Resetting it inside the task releases the queue while
  // that task is still running, and the test passes if this returns normally and the flag is seen.
  raw->async([owner = std::move(queue), &done]() mutable {
    owner.reset();
    done = true;
  });
  ASSERT_TRUE(dobrelant::testing::pumpUntil([&] { return done.load(); }));
}
