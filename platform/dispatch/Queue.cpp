#include "platform/dispatch/Queue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/QueueInternals.h"

namespace dobrelant::dispatch {
namespace {

// A queue served by its own worker threads: one for a serial queue, several for a concurrent one.
class WorkerQueue final : public Queue {
 public:
  WorkerQueue(std::string label, Kind kind, int workers)
      : Queue(std::move(label), kind), maxRunning_(workers) {}

  ~WorkerQueue() override {
    {
      std::lock_guard guard(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& thread : threads_) {
      // The last owner may drop the queue from inside one of its own tasks.
      if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
      } else {
        thread.join();
      }
    }
  }

 protected:
  void enqueue(Task task, bool barrier) override {
    {
      std::lock_guard guard(mutex_);
      items_.push_back({std::move(task), barrier && kind() == Kind::concurrent});
      if (threads_.empty()) {
        for (int i = 0; i < maxRunning_; ++i) threads_.emplace_back([this] { work(); });
      }
    }
    ready_.notify_all();
  }

 private:
  struct Item {
    Task task;
    bool barrier;
  };

  bool canStart() const {
    if (items_.empty() || barrierRunning_) return false;
    return items_.front().barrier ? running_ == 0 : running_ < maxRunning_;
  }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return canStart() || (stopping_ && items_.empty()); });
      if (items_.empty()) return;
      Item item = std::move(items_.front());
      items_.pop_front();
      ++running_;
      barrierRunning_ = item.barrier;
      lock.unlock();
      runAsCurrent(*this, item.task);
      lock.lock();
      --running_;
      if (item.barrier) barrierRunning_ = false;
      ready_.notify_all();
    }
  }

  const int maxRunning_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Item> items_;
  std::vector<std::thread> threads_;
  int running_ = 0;
  bool barrierRunning_ = false;
  bool stopping_ = false;
};

int concurrentWidth() { return static_cast<int>(std::max(2U, std::thread::hardware_concurrency())); }

}  // namespace

Queue& Queue::global(QoS qos) {
  // The global queues live as long as the process; they are never destroyed, so no worker is
  // joined during static destruction.
  static const auto* const queues = new std::shared_ptr<Queue>[5]{
      std::make_shared<WorkerQueue>("global.background", Kind::concurrent, concurrentWidth()),
      std::make_shared<WorkerQueue>("global.utility", Kind::concurrent, concurrentWidth()),
      std::make_shared<WorkerQueue>("global.default", Kind::concurrent, concurrentWidth()),
      std::make_shared<WorkerQueue>("global.userInitiated", Kind::concurrent, concurrentWidth()),
      std::make_shared<WorkerQueue>("global.userInteractive", Kind::concurrent, concurrentWidth()),
  };
  return *queues[static_cast<int>(qos)];
}

std::shared_ptr<Queue> Queue::makeSerial(std::string label) {
  return std::make_shared<WorkerQueue>(std::move(label), Kind::serial, 1);
}

std::shared_ptr<Queue> Queue::makeConcurrent(std::string label) {
  return std::make_shared<WorkerQueue>(std::move(label), Kind::concurrent, concurrentWidth());
}

void Queue::async(Task task) { enqueue(std::move(task), false); }

void Queue::asyncBarrier(Task task) { enqueue(std::move(task), true); }

namespace {

// Posts the task through `post` and blocks until it has run, passing on what it threw.
void waitFor(Queue& queue, const Task& task, void (Queue::*post)(Task)) {
  std::promise<void> done;
  auto finished = done.get_future();
  (queue.*post)([&task, &done] {
    try {
      task();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  finished.get();
}

}  // namespace

void Queue::sync(const Task& task) {
  const bool reentrant = kind() == Kind::main ? isMainThread() : (kind() == Kind::serial && isCurrent());
  if (reentrant) {
    task();
    return;
  }
  waitFor(*this, task, &Queue::async);
}

void Queue::syncBarrier(const Task& task) {
  if (kind() == Kind::main ? isMainThread() : isCurrent()) {
    task();
    return;
  }
  waitFor(*this, task, &Queue::asyncBarrier);
}

void Queue::asyncAfter(std::chrono::milliseconds delay, Task task) {
  scheduleTimer(*this, delay, std::move(task));
}

bool Queue::isCurrent() const {
  if (kind() == Kind::main) return isMainThread();
  return isRunningOn(*this);
}

}  // namespace dobrelant::dispatch
