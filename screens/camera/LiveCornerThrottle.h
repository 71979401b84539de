#pragma once
#include <chrono>
#include <cstdint>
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
//
// An outline belongs to the camera whose frame it was found on. The cameras are told apart by the
// number of camera switches made before they began to film: frames and runs carry the count of the
// camera that filmed them, and a run of a camera that no longer films changes nothing, however
// late it ends.
class LiveCornerThrottle {
 public:
  static constexpr std::chrono::milliseconds kWindow{500};
  using CameraSwitchCount = std::uint64_t;

  // Either the held outline (the window is open) or the time stamp a new run starts with.
  struct Decision {
    std::optional<std::vector<graphics::Point>> heldOutline;
    dispatch::Clock::TimePoint now;
    CameraSwitchCount camera;
  };

  // For a frame of `camera`: takes `now` and reads the state in one critical section. Nothing
  // when another camera films by now: that frame is not searched.
  std::optional<Decision> begin(CameraSwitchCount camera) const;
  // A run has finished with `outline`; it is held only while the run's camera still films.
  // Answers whether it was.
  bool complete(const Decision& run, std::vector<graphics::Point> outline);
  // The layout pass puts the guide's outline back; the window is left as it is.
  void resetOutline(std::vector<graphics::Point> outline);
  // Another camera films from now on: the guide's outline is held and its first frame starts a run.
  CameraSwitchCount switchCamera(std::vector<graphics::Point> guideOutline);

  CameraSwitchCount camera() const;
  bool films(CameraSwitchCount camera) const;
  std::vector<graphics::Point> heldOutline() const;
  std::optional<dispatch::Clock::TimePoint> lastExecutionTime() const;

 private:
  mutable std::mutex mutex_;
  CameraSwitchCount camera_ = 0;
  std::vector<graphics::Point> previousEdge_;
  std::optional<dispatch::Clock::TimePoint> lastExecutionTime_;
};

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
