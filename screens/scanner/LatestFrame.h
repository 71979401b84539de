#pragma once
#include <mutex>
#include <optional>

#include "platform/graphics/Image.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::screens {

// The most recent camera frame, handed from the video queue that writes it to the main thread
// that reads it when the result panel is built. Images share immutable pixels, so a copy taken
// under the lock stays valid after the writer has moved on.
class LatestFrame {
 public:
  void store(graphics::Image image) {
    std::lock_guard guard(mutex_);
    image_ = std::move(image);
  }
  std::optional<graphics::Image> load() const {
    std::lock_guard guard(mutex_);
    return image_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<graphics::Image> image_;
};

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
