#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/capture/VirtualCamera.h"
#include "platform/graphics/Image.h"

namespace demo {

// The demo's cameras deliver ten frames a second: enough for live detection, which looks twice a
// second, and little work per second of the session.
inline constexpr double kFramesPerSecond = 10;

// Document pages lying on a desk, as the demo's back camera films them, held upright in portrait.
// Each page is drawn once from a fixed seed of the scene renderer, so every frame of a page is the same and live
// detection finds the same outline in every run. The page in view changes only when the demo
// moves the next one under the camera, once the photo of the last one has been taken.
class DeskScenes {
 public:
  // The scenes there are; each lies within the camera screen's guide frame, as a person holds a
  // phone over a page.
  static constexpr int kMaxPages = 8;

  // The first `pageCount` scenes (1..kMaxPages).
  explicit DeskScenes(int pageCount);

  int pageCount() const { return static_cast<int>(pages_->size()); }
  // 0-based; stays on the last page once every page has been shown.
  int pageInView() const { return inView_->load(); }
  void showNextPage();

  // A back camera filming the page in view: video frames, and photos at the sensor's full size.
  // It stays usable after the DeskScenes object is gone.
  std::shared_ptr<dobrelant::capture::VirtualCamera> camera() const;

 private:
  struct Page {
    dobrelant::graphics::Image frame;
    dobrelant::graphics::Image still;
  };
  std::shared_ptr<const std::vector<Page>> pages_;
  std::shared_ptr<std::atomic<int>> inView_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace demo
