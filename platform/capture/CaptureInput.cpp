#include "platform/capture/CaptureInput.h"

namespace dobrelant::capture {

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::make(const std::shared_ptr<CaptureDevice>& device,
                                                             foundation::PlatformError* error) {
  if (!device) {
    if (error) *error = {"CaptureErrorDomain", -11814, "Cannot make an input without a camera"};
    return nullptr;
  }
  if (auto refused = device->openForInput()) {
    if (error) *error = *refused;
    return nullptr;
  }
  return std::make_shared<CaptureDeviceInput>(device);
}

}  // namespace dobrelant::capture
