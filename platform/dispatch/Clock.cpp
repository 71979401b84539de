#include "platform/dispatch/Clock.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/QueueInternals.h"

namespace dobrelant::dispatch {
namespace {

struct Timer {
  std::weak_ptr<Queue> queue;
  Task task;
};

// Pending delayed tasks, ordered by due time (equal times keep their order of scheduling).
// In real time one thread hands them over when due; in virtual time only advance() does.
class TimerTable {
 public:
  void schedule(Clock::TimePoint due, Timer timer) {
    {
      std::lock_guard guard(mutex_);
      timers_.emplace(due, std::move(timer));
      if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
    }
    changed_.notify_all();
  }

  Clock::TimePoint now() {
    std::lock_guard guard(mutex_);
    return virtual_ ? virtualNow_ : std::chrono::steady_clock::now();
  }

  void setVirtual(bool enabled) {
    {
      std::lock_guard guard(mutex_);
      if (enabled && !virtual_) virtualNow_ = std::chrono::steady_clock::now();
      virtual_ = enabled;
    }
    changed_.notify_all();
  }

  bool isVirtual() {
    std::lock_guard guard(mutex_);
    return virtual_;
  }

  // Moves virtual time on in steps, so a task scheduled by a fired task fires too if it falls due
  // within the same advance.
  void advance(std::chrono::milliseconds step) {
    std::unique_lock lock(mutex_);
    const auto target = virtualNow_ + step;
    for (;;) {
      auto next = timers_.begin();
      if (next == timers_.end() || next->first > target) break;
      virtualNow_ = std::max(virtualNow_, next->first);
      Timer timer = std::move(next->second);
      timers_.erase(next);
      lock.unlock();
      handOver(timer);
      if (isMainThread()) MainLoop::drain();
      lock.lock();
    }
    virtualNow_ = target;
  }

 private:
  static void handOver(Timer& timer) {
    if (auto queue = timer.queue.lock()) queue->async(std::move(timer.task));
  }

  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (virtual_ || timers_.empty()) {
        changed_.wait(lock);
        continue;
      }
      auto next = timers_.begin();
      if (next->first > std::chrono::steady_clock::now()) {
        changed_.wait_until(lock, next->first);
        continue;
      }
      Timer timer = std::move(next->second);
      timers_.erase(next);
      lock.unlock();
      handOver(timer);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::multimap<Clock::TimePoint, Timer> timers_;
  std::thread thread_;
  bool virtual_ = false;
  Clock::TimePoint virtualNow_{};
};

// Lives as long as the process: its thread is never joined during static destruction.
TimerTable& timers() {
  static auto* const table = new TimerTable();
  return *table;
}

}  // namespace

void scheduleTimer(Queue& queue, std::chrono::milliseconds delay, Task task) {
  auto& table = timers();
  table.schedule(table.now() + delay, Timer{queue.weak_from_this(), std::move(task)});
}

namespace Clock {

TimePoint now() { return timers().now(); }
void useVirtualTime(bool enabled) { timers().setVirtual(enabled); }
bool isVirtual() { return timers().isVirtual(); }
void advance(std::chrono::milliseconds step) { timers().advance(step); }

}  // namespace Clock
}  // namespace dobrelant::dispatch
