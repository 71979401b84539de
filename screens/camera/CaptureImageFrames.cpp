// The camera screen's frame pipeline and its live corner validation.
#include "platform/capture/CaptureInput.h"
#include "platform/foundation/Console.h"
#include "screens/camera/CaptureImageController.h"
#include "screens/camera/LiveCornerGeometry.h"
#include "screens/polygons/PolygonLiveView.h"
#include "services/core/Config.h"
#include "services/corner/CornerInferenceEngine.h"
#include "services/imghelper/ImgHelper.h"

namespace dobrelant::screens {

using CaptureSupport = services::Config::CaptureSupport;

namespace {

// The last reference to the screen may be held by a background task; the screen owns views and
// the queue that task may run on, so it is always let go on the main queue.
void releaseOnMain(std::shared_ptr<CaptureImageController> screen) {
  dispatch::Queue::main().async([screen = std::move(screen)] {});
}

}  // namespace

void CaptureImageController::captureOutput(capture::VideoDataOutput&, const capture::SampleBuffer& sampleBuffer,
                                           const capture::CaptureConnection& connection) {
  if (!sampleBuffer.pixelBuffer || sampleBuffer.pixelBuffer->width <= 0) return;
  auto self = std::static_pointer_cast<CaptureImageController>(shared_from_this());
  const std::weak_ptr<CaptureImageController> weakSelf = self;

  bool filming = false;
  dispatch::Queue::main().sync([&] {
    // A frame that the camera delivered before the user switched away from it waited here for the
    // switch to end: it is neither shown nor searched.
    filming = filmsNow(connection);
    if (filming) makePreviewFrame(sampleBuffer.pixelBuffer);
  });
  if (!filming) {
    releaseOnMain(std::move(self));
    return;
  }

  if (CaptureSupport::DocumentCropping() == services::CroppingType::liveDetection) {
    ++detectionsUnderWay_;
    dispatch::Queue::global().async([weakSelf] {
      if (auto screen = weakSelf.lock()) {
        screen->updatePolygonFromFrame();
        // Queued behind the outline the run handed to the main queue, if any; it also lets the
        // screen go there.
        dispatch::Queue::main().async([screen = std::move(screen)] { --screen->detectionsUnderWay_; });
      }
    });
  }
  if (CaptureSupport::ColorMode() == services::ColorModes::grayScale) {
    const graphics::Image colour = orignalFrame();
    if (auto grey = services::ImgHelper::shared().ConvertToGrayScale(colour)) {
      std::lock_guard guard(detectionInputMutex_);
      // The next camera's first frame may have come in meanwhile (a switch on the main thread).
      if (orignalFrame_.bitmap() == colour.bitmap()) orignalFrame_ = std::move(*grey);
    }
  }
  dispatch::Queue::main().async([weakSelf] {
    if (auto screen = weakSelf.lock()) screen->refreshPreview();
  });
  releaseOnMain(std::move(self));
}

bool CaptureImageController::filmsNow(const capture::CaptureConnection& connection) const {
  // A frame that does not name its camera is taken as the session's.
  if (connection.deviceUniqueID.empty()) return true;
  const auto inputs = captureSession_->inputs();
  const auto input = inputs.empty() ? nullptr : std::dynamic_pointer_cast<capture::CaptureDeviceInput>(inputs.front());
  return input && input->device()->uniqueID() == connection.deviceUniqueID;
}

void CaptureImageController::makePreviewFrame(const std::shared_ptr<const graphics::Bitmap>& pixels) {
  auto imageView = capturedImage_.lock();
  if (!imageView) return;
  const graphics::Size viewSize = imageView->frame().size;
  if (viewSize.width <= 0 || viewSize.height <= 0) return;
  const graphics::Image upright = services::fixOrientation(graphics::Image(pixels, 1.0, graphics::Orientation::right));
  videoAspect_ = upright.size().width / upright.size().height;
  auto frame = services::ImgHelper::shared().cropToAspectRatio(upright, viewSize.width / viewSize.height);
  // A frame that cannot be cut to the view's shape is dropped; the previous one stays on screen.
  if (!frame) return;
  std::lock_guard guard(detectionInputMutex_);
  orignalFrame_ = std::move(*frame);
  frameCamera_ = throttle_.camera();
  capturedFrameSize_ = viewSize;
}

void CaptureImageController::refreshPreview() {
  if (auto overlay = polygonLiveView_.lock()) overlay->setNeedsDisplay();
  if (auto imageView = capturedImage_.lock()) imageView->setImage(orignalFrame());
  if (!CaptureSupport::EnableFlash()) {
    setTorch(false);
  } else if (cameraposition_ == 1) {
    setTorch(true);
  }
}

void CaptureImageController::updatePolygonFromFrame() {
  graphics::Image frame;
  graphics::Size frameSize;
  LiveCornerThrottle::CameraSwitchCount camera = 0;
  {
    std::lock_guard guard(detectionInputMutex_);
    frame = orignalFrame_;
    frameSize = capturedFrameSize_.value_or(graphics::Size{});
    camera = frameCamera_;
  }
  updatePolygon(frame, frameSize, camera);
}

void CaptureImageController::updatePolygonWithImage(const graphics::Image& image, graphics::Size frameSize) {
  updatePolygon(image, frameSize, throttle_.camera());
}

void CaptureImageController::updatePolygon(const graphics::Image& image, graphics::Size frameSize,
                                           LiveCornerThrottle::CameraSwitchCount camera) {
  auto decision = throttle_.begin(camera);
  if (!decision) return;
  if (decision->heldOutline) {
    setOverlayVertices(std::move(*decision->heldOutline), camera);
    return;
  }
  auto outline = detectGuidedCorners(image, frameSize);
  // Without a guide (before the first layout pass) there is nothing to validate against.
  if (!outline) return;
  if (throttle_.complete(*decision, *outline)) setOverlayVertices(std::move(*outline), camera);
}

std::optional<std::vector<graphics::Point>> CaptureImageController::detectGuidedCorners(const graphics::Image& image,
                                                                                         graphics::Size frameSize) {
  std::optional<graphics::Rect> guide;
  const services::CornerInferenceEngine* engine = nullptr;
  {
    std::lock_guard guard(detectionInputMutex_);
    guide = boundingRect_;
    engine = cornerDetectionEngine_;
  }
  if (!guide) return std::nullopt;
  if (!engine) return rectToPoints(*guide);
  // The engine answers in the analysed image's points; the outline lives in the points of the
  // view that shows that image, whatever the image's resolution.
  const auto points = imagePointsToView(engine->detectCorners(image), image.size(), frameSize);
  if (!points) return rectToPoints(*guide);
  return guidedOutline(*points, *guide);
}

void CaptureImageController::setOverlayVertices(std::vector<graphics::Point> vertices,
                                                LiveCornerThrottle::CameraSwitchCount camera) {
  if (dispatch::isMainThread()) {
    // Switches happen on the main thread: an outline handed over before one arrives after it.
    if (!throttle_.films(camera)) return;
    if (auto overlay = polygonLiveView_.lock()) overlay->cropVertices = std::move(vertices);
    return;
  }
  const std::weak_ptr<CaptureImageController> weakSelf =
      std::static_pointer_cast<CaptureImageController>(shared_from_this());
  dispatch::Queue::main().async([weakSelf, vertices = std::move(vertices), camera]() mutable {
    if (auto screen = weakSelf.lock()) screen->setOverlayVertices(std::move(vertices), camera);
  });
}

void CaptureImageController::showGuideForNextCamera() {
  const auto cropping = CaptureSupport::DocumentCropping();
  const std::vector<graphics::Point> guide = rectToPoints(guideRect());
  throttle_.switchCamera(guide);
  // Without document cropping the overlay is never given an outline.
  if (cropping != services::CroppingType::detectOnCapture && cropping != services::CroppingType::liveDetection) return;
  if (auto overlay = polygonLiveView_.lock()) {
    overlay->cropVertices = guide;
    overlay->setNeedsDisplay();
  }
}

}  // namespace dobrelant::screens
