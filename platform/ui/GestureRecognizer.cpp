#include "platform/ui/GestureRecognizer.h"

#include <cmath>

namespace dobrelant::ui {
namespace {
// How far a finger may wander before a tap no longer counts, in points.
constexpr double kTapSlop = 10;
}  // namespace

void TapGestureRecognizer::touchBegan(const Touch& touch) {
  tracking_ = true;
  start_ = touch.windowLocation;
}

void TapGestureRecognizer::touchMoved(const Touch& touch) {
  if (std::hypot(touch.windowLocation.x - start_.x, touch.windowLocation.y - start_.y) > kTapSlop) tracking_ = false;
}

void TapGestureRecognizer::touchEnded(const Touch& touch) {
  touchMoved(touch);
  const bool fire = tracking_ && isEnabled() && view() && view()->pointInside(touch.location(*view()));
  tracking_ = false;
  if (fire && action_) action_(*this);
}

}  // namespace dobrelant::ui
