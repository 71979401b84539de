#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/PlatformError.h"
#include "platform/graphics/Image.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::capture {

// Camera positions and torch modes by the platform's numbering.
enum class DevicePosition { unspecified = 0, back = 1, front = 2 };
enum class TorchMode { off = 0, on = 1, automatic = 2 };

// A camera. Frames come as the sensor stores them (a phone held upright gets landscape pixels),
// with the orientation that shows them upright. Virtual cameras implement it today; a V4L2
// camera would implement the same frame and still calls.
class CaptureDevice {
 public:
  virtual ~CaptureDevice() = default;

  virtual std::string uniqueID() const = 0;
  virtual std::string localizedName() const = 0;
  virtual DevicePosition position() const = 0;
  virtual bool hasTorch() const = 0;
  virtual bool hasFlash() const = 0;
  virtual double frameRate() const = 0;
  virtual graphics::Orientation sensorOrientation() const = 0;

  // A still photo: its sensor pixels, or an error; neither when the camera took no picture.
  struct Still {
    std::optional<graphics::Bitmap> pixels;
    std::optional<foundation::PlatformError> error;
  };

  // The next video frame, in sensor pixels; nullopt when the camera has nothing to give.
  virtual std::optional<graphics::Bitmap> captureFrame() = 0;
  virtual Still captureStill() = 0;
  // Whether an input can be made from the camera now (it may be busy or refused).
  virtual std::optional<foundation::PlatformError> openForInput() { return std::nullopt; }
  // Whether a session takes the camera's input, and a photo output beside it (a camera in use
  // elsewhere, or one without still capture, is refused).
  virtual bool refusesSessionInput() const { return false; }
  virtual bool refusesPhotoOutput() const { return false; }

  // Configuration (the torch) needs the lock; a refused lock answers the error.
  std::optional<foundation::PlatformError> lockForConfiguration();
  void unlockForConfiguration();
  bool isLockedForConfiguration() const;
  TorchMode torchMode() const;
  // Ignored unless locked and the camera has a torch; answers whether the mode was set.
  bool setTorchMode(TorchMode mode);

  // The cameras the platform offers, in its order. Hosts and tests install them; a null camera
  // among them (one that could not be made) is left out, with a console line.
  static void setAvailableDevices(std::vector<std::shared_ptr<CaptureDevice>> devices);
  static std::vector<std::shared_ptr<CaptureDevice>> devices();
  // The default video camera: the first back camera, else the first camera; or none.
  static std::shared_ptr<CaptureDevice> defaultDevice();
  // The default wide-angle camera at a position, or none.
  static std::shared_ptr<CaptureDevice> defaultDevice(DevicePosition position);

 protected:
  virtual std::optional<foundation::PlatformError> refuseLock() { return std::nullopt; }

 private:
  mutable std::mutex mutex_;
  bool locked_ = false;
  TorchMode torch_ = TorchMode::off;
};

}  // namespace dobrelant::capture

DOBRELANT_PUBLIC_END
