#pragma once
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace dobrelant::ui {

// Device orientations by the platform's numbering.
enum class DeviceOrientation { unknown = 0, portrait = 1, portraitUpsideDown = 2, landscapeLeft = 3, landscapeRight = 4 };

// The current device: values set by key, of which "orientation" is the device's orientation.
class Device {
 public:
  static Device& current();

  void setValue(std::string_view key, long value);
  long value(std::string_view key) const;
  DeviceOrientation orientation() const { return static_cast<DeviceOrientation>(value("orientation")); }

 private:
  Device() = default;
  mutable std::mutex mutex_;
  std::map<std::string, long, std::less<>> values_{{"orientation", 1}};
};

}  // namespace dobrelant::ui
