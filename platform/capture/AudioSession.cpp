#include "platform/capture/AudioSession.h"

#include <utility>

namespace dobrelant::capture {

AudioSession& AudioSession::sharedInstance() {
  static auto* const session = new AudioSession();
  return *session;
}

std::optional<foundation::PlatformError> AudioSession::setCategory(AudioCategory category) {
  std::lock_guard guard(mutex_);
  if (auto failure = std::exchange(categoryFailure_, std::nullopt)) return failure;
  category_ = category;
  return std::nullopt;
}

AudioCategory AudioSession::category() const {
  std::lock_guard guard(mutex_);
  return category_;
}

std::optional<foundation::PlatformError> AudioSession::setActive(bool active) {
  std::lock_guard guard(mutex_);
  if (auto failure = std::exchange(activationFailure_, std::nullopt)) return failure;
  active_ = active;
  return std::nullopt;
}

bool AudioSession::isActive() const {
  std::lock_guard guard(mutex_);
  return active_;
}

void AudioSession::failNextCategoryChange(foundation::PlatformError error) {
  std::lock_guard guard(mutex_);
  categoryFailure_ = std::move(error);
}

void AudioSession::failNextActivation(foundation::PlatformError error) {
  std::lock_guard guard(mutex_);
  activationFailure_ = std::move(error);
}

}  // namespace dobrelant::capture
