#include "platform/dispatch/MainLoop.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/dispatch/QueueInternals.h"

namespace dobrelant::dispatch {
namespace {

std::atomic<std::thread::id> mainThreadId{};

void claimMainThread() {
  std::thread::id none{};
  mainThreadId.compare_exchange_strong(none, std::this_thread::get_id());
}

// The main queue: tasks wait here until the main thread runs or pumps the loop.
class MainQueue final : public Queue {
 public:
  MainQueue() : Queue("main", Kind::main) {}

  // Runs one ready task, waiting for one until `deadline`; answers whether a task ran.
  bool runOne(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [this] { return !tasks_.empty() || stopRequested_; })) {
      return false;
    }
    if (tasks_.empty()) return false;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    runAsCurrent(this, label(), task);
    return true;
  }

  void wake() { ready_.notify_all(); }

  bool takeStopRequest() {
    std::lock_guard guard(mutex_);
    return std::exchange(stopRequested_, false);
  }

  void requestStop() {
    {
      std::lock_guard guard(mutex_);
      stopRequested_ = true;
    }
    ready_.notify_all();
  }

 protected:
  void enqueue(Task task, bool) override {
    {
      std::lock_guard guard(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  bool stopRequested_ = false;
};

MainQueue& mainQueue() {
  static auto* const queue = new std::shared_ptr<MainQueue>(std::make_shared<MainQueue>());
  return **queue;
}

}  // namespace

Queue& Queue::main() { return mainQueue(); }

bool isMainThread() { return mainThreadId.load() == std::this_thread::get_id(); }

namespace MainLoop {

void run() {
  claimMainThread();
  auto& queue = mainQueue();
  while (!queue.takeStopRequest()) {
    queue.runOne(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
  }
}

void stop() { mainQueue().requestStop(); }

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  claimMainThread();
  auto& queue = mainQueue();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return condition();
    // Wake now and then even without tasks: the condition may be set by another thread.
    queue.runOne(std::min(deadline, now + std::chrono::milliseconds(2)));
  }
  return true;
}

int drain() {
  claimMainThread();
  int count = 0;
  while (mainQueue().runOne(std::chrono::steady_clock::now())) ++count;
  return count;
}

}  // namespace MainLoop
}  // namespace dobrelant::dispatch
