#include "screens/camera/LiveCornerThrottle.h"

namespace dobrelant::screens {

LiveCornerThrottle::Decision LiveCornerThrottle::begin() const {
  std::lock_guard guard(mutex_);
  Decision decision{std::nullopt, dispatch::Clock::now()};
  if (lastExecutionTime_ && decision.now - *lastExecutionTime_ < kWindow) decision.heldOutline = previousEdge_;
  return decision;
}

void LiveCornerThrottle::complete(dispatch::Clock::TimePoint startedAt, std::vector<graphics::Point> outline) {
  std::lock_guard guard(mutex_);
  previousEdge_ = std::move(outline);
  lastExecutionTime_ = startedAt;
}

void LiveCornerThrottle::resetOutline(std::vector<graphics::Point> outline) {
  std::lock_guard guard(mutex_);
  previousEdge_ = std::move(outline);
}

std::vector<graphics::Point> LiveCornerThrottle::heldOutline() const {
  std::lock_guard guard(mutex_);
  return previousEdge_;
}

std::optional<dispatch::Clock::TimePoint> LiveCornerThrottle::lastExecutionTime() const {
  std::lock_guard guard(mutex_);
  return lastExecutionTime_;
}

}  // namespace dobrelant::screens
