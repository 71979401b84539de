#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/Export.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

class View;

// What a screen tells assistive technology. `screenChanged`: a new element took over much of the
// screen (a toast, a presented screen), and the argument, when given, is where focus should go.
enum class AccessibilityNotification { screenChanged };

using AccessibilityObserver = std::function<void(AccessibilityNotification, const std::shared_ptr<View>& argument)>;

// Keeps an observer registered while it lives; it is removed when this goes.
class DOBRELANT_EXPORT AccessibilityObservation {
 public:
  explicit AccessibilityObservation(std::uint64_t id) : id_(id) {}
  ~AccessibilityObservation();
  AccessibilityObservation(const AccessibilityObservation&) = delete;
  AccessibilityObservation& operator=(const AccessibilityObservation&) = delete;

 private:
  std::uint64_t id_;
};

// Registers an observer for every notification posted from now on (a screen reader bridge of the
// host, or a test). Observers are called on the posting thread, in the order they were added.
DOBRELANT_EXPORT std::unique_ptr<AccessibilityObservation> observeAccessibilityNotifications(
    AccessibilityObserver observer);

// Tells every observer. Safe from any thread; an observer may add or remove observers.
DOBRELANT_EXPORT void postAccessibilityNotification(AccessibilityNotification notification,
                                                    std::shared_ptr<View> argument);

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
