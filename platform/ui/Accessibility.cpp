#include "platform/ui/Accessibility.h"

#include <map>
#include <mutex>
#include <vector>

namespace dobrelant::ui {
namespace {

struct Observers {
  std::mutex lock;
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::shared_ptr<const AccessibilityObserver>> byId;  // ids rise: the order of adding
};

Observers& observers() {
  static Observers shared;
  return shared;
}

}  // namespace

AccessibilityObservation::~AccessibilityObservation() {
  Observers& all = observers();
  std::lock_guard guard(all.lock);
  all.byId.erase(id_);
}

std::unique_ptr<AccessibilityObservation> observeAccessibilityNotifications(AccessibilityObserver observer) {
  Observers& all = observers();
  std::lock_guard guard(all.lock);
  const std::uint64_t id = all.nextId++;
  all.byId.emplace(id, std::make_shared<const AccessibilityObserver>(std::move(observer)));
  return std::make_unique<AccessibilityObservation>(id);
}

void postAccessibilityNotification(AccessibilityNotification notification, std::shared_ptr<View> argument) {
  // Called outside the lock, so an observer can register or leave without deadlocking.
  std::vector<std::shared_ptr<const AccessibilityObserver>> current;
  {
    Observers& all = observers();
    std::lock_guard guard(all.lock);
    for (const auto& [id, observer] : all.byId) current.push_back(observer);
  }
  for (const auto& observer : current) (*observer)(notification, argument);
}

}  // namespace dobrelant::ui
