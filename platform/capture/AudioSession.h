#pragma once
#include <mutex>
#include <optional>

#include "platform/foundation/PlatformError.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::capture {

enum class AudioCategory { ambient, soloAmbient, playback, record, playAndRecord };

// The process's audio session: its category and whether it is active, kept as state (there is no
// shutter sound to silence on a desktop).
class AudioSession {
 public:
  static AudioSession& sharedInstance();

  std::optional<foundation::PlatformError> setCategory(AudioCategory category);
  AudioCategory category() const;
  std::optional<foundation::PlatformError> setActive(bool active);
  bool isActive() const;

  // Refusals for the next calls, for exercising the screens' failure roads.
  void failNextCategoryChange(foundation::PlatformError error);
  void failNextActivation(foundation::PlatformError error);

 private:
  AudioSession() = default;
  mutable std::mutex mutex_;
  AudioCategory category_ = AudioCategory::soloAmbient;
  bool active_ = false;
  std::optional<foundation::PlatformError> categoryFailure_;
  std::optional<foundation::PlatformError> activationFailure_;
};

}  // namespace dobrelant::capture

DOBRELANT_PUBLIC_END
