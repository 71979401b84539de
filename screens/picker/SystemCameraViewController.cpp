#include "screens/picker/SystemCameraViewController.h"

#include <mutex>
#include <utility>

#include "platform/foundation/Console.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Storyboard.h"
#include "screens/review/CapturedPageCount.h"
#include "screens/review/CropImageController.h"
#include "screens/review/ForcePortrait.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"

namespace dobrelant::screens {

namespace {

using services::CaptureModes;
using services::Config;

constexpr const char* kReviewScene = "cropVC";
constexpr const char* kStoryboardName = "MainActivity";
constexpr const char* kNoImageMessage = "ERROR in Image Captured";
// Only this value of the camera setting picks the rear camera here; the own camera screen reads
// the same setting its own way.
constexpr std::int64_t kRearCameraToggle = 2;
// The review screen's editor starts from a square of this side at this fraction of the view.
constexpr double kGuideSide = 200;
constexpr double kGuideOffset = 0.3;

}  // namespace

SystemCameraViewController::SystemCameraViewController()
    : cameraVC_(std::make_shared<picker::ImagePickerController>()), cropVC_(std::make_shared<CropImageController>()) {}

SystemCameraViewController::~SystemCameraViewController() = default;

void SystemCameraViewController::viewDidLoad() {
  forcePortrait();
  ui::ViewController::viewDidLoad();
}

void SystemCameraViewController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  // Taken away while it was still coming up, the screen hears that it appeared only after its
  // session has ended, or while it leaves: a picker then would stay behind over a screen that is gone.
  if (sessionEnded_ || isBeingDismissed()) return;
  if (!workDone_) {
    presentImagePicker();
    workDone_ = true;
  }
}

void SystemCameraViewController::presentImagePicker() {
  const CaptureModes mode = Config::CaptureSupport::CaptureMode();
  if (mode == CaptureModes::systemCamera) {
    cameraVC_->setSourceType(picker::SourceType::camera);
    cameraVC_->setCameraDevice(Config::CaptureSupport::CameraToggle() == kRearCameraToggle
                                   ? picker::CameraDevice::rear
                                   : picker::CameraDevice::front);
    cameraVC_->setShowsCameraControls(true);
  } else if (mode == CaptureModes::photoLibrary) {
    cameraVC_->setSourceType(picker::SourceType::photoLibrary);
  }
  cameraVC_->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
  cameraVC_->setDelegate(std::dynamic_pointer_cast<SystemCameraViewController>(shared_from_this()));
  cameraVC_->setAllowsEditing(false);
  present(cameraVC_, true);
}

void SystemCameraViewController::imagePickerControllerDidFinishPicking(picker::ImagePickerController& picker,
                                                                       const picker::MediaInfo& info) {
  // A pick that reaches a screen being taken away (or whose session has ended) goes with it: a
  // review screen shown now would stay behind in the window, over nothing.
  if (sessionEnded_ || isBeingTakenAway()) return;
  if (!info.originalImage || info.originalImage->empty()) {
    foundation::consoleLine(kNoImageMessage);
    // Nothing to review: offer the picker again once it has gone, so the user can pick another
    // image or cancel, and the session never stays on a screen without controls.
    rearmImagePicker();
    picker.dismiss(true);
    return;
  }
  image_ = services::fixOrientation(*info.originalImage);

  registerReviewScreenClass();
  auto board = storyboard() ? storyboard() : ui::Storyboard::load(kStoryboardName, ui::Bundle::library());
  auto review = board ? std::dynamic_pointer_cast<CropImageController>(board->instantiateViewController(kReviewScene))
                      : nullptr;
  if (!review) return;
  cropVC_ = review;

  const graphics::Rect frame = view()->frame();
  review->InitialCropRect = graphics::Rect{{kGuideOffset * frame.width(), kGuideOffset * frame.height()},
                                           {kGuideSide, kGuideSide}};
  review->croppedImage = image_;
  review->Image = image_;
  review->addImageCallback = addImageCallback;
  std::weak_ptr<SystemCameraViewController> weakSelf =
      std::dynamic_pointer_cast<SystemCameraViewController>(shared_from_this());
  review->completedCallBack = [weakSelf] {
    if (auto self = weakSelf.lock()) self->finishAndDismiss();
  };
  review->startAgainCallback = [weakSelf] {
    if (auto self = weakSelf.lock()) self->rearmImagePicker();
  };
  review->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);

  // The picker leaves on the next turn of the main queue; the review screen follows it then,
  // since a screen shows one presented screen at a time.
  picker.dismiss(false, [weakSelf, review] {
    if (auto self = weakSelf.lock()) self->present(review, true);
  });
}

void SystemCameraViewController::imagePickerControllerDidCancel(picker::ImagePickerController& picker) {
  endSession();
  // The picker slides away and this screen, which shows nothing of its own, then goes at once.
  // Leaving first would take the picker along without its animation.
  std::weak_ptr<SystemCameraViewController> weakSelf =
      std::dynamic_pointer_cast<SystemCameraViewController>(shared_from_this());
  picker.dismiss(true, [weakSelf] {
    if (auto self = weakSelf.lock()) self->leaveWithoutAnimation();
  });
}

void SystemCameraViewController::finishAndDismiss() {
  endSession();
  leaveWithoutAnimation();
}

void SystemCameraViewController::endSession() {
  if (std::exchange(sessionEnded_, true)) return;
  // Every ending leaves the count at zero, a host's dismissal through a review screen that was
  // still leaving included; an ending heard again later must not reach the next session's count.
  capturedPageCount = 0;
  if (saveImageCallback) saveImageCallback();
}

// However the screen leaves the window (the host takes it away, or the screen it was presented
// over, or replaces the window's root), the session ends with it, with the pages saved so far: the
// picker on top reports no cancel when another takes it away, and a review screen on top may be
// mid-way through its page.
void SystemCameraViewController::viewWillLeaveWindow() {
  ui::ViewController::viewWillLeaveWindow();
  endSession();
}

void SystemCameraViewController::leaveWithoutAnimation() {
  // Asked of the presenter, so that this screen leaves together with the picker or review screen
  // it may still show; asked of this screen, only that one would go.
  if (auto presenter = presentingViewController()) {
    presenter->dismiss(false);
  } else {
    dismiss(false);
  }
}

void registerSystemCameraScreenClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::Storyboard::registerControllerClass("SystemCameraViewController",
                                            [] { return std::make_shared<SystemCameraViewController>(); });
  });
}

}  // namespace dobrelant::screens
