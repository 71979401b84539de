/*
 * Keeps the held outline, the start time of the last completed run and the camera count under one
 * mutex, which each method holds for its whole body. begin decides from the time whether to reuse
 * the outline. complete stores a run's result only for the current camera. switchCamera raises the
 * count, so runs begun before it fail in complete.
 */
#include "screens/camera/LiveCornerThrottle.h"

namespace dobrelant::screens {

std::optional<LiveCornerThrottle::Decision> LiveCornerThrottle::begin(CameraSwitchCount camera) const {
  std::lock_guard guard(mutex_);
  if (camera != camera_) return std::nullopt;
  Decision decision{std::nullopt, dispatch::Clock::now(), camera};
  // With the last run started at 1000 ms and now at 1300 ms, 300 < 500 keeps the window open and
  // the outline is handed back. At 1500 ms it is not, heldOutline stays empty and the caller runs.
  if (lastExecutionTime_ && decision.now - *lastExecutionTime_ < kWindow) decision.heldOutline = previousEdge_;
  return decision;
}

bool LiveCornerThrottle::complete(const Decision& run, std::vector<graphics::Point> outline) {
  std::lock_guard guard(mutex_);
  if (run.camera != camera_) return false;
  previousEdge_ = std::move(outline);
  // The window counts from when the completed run began, not from when it ended.
  lastExecutionTime_ = run.now;
  return true;
}

void LiveCornerThrottle::resetOutline(std::vector<graphics::Point> outline) {
  std::lock_guard guard(mutex_);
  previousEdge_ = std::move(outline);
}

LiveCornerThrottle::CameraSwitchCount LiveCornerThrottle::switchCamera(std::vector<graphics::Point> guideOutline) {
  std::lock_guard guard(mutex_);
  previousEdge_ = std::move(guideOutline);
  // Without a time stamp the next begin always leaves heldOutline empty, so the new camera's first
  // frame is searched.
  lastExecutionTime_.reset();
  return ++camera_;
}

LiveCornerThrottle::CameraSwitchCount LiveCornerThrottle::camera() const {
  std::lock_guard guard(mutex_);
  return camera_;
}

bool LiveCornerThrottle::films(CameraSwitchCount camera) const {
  std::lock_guard guard(mutex_);
  return camera == camera_;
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
