#pragma once
// The one real-time bound of the tests. A test waits for the signal of the work it waits for (a
// frame shown, a queue run dry, a screen on top), however long a loaded machine takes to give it;
// this bound only ends a wait for work that will never come, so the run reports the waiting line
// instead of being stopped whole. It is minutes long, longer under the sanitizers (which run the
// same work several times slower), and TEST_TIMEOUT_SCALE raises it as it raises each test
// program's own bound in CTest (a run pinned to one core beside busy loops sets it).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>

#include "platform/dispatch/MainLoop.h"

namespace dobrelant::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSanitizerSlowdown = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr int kSanitizerSlowdown = 4;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif

inline constexpr std::chrono::minutes kHangBound{2};

// kHangBound with the sanitizers' slowdown and the scale the run was given.
inline std::chrono::milliseconds hangBound() {
  int scale = 1;
  if (const char* text = std::getenv("TEST_TIMEOUT_SCALE")) scale = std::max(1, std::atoi(text));
  return kHangBound * kSanitizerSlowdown * scale;
}

// Runs the main queue until the condition holds; false only when it did not within the hang bound.
inline bool pumpUntil(const std::function<bool()>& condition) {
  return dispatch::MainLoop::pumpUntil(condition, hangBound());
}

}  // namespace dobrelant::testing
