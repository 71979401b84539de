#pragma once
// Holds a concurrent queue for a test: a barrier task runs alone on it and waits until released, so
// every task queued after it waits too. The queue is released at the latest when the object goes.
#include <future>

#include "platform/dispatch/Queue.h"

namespace dobrelant::testing {

class HeldQueue {
 public:
  explicit HeldQueue(dispatch::Queue& queue) {
    queue.asyncBarrier([released = release_.get_future().share()] { released.wait(); });
  }
  ~HeldQueue() { release(); }
  HeldQueue(const HeldQueue&) = delete;
  HeldQueue& operator=(const HeldQueue&) = delete;

  void release() {
    if (released_) return;
    released_ = true;
    release_.set_value();
  }

 private:
  std::promise<void> release_;
  bool released_ = false;
};

}  // namespace dobrelant::testing
