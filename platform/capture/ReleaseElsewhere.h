#pragma once
// Shared by the outputs and the session of this module; not for other modules.
#include <memory>
#include <utility>

#include "platform/dispatch/Queue.h"

namespace dobrelant::capture {

// Drops a reference on a global queue. Tasks that may hold the last reference to an object that
// owns the queue they run on hand it here, so that a queue is never destroyed by its own task.
template <class... T>
void releaseElsewhere(std::shared_ptr<T>... held) {
  dispatch::Queue::global(dispatch::QoS::background).async([... held = std::move(held)] {});
}

}  // namespace dobrelant::capture
