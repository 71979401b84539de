#pragma once
// Waiting on virtual time for work that also runs on real threads.
#include <chrono>
#include <functional>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "tests/support/HangBound.h"

namespace dobrelant::testing {

// Pumps the main queue and moves virtual time on by `step` whenever the condition does not hold
// yet, until it holds (work on other threads, such as reading a frame or decoding a photo, takes
// real time whatever the clock says). Answers the condition; false only after the hang bound.
inline bool advanceUntil(const std::function<bool()>& condition, std::chrono::milliseconds step) {
  return dispatch::MainLoop::pumpUntil(
      [&] {
        if (condition()) return true;
        dispatch::Clock::advance(step);
        return condition();
      },
      hangBound());
}

}  // namespace dobrelant::testing
