#pragma once
#include <filesystem>
#include <memory>

#include "platform/vision/FaceDetector.h"
#include "services/inference/tflite/Interpreter.h"

namespace dobrelant::faces {

// The on-device face detector: a three-stage MTCNN cascade (P-Net proposes, R-Net refines, O-Net
// places the box and five landmarks) run on the project's TensorFlow Lite runner. The networks are
// read from the "face_detector" folder of the library's resource bundle on first use, so a missing
// model shows up as a detection error rather than a failed construction.
class MtcnnFaceDetector final : public vision::FaceDetector {
 public:
  static std::shared_ptr<MtcnnFaceDetector> make(vision::FaceDetectorOptions options);
  static std::shared_ptr<MtcnnFaceDetector> make(vision::FaceDetectorOptions options, std::filesystem::path modelFolder);
  ~MtcnnFaceDetector() override;

  // Reads the three networks and checks that the cascade can feed and read them, unless that was
  // done already; false with the reason in `error` when a network is missing, unreadable or not one
  // the cascade can run. The face service calls it when it starts, so a broken network fails the
  // start rather than every detection after it.
  bool loadNetworks(foundation::PlatformError& error);

  // Synchronous detection on the calling thread, for measurements and the asynchronous entry.
  std::vector<vision::DetectedFace> detectNow(const graphics::Image& upright, foundation::PlatformError& error);

 protected:
  std::vector<vision::DetectedFace> detect(const graphics::Image& upright, foundation::PlatformError& error) override;

 private:
  struct Networks;
  MtcnnFaceDetector(vision::FaceDetectorOptions options, std::filesystem::path modelFolder);
  bool openNetworks(foundation::PlatformError& error);  // with networks_->lock held

  std::filesystem::path modelFolder_;
  std::unique_ptr<Networks> networks_;
};

}  // namespace dobrelant::faces
