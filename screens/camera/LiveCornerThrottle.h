#pragma once
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/graphics/Geometry.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::screens {

// The 500 ms window of the live corner detection: the held outline and the start of the last
// completed run, under one lock. Runs may overlap; the lock is never held while one detects.
// Time comes from the dispatch clock, so tests move it on virtual time.
class LiveCornerThrottle {
 public:
  static constexpr std::chrono::milliseconds kWindow{500};

  // Either the held outline (the window is open) or the time stamp a new run starts with.
  struct Decision {
    std::optional<std::vector<graphics::Point>> heldOutline;
    dispatch::Clock::TimePoint now;
  };

  // Takes `now` and reads the state in one critical section.
  Decision begin() const;
  // A run that started at `startedAt` has finished with `outline`.
  void complete(dispatch::Clock::TimePoint startedAt, std::vector<graphics::Point> outline);
  // The layout pass puts the guide's outline back; the window is left as it is.
  void resetOutline(std::vector<graphics::Point> outline);

  std::vector<graphics::Point> heldOutline() const;
  std::optional<dispatch::Clock::TimePoint> lastExecutionTime() const;

 private:
  mutable std::mutex mutex_;
  std::vector<graphics::Point> previousEdge_;
  std::optional<dispatch::Clock::TimePoint> lastExecutionTime_;
};

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
