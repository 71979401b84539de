// The camera screen's flash, torch, camera switch and finishing controls.
#include <algorithm>
#include <string>

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureInput.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Bundle.h"
#include "screens/camera/CaptureImageController.h"
#include "screens/camera/FinishingMessage.h"
#include "screens/review/CapturedPageCount.h"
#include "screens/toast/Toast.h"
#include "services/core/Config.h"

namespace dobrelant::screens {

using CaptureSupport = services::Config::CaptureSupport;

namespace {

void reportToLog(const std::string& text) {
  CaptureSupport::setLastLogInfo(text);
  foundation::consoleLine(text);
}

}  // namespace

void CaptureImageController::setControlsEnabled(bool enabled) {
  if (toggleCameraButton_) toggleCameraButton_->setEnabled(enabled);
  if (auto flash = btnToggleFlash_.lock()) flash->setEnabled(enabled);
  if (auto cancel = btnCancel_.lock()) cancel->setEnabled(enabled);
  if (auto shutter = btnCapture_.lock()) shutter->setEnabled(enabled);
}

void CaptureImageController::setTorch(bool on) {
  const auto camera = capture::CaptureDevice::defaultDevice();
  if (!camera) return;
  if (!camera->hasTorch()) return reportToLog("Torch is not available");
  if (camera->lockForConfiguration()) return reportToLog("Torch could not be used");
  camera->setTorchMode(on ? capture::TorchMode::on : capture::TorchMode::off);
  camera->unlockForConfiguration();
}

void CaptureImageController::ActionFlash(ui::Control&) {
  if (!loaded_ || setupFailed_) return;
  if (cameraposition_ != 1) return reportToLog("Unable to open flash");
  const auto camera = capture::CaptureDevice::defaultDevice();
  if (!camera) return;
  if (!camera->hasFlash() && !camera->hasTorch()) return reportToLog("Unable to access flash");
  const bool on = !CaptureSupport::EnableFlash();
  CaptureSupport::setEnableFlash(on);
  setTorch(on);
  flashImage_.lock()->setImage(ui::Bundle::library().image(on ? "FlashOn" : "FlashOff"));
}

void CaptureImageController::presentCamera(ui::Control&) {
  // After a failed set-up the session may have no input to switch from; a screen whose session
  // has ended, or that is leaving, starts no camera.
  if (!loaded_ || setupFailed_ || *sessionClosed_ || isBeingTakenAway() || captureSession_->inputs().empty()) return;
  if (busyForControls()) return;
  const auto first = std::dynamic_pointer_cast<capture::CaptureDeviceInput>(captureSession_->inputs().front());
  const int newPosition = !first || first->device()->position() == capture::DevicePosition::back ? 2 : 1;
  // A device with a camera on one side only has nothing to switch to: stopping the camera in use
  // would leave the screen without any.
  const auto cameras = capture::CaptureDevice::devices();
  if (std::none_of(cameras.begin(), cameras.end(),
                   [&](const auto& camera) { return static_cast<int>(camera->position()) == newPosition; })) {
    return;
  }
  setControlsEnabled(false);
  if (captureSession_->isRunning()) captureSession_->stopRunning();
  showGuideForNextCamera();
  cameraposition_ = newPosition;
  // The torch is the back camera's: it goes out when the front camera takes over (the flash
  // setting stays, and the back camera's frames light it again on the way back).
  if (cameraposition_ == 2) setTorch(false);

  for (const auto& camera : cameras) {
    if (static_cast<int>(camera->position()) != cameraposition_) continue;
    foundation::PlatformError error;
    const auto input = capture::CaptureDeviceInput::make(camera, &error);
    if (!input) {
      // A camera that refuses an input is skipped; the session keeps what it had.
      foundation::consoleLine(error.description);
      continue;
    }
    if (!captureSession_->inputs().empty()) {
      for (const auto& output : captureSession_->outputs()) captureSession_->removeOutput(output);
      for (const auto& old : captureSession_->inputs()) captureSession_->removeInput(old);
    }
    captureSession_->addInput(input);
    cameraOutput_ = std::make_shared<capture::PhotoOutput>();
    if (captureSession_->canAddOutput(cameraOutput_)) {
      captureSession_->addOutput(cameraOutput_);
    } else {
      foundation::consoleLine("Could not add still image output to capture session");
    }
    attachVideoOutput(std::nullopt);
    captureSession_->startRunning();
  }
  if (captureSession_->isRunning()) {
    setControlsEnabled(true);
  } else if (auto cancel = btnCancel_.lock()) {
    // The user must still be able to leave the screen.
    cancel->setEnabled(true);
  }
}

bool CaptureImageController::busyForControls() const {
  // A touch cannot reach the shutter or the switch then: they are disabled, or a review screen
  // covers them (one that is sliding away uncovers them). A host that sends the actions by
  // name can; what they would start would meet a stopped camera, or a second photo whose review
  // could not be shown, or a session about to end.
  const auto presented = presentedViewController();
  return photoUnderWay_ || finishesSession_ || (presented && !presented->isBeingDismissed());
}

void CaptureImageController::ActionSave(ui::Control&) {
  // Sent again by name: the session's end is under way already.
  if (finishesSession_) return;
  finishesSession_ = true;
  setControlsEnabled(false);
  if (CaptureSupport::ShowCaptureCountAndLimit()) {
    const std::weak_ptr<CaptureImageController> weakSelf =
        std::static_pointer_cast<CaptureImageController>(shared_from_this());
    show_toast(*this, finishingMessage(capturedPageCount), [weakSelf](bool) {
      if (auto screen = weakSelf.lock()) screen->completeCaptureAfterToast();
    });
  } else {
    endSession(true);
    setTorch(false);
  }
  capturedPageCount = 0;
}

void CaptureImageController::completeCaptureAfterToast() {
  // The host took the screen away while the message showed and the session ended then; the count
  // may be the next session's by now.
  if (*sessionClosed_) return;
  capturedPageCount = 0;
  endSession(true);
  setTorch(false);
}

void CaptureImageController::completeFromReview() { endSession(false); }

void CaptureImageController::closeSession() {
  if (sessionClosed_->exchange(true)) return;
  capturedPageCount = 0;
  if (saveImageCallback) saveImageCallback();
}

void CaptureImageController::endSession(bool animated) {
  closeSession();
  stopSession();
  // Finishing on the review screen arrives while that screen is still leaving, and a dismissal
  // asked of this screen would go to the review screen and be ignored: this screen's presenter
  // takes it away instead, with whatever it still shows.
  if (auto presenter = presentingViewController()) presenter->dismiss(animated);
  else dismiss(animated);
}

void CaptureImageController::restartSession() {
  if (!captureSession_) return;
  if (captureSession_->isRunning()) captureSession_->stopRunning();
  startSessionInBackground();
}

void CaptureImageController::btnAutoCaptureTap(ui::Control& sender) {
  if (auto button = dynamic_cast<ui::Button*>(&sender)) {
    button->setImage(ui::Bundle::library().image("ManualCapture"));
  }
}

}  // namespace dobrelant::screens
