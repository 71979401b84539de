#include "platform/ui/Device.h"

namespace dobrelant::ui {

Device& Device::current() {
  static Device device;
  return device;
}

void Device::setValue(std::string_view key, long value) {
  std::lock_guard guard(mutex_);
  values_[std::string(key)] = value;
}

long Device::value(std::string_view key) const {
  std::lock_guard guard(mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

}  // namespace dobrelant::ui
