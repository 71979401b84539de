// The camera screen's shutter and the hand-over of each photo to a review screen.
#include "platform/foundation/Console.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PixelLayout.h"
#include "platform/ui/Storyboard.h"
#include "screens/camera/CaptureImageController.h"
#include "screens/camera/LiveCornerGeometry.h"
#include "screens/polygons/PolygonLiveView.h"
#include "screens/review/CropImageController.h"
#include "screens/toast/Toast.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"

namespace dobrelant::screens {

using CaptureSupport = services::Config::CaptureSupport;

void CaptureImageController::ActionCapture(ui::Control&) {
  // After a failed set-up there is no camera behind the photo output; a screen whose session has
  // ended, or that is leaving, takes no more photos.
  if (!loaded_ || setupFailed_ || *sessionClosed_ || isBeingTakenAway()) return;
  if (busyForControls()) return;
  photoUnderWay_ = true;
  setControlsEnabled(false);
  // The screen shows its shutter as it appears, while the camera's start may still be queued: a
  // photo asked for then would fail without a word, so it is asked for once the camera runs.
  if (!captureSession_->isRunning() && cameraStartsUnderWay_ > 0) {
    photoAwaitsCamera_ = true;
    return;
  }
  requestPhoto();
}

void CaptureImageController::requestPhoto() {
  if (auto overlay = polygonLiveView_.lock()) shutterOutline_ = overlay->cropVertices;
  resetCaptureSettings();
  if (auto error = audioSession_.setCategory(capture::AudioCategory::record)) {
    foundation::consoleLine("AudioSession: " + error->description);
  }
  if (!CaptureSupport::CaptureSound()) {
    activateAudioSession();
    captureSound_ = false;
  }
  cameraOutput_->capturePhoto(*captureSettings_, std::static_pointer_cast<CaptureImageController>(shared_from_this()));
}

void CaptureImageController::setAudioSessionActive(bool active) {
  if (auto error = audioSession_.setActive(active)) foundation::consoleLine(error->description);
}

void CaptureImageController::photoOutputDidFinishProcessingPhoto(capture::PhotoOutput&, const capture::CapturePhoto& photo,
                                                                 const std::optional<foundation::PlatformError>& error) {
  if (!captureSound_) deactivateAudioSession();
  if (error) {
    foundation::consoleLine("error occured : " + error->description);
    photoUnderWay_ = false;
    setControlsEnabled(true);
    return;
  }
  const auto& data = photo.fileDataRepresentation();
  if (!data) {
    CaptureSupport::setLastLogInfo("Unable to get image from camera");
    photoUnderWay_ = false;
    setControlsEnabled(true);
    return;
  }
  handlePhoto(*data);
}

void CaptureImageController::handlePhoto(std::vector<std::uint8_t> data) {
  // The photo is taken: the camera stops at once, so that its frames and their detection runs no
  // longer compete for the cores while the photo is decoded, turned, fitted and searched.
  stopSession();
  auto imageView = capturedImage_.lock();
  PhotoFitting fitting{previewView_.lock()->frame().size, imageView->frame().size, videoAspect_,
                       CaptureSupport::DocumentCropping(), CaptureSupport::ColorMode()};
  auto self = std::static_pointer_cast<CaptureImageController>(shared_from_this());
  // The pixel work runs off the main thread, which meanwhile keeps drawing and answering; the screen
  // (held by the task) is let go on the main queue with the result.
  dispatch::Queue::global(dispatch::QoS::userInitiated).async([self, data = std::move(data), fitting]() mutable {
    auto prepared = self->preparePhoto(data, fitting);
    dispatch::Queue::main().async([self = std::move(self), prepared = std::move(prepared)]() mutable {
      self->presentReview(std::move(prepared));
    });
  });
}

CaptureImageController::PreparedPhoto CaptureImageController::preparePhoto(const std::vector<std::uint8_t>& data,
                                                                           const PhotoFitting& fitting) {
  PreparedPhoto prepared;
  // Turned upright while it is decoded: the pixels a turn afterwards would give, without a second
  // photo-sized buffer to fill.
  auto decoded = graphics::decodeImage(data, 1.0, {}, graphics::PixelLayout::upright);
  if (!decoded) {
    prepared.failure = "The photo could not be decoded";
    return prepared;
  }
  graphics::Image photo = services::fixOrientation(*decoded);
  if (fitting.colorMode == services::ColorModes::grayScale) {
    auto grey = services::ImgHelper::shared().ConvertToGrayScale(photo);
    if (!grey) {
      prepared.failure = "The photo could not be turned grey";
      return prepared;
    }
    photo = std::move(*grey);
  }
  prepared.fitted = fitPhoto(photo, fitting);
  // The detection hands its outline to the overlay through the main queue, ahead of the result.
  if (prepared.fitted && fitting.cropping == services::CroppingType::detectOnCapture) {
    updatePolygonWithImage(*prepared.fitted, fitting.shownSize);
  }
  prepared.photo = std::move(photo);
  return prepared;
}

void CaptureImageController::presentReview(PreparedPhoto prepared) {
  // A host that took the screen away while the photo was prepared has ended the session already;
  // a user who chose Cancel meanwhile is leaving, and a review would go with the screen.
  if (*sessionClosed_ || finishesSession_) {
    photoUnderWay_ = false;
    return;
  }
  if (prepared.photo && presentedViewController()) {
    // The shutter shows again while the last review slides away, and the photo can be ready before
    // the slide has ended: its review comes up once that one has gone.
    const std::weak_ptr<CaptureImageController> weakSelf =
        std::static_pointer_cast<CaptureImageController>(shared_from_this());
    afterPresentationEnds([weakSelf, prepared = std::move(prepared)] {
      if (auto screen = weakSelf.lock()) screen->presentReview(prepared);
    });
    return;
  }
  photoUnderWay_ = false;
  if (!prepared.photo) return abandonPhoto(prepared.failure);
  setTorch(false);

  auto review = makeReviewScreen();
  if (!review) {
    LastError = "Review Screen Instanciating Error";
    CaptureSupport::setLastLogInfo(LastError);
    foundation::consoleLine(LastError);
    show_toast(*this, LastError);
    // The user can only go on with a camera that runs again.
    setControlsEnabled(true);
    restartSession();
    return;
  }
  cropVC_ = review;
  review->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
  fillReviewScreen(*review, *prepared.photo, prepared.fitted);
  const std::weak_ptr<CaptureImageController> weakSelf =
      std::static_pointer_cast<CaptureImageController>(shared_from_this());
  review->addImageCallback = addImageCallback;
  review->completedCallBack = [weakSelf] {
    if (auto screen = weakSelf.lock()) screen->completeFromReview();
  };
  review->startAgainCallback = [weakSelf] {
    if (auto screen = weakSelf.lock()) screen->restartSession();
  };
  present(review, true);
  setControlsEnabled(true);
}

void CaptureImageController::abandonPhoto(const std::string& reason) {
  foundation::consoleLine(reason);
  setControlsEnabled(true);
  restartSession();
}

std::shared_ptr<CropImageController> CaptureImageController::makeReviewScreen() {
  if (!storyboard()) return nullptr;
  registerReviewScreenClass();
  return std::dynamic_pointer_cast<CropImageController>(storyboard()->instantiateViewController("cropVC"));
}

std::optional<graphics::Image> CaptureImageController::fitPhoto(const graphics::Image& photo,
                                                                const PhotoFitting& fitting) {
  const graphics::Size previewSize = fitting.previewSize;
  if (previewSize.height <= 0) return std::nullopt;
  auto& helper = services::ImgHelper::shared();
  // The live outline was found on the video frames, and a camera's video may show less of the
  // sensor than its photos (16:9 video from a 4:3 sensor): the photo is first cut to the part the
  // video showed, so that the outline lands on the page and not beside it.
  std::optional<graphics::Image> shown = photo;
  if (fitting.cropping == services::CroppingType::liveDetection && fitting.videoAspect) {
    shown = helper.cropToAspectRatio(photo, *fitting.videoAspect);
  }
  return shown ? helper.cropToAspectRatio(*shown, previewSize.width / previewSize.height) : std::nullopt;
}

void CaptureImageController::fillReviewScreen(CropImageController& review, const graphics::Image& photo,
                                              const std::optional<graphics::Image>& fitted) {
  review.InitialCropRect = RectangleView_.lock()->frame();
  if (!fitted) {
    review.Image = photo;
    LastError = "Unable to fit captured image in the View";
    foundation::consoleLine(LastError);
    show_toast(*this, LastError);
    return;
  }
  auto imageView = capturedImage_.lock();
  imageView->setImage(*fitted);
  // The guide and the outline are points of this view; the review screen's image view has another
  // frame and carries them over through the photo both views show.
  review.InitialCropViewSize = imageView->frame().size;
  const auto cropping = CaptureSupport::DocumentCropping();
  if (cropping == services::CroppingType::detectOnCapture || cropping == services::CroppingType::liveDetection) {
    const std::vector<graphics::Point> vertices = cropping == services::CroppingType::liveDetection && shutterOutline_
                                                      ? *shutterOutline_
                                                      : polygonLiveView_.lock()->cropVertices;
    review.InitialCropVertices = vertices;
    review.croppedImage =
        services::ImgHelper::shared().perspectiveCrop(vertices, *imageView, rectToPoints(*review.InitialCropRect));
  } else {
    review.croppedImage = *fitted;
  }
  review.Image = *fitted;
}

}  // namespace dobrelant::screens
