#pragma once
#include <memory>

#include "platform/capture/CaptureDevice.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::capture {

// Something a capture session takes pictures from.
class CaptureInput {
 public:
  virtual ~CaptureInput() = default;
};

// An input made from a camera.
class CaptureDeviceInput : public CaptureInput {
 public:
  // Null, with the camera's reason in `error`, when the camera cannot give an input now.
  static std::shared_ptr<CaptureDeviceInput> make(const std::shared_ptr<CaptureDevice>& device,
                                                  foundation::PlatformError* error = nullptr);

  explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}
  const std::shared_ptr<CaptureDevice>& device() const { return device_; }

 private:
  std::shared_ptr<CaptureDevice> device_;
};

}  // namespace dobrelant::capture

DOBRELANT_PUBLIC_END
