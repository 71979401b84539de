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
// The workers share the queue's state rather than the queue, so the last owner may drop the queue
// from inside one of its own tasks: that worker finishes its task and leaves on state it still holds.
class WorkerQueue final : public Queue {
 public:
  WorkerQueue(std::string label, Kind kind, int workers)
      : Queue(label, kind), state_(std::make_shared<State>(label, workers)) {}

  ~WorkerQueue() override {
    {
      std::lock_guard guard(state_->mutex);
      state_->stopping = true;
    }
    state_->ready.notify_all();
    for (auto& thread : threads_) {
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
      std::lock_guard guard(state_->mutex);
      state_->items.push_back({std::move(task), barrier && kind() == Kind::concurrent});
      if (threads_.empty()) {
        for (int i = 0; i < state_->maxRunning; ++i) {
          threads_.emplace_back([state = state_, identity = static_cast<const Queue*>(this)] {
            work(*state, identity);
          });
        }
      }
    }
    state_->ready.notify_all();
  }

 private:
  struct Item {
    Task task;
    bool barrier;
  };

  struct State {
    State(std::string queueLabel, int workers) : label(std::move(queueLabel)), maxRunning(workers) {}

    bool canStart() const {
      if (items.empty() || barrierRunning) return false;
      return items.front().barrier ? running == 0 : running < maxRunning;
    }

    const std::string label;
    const int maxRunning;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Item> items;
    int running = 0;
    bool barrierRunning = false;
    bool stopping = false;
  };

  // `identity` marks the queue current while a task runs; it may be gone once the queue is stopping,
  // when the tasks queued before its end still run.
  static void work(State& state, const Queue* identity) {
    std::unique_lock lock(state.mutex);
    for (;;) {
      state.ready.wait(lock, [&state] { return state.canStart() || (state.stopping && state.items.empty()); });
      if (state.items.empty()) return;
      Item item = std::move(state.items.front());
      state.items.pop_front();
      ++state.running;
      state.barrierRunning = item.barrier;
      lock.unlock();
      runAsCurrent(identity, state.label, item.task);
      lock.lock();
      --state.running;
      if (item.barrier) state.barrierRunning = false;
      state.ready.notify_all();
    }
  }

  std::shared_ptr<State> state_;
  std::vector<std::thread> threads_;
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
