#include "platform/ui/Timer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/dispatch/Queue.h"

namespace dobrelant::ui {

std::shared_ptr<Timer> Timer::make(double intervalSeconds, bool repeats, Action action) {
  return std::make_shared<Timer>(intervalSeconds, repeats, std::move(action));
}

void Timer::schedule() {
  if (scheduled_ || !valid_) return;
  scheduled_ = true;
  arm();
}

// The pending task holds the timer, as the run loop holds a scheduled timer.
void Timer::arm() {
  const auto delay = std::chrono::milliseconds(std::max<long long>(0, std::llround(interval_ * 1000)));
  dobrelant::dispatch::Queue::main().asyncAfter(delay, [self = shared_from_this()] {
    if (!self->valid_) return;
    if (!self->repeats_) self->valid_ = false;
    if (self->action_) self->action_(*self);
    if (self->valid_ && self->repeats_) self->arm();
  });
}

}  // namespace dobrelant::ui
