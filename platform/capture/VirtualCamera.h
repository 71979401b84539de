#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/CaptureDevice.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::capture {

// A camera fed by pictures: an image file, a folder of images (shown in name order, round and
// round) or a scene drawn for each frame. Pictures are what the user sees, upright; the camera
// turns them into sensor pixels by its sensor orientation.
class VirtualCamera : public CaptureDevice {
 public:
  using Scene = std::function<graphics::Image(std::uint64_t frameIndex)>;

  struct Options {
    std::string name = "Virtual Camera";
    DevicePosition position = DevicePosition::back;
    bool hasTorch = true;
    bool hasFlash = true;
    double frameRate = 30;
    graphics::Orientation sensorOrientation = graphics::Orientation::right;
    // Where photos come from when the sensor gives stills larger than its video frames; photos
    // show the scene's picture otherwise.
    Scene stillScene = {};
  };

  // What goes wrong next, for exercising the screens' failure roads.
  struct Faults {
    std::optional<foundation::PlatformError> input;          // making a device input
    std::optional<foundation::PlatformError> configuration;  // locking for configuration
    std::optional<foundation::PlatformError> photo;          // the next photo fails
    bool photoWithoutData = false;                           // the next photo has no picture
    bool sessionRefusesInput = false;                        // sessions do not take its input
    bool sessionRefusesPhotoOutput = false;                  // nor a photo output beside it
  };

  VirtualCamera(Scene scene, Options options);

  // Null when no picture can be read, with the reason in `error`: the file cannot be opened (the
  // system's reason, such as "No such file or directory") or holds no JPEG or PNG picture.
  static std::shared_ptr<VirtualCamera> fromImageFile(const std::filesystem::path& path, Options options,
                                                      std::string* error = nullptr);
  static std::shared_ptr<VirtualCamera> fromFolder(const std::filesystem::path& folder, Options options,
                                                   std::string* error = nullptr);

  std::string uniqueID() const override { return options_.name + "#" + std::to_string(static_cast<int>(options_.position)); }
  std::string localizedName() const override { return options_.name; }
  DevicePosition position() const override { return options_.position; }
  bool hasTorch() const override { return options_.hasTorch; }
  bool hasFlash() const override { return options_.hasFlash; }
  double frameRate() const override { return options_.frameRate; }
  graphics::Orientation sensorOrientation() const override { return options_.sensorOrientation; }

  std::optional<graphics::Bitmap> captureFrame() override;
  Still captureStill() override;
  std::optional<foundation::PlatformError> openForInput() override;
  bool refusesSessionInput() const override;
  bool refusesPhotoOutput() const override;

  void setFaults(Faults faults);
  std::uint64_t framesDelivered() const;

 protected:
  std::optional<foundation::PlatformError> refuseLock() override;

 private:
  std::optional<graphics::Bitmap> sensorPixels(const Scene& scene, std::uint64_t index) const;

  Scene scene_;
  Options options_;
  mutable std::mutex mutex_;
  std::uint64_t frameIndex_ = 0;
  Faults faults_;
};

}  // namespace dobrelant::capture

DOBRELANT_PUBLIC_END
