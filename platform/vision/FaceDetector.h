#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/PlatformError.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::vision {

// One face in the upright image, in pixels. A landmark the detector could not place is absent.
// Left and right are as the image shows them.
struct DetectedFace {
  graphics::Rect frame;
  std::optional<graphics::Point> leftEye;
  std::optional<graphics::Point> rightEye;
  std::optional<graphics::Point> noseBase;
  std::optional<graphics::Point> leftMouth;
  std::optional<graphics::Point> rightMouth;
};

struct FaceDetectorOptions {
  enum class PerformanceMode { fast, accurate };
  PerformanceMode performanceMode = PerformanceMode::fast;
  bool allLandmarks = false;
  bool allClassifications = false;
  // The smallest face to look for, as a fraction of the image's shorter side.
  double minFaceSize = 0.1;
};

// Exactly one of the two is set: the faces found (possibly none) or what went wrong.
using FaceDetectionCompletion =
    std::function<void(std::optional<std::vector<DetectedFace>>, std::optional<foundation::PlatformError>)>;

// An on-device face detector. process() returns at once; the detection runs on the detector's own
// serial queue (its models are used by one image at a time) and the completion runs on the main
// queue. The detector stays alive until every completion has run.
class FaceDetector : public std::enable_shared_from_this<FaceDetector> {
 public:
  explicit FaceDetector(FaceDetectorOptions options);
  virtual ~FaceDetector() = default;
  FaceDetector(const FaceDetector&) = delete;
  FaceDetector& operator=(const FaceDetector&) = delete;

  const FaceDetectorOptions& options() const { return options_; }

  // The image must be upright (orientation up); its pixels are read, its scale is ignored.
  void process(graphics::Image upright, FaceDetectionCompletion completion);

 protected:
  // Runs on the detector's queue. Fills `error` and returns nothing when detection fails.
  virtual std::vector<DetectedFace> detect(const graphics::Image& upright, foundation::PlatformError& error) = 0;

 private:
  FaceDetectorOptions options_;
  std::shared_ptr<dispatch::Queue> queue_;
};

}  // namespace dobrelant::vision

DOBRELANT_PUBLIC_END
