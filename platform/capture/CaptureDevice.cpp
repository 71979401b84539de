#include "platform/capture/CaptureDevice.h"

#include "platform/foundation/Console.h"

namespace dobrelant::capture {

namespace {
std::mutex registryMutex;
std::vector<std::shared_ptr<CaptureDevice>>& registry() {
  static auto* const devices = new std::vector<std::shared_ptr<CaptureDevice>>();
  return *devices;
}
}  // namespace

std::optional<foundation::PlatformError> CaptureDevice::lockForConfiguration() {
  if (auto refused = refuseLock()) return refused;
  std::lock_guard guard(mutex_);
  locked_ = true;
  return std::nullopt;
}

void CaptureDevice::unlockForConfiguration() {
  std::lock_guard guard(mutex_);
  locked_ = false;
}

bool CaptureDevice::isLockedForConfiguration() const {
  std::lock_guard guard(mutex_);
  return locked_;
}

TorchMode CaptureDevice::torchMode() const {
  std::lock_guard guard(mutex_);
  return torch_;
}

bool CaptureDevice::setTorchMode(TorchMode mode) {
  if (!hasTorch()) return false;
  std::lock_guard guard(mutex_);
  if (!locked_) return false;
  torch_ = mode;
  return true;
}

void CaptureDevice::setAvailableDevices(std::vector<std::shared_ptr<CaptureDevice>> devices) {
  // A camera that could not be made (VirtualCamera::fromImageFile of a missing file) is no camera:
  // the screens look for one among those that are there.
  const auto missing = std::erase(devices, nullptr);
  if (missing > 0) foundation::consoleLine("A camera that could not be made is left out of the available cameras");
  std::lock_guard guard(registryMutex);
  registry() = std::move(devices);
}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::devices() {
  std::lock_guard guard(registryMutex);
  return registry();
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDevice() {
  auto all = devices();
  if (auto back = defaultDevice(DevicePosition::back)) return back;
  return all.empty() ? nullptr : all.front();
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDevice(DevicePosition position) {
  for (auto& d : devices()) {
    if (d->position() == position) return d;
  }
  return nullptr;
}

}  // namespace dobrelant::capture
