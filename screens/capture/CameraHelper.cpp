#include "screens/capture/CameraHelper.h"

#include <utility>

#include "platform/foundation/Console.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Storyboard.h"
#include "screens/camera/CaptureImageController.h"
#include "screens/capture/CaptureSessionState.h"
#include "screens/picker/SystemCameraViewController.h"
#include "screens/review/CapturedPageCount.h"
#include "screens/review/CropImageController.h"
#include "services/core/Config.h"

namespace dobrelant::screens {
namespace {

using services::Config;

constexpr const char* kStoryboardName = "MainActivity";
constexpr const char* kCameraScene = "CaptureImage";
constexpr const char* kPickerScene = "SystemCamera";
constexpr const char* kStoryboardError = "Storyboard Error";
constexpr const char* kNoPresenterError = "No view controller to present the capture screen from";

bool usesPicker(services::CaptureModes mode) {
  return mode == services::CaptureModes::systemCamera || mode == services::CaptureModes::photoLibrary;
}

std::shared_ptr<ui::ViewController> instantiateScene(const char* identifier) {
  registerReviewScreenClass();
  registerCaptureImageScreenClass();
  registerSystemCameraScreenClass();
  const auto storyboard = ui::Storyboard::load(kStoryboardName, ui::Bundle::library());
  return storyboard ? storyboard->instantiateViewController(identifier) : nullptr;
}

}  // namespace

CameraHelper::CameraHelper() : state_(std::make_shared<CaptureSessionState>()) {}

CameraHelper::~CameraHelper() = default;

std::string CameraHelper::LastError() const { return state_->LastError; }
void CameraHelper::setLastError(std::string_view text) { state_->LastError = text; }
std::vector<std::string> CameraHelper::ImagePathArray() const { return state_->ImagePathArray; }
void CameraHelper::setImagePathArray(std::vector<std::string> paths) { state_->ImagePathArray = std::move(paths); }
std::vector<std::string> CameraHelper::Images() const { return state_->session->paths; }
void CameraHelper::setImages(std::vector<std::string> paths) { state_->session->paths = std::move(paths); }

void CameraHelper::CaptureImage() {}

void CameraHelper::StartCapture(const std::shared_ptr<ui::ViewController>& sender, std::string_view /*workingDirectory*/,
                                StartCaptureCallback callback) {
  const auto state = state_;
  // No screen is shown and the callback will never run, so LastError is the host's only answer.
  const auto reportFailure = [&](const char* error) {
    state->LastError = error;
    Config::CaptureSupport::setLastLogInfo(error);
    foundation::consoleLine(error);
  };
  if (!sender) return reportFailure(kNoPresenterError);
  const bool picker = usesPicker(Config::CaptureSupport::CaptureMode());
  const auto scene = instantiateScene(picker ? kPickerScene : kCameraScene);
  // The page and end handlers hold the session's state, not this object, so the session goes on
  // when the host lets its CameraHelper go.
  const auto session = std::make_shared<SessionPages>();
  state->session = session;
  const AddImageCallback storeAccepted = [state, session](const graphics::Image& page, const std::string& status) {
    storePage(*state, *session, page, status);
  };
  const SaveImageCallback deliverCaptured = [state, session, callback = std::move(callback)] {
    deliverPages(*state, *session, callback);
  };
  // A new session counts its own pages, whatever an earlier one left behind.
  capturedPageCount = 0;
  if (picker) {
    const auto screen = std::dynamic_pointer_cast<SystemCameraViewController>(scene);
    if (!screen) return reportFailure(kStoryboardError);
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
    screen->addImageCallback = storeAccepted;
    screen->saveImageCallback = deliverCaptured;
    sender->present(screen, true);
    return;
  }
  const auto screen = std::dynamic_pointer_cast<CaptureImageController>(scene);
  if (!screen) return reportFailure(kStoryboardError);
  screen->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
  screen->addImageCallback = storeAccepted;
  screen->saveImageCallback = deliverCaptured;
  screen->setOwnerViewController(sender);
  sender->present(screen, false, [state, weakScreen = std::weak_ptr<CaptureImageController>(screen)] {
    if (const auto presented = weakScreen.lock()) state->LastError = presented->LastError;
  });
}

void CameraHelper::storeAcceptedImage(const graphics::Image& page, const std::string& status) {
  storePage(*state_, *state_->session, page, status);
}

void CameraHelper::storeAcceptedPickerImage(const graphics::Image& page, const std::string& status) {
  storePage(*state_, *state_->session, page, status);
}

void CameraHelper::deliverCapturedPaths(const StartCaptureCallback& callback) {
  deliverPages(*state_, *state_->session, callback);
}

void CameraHelper::adoptControllerLastError(const CaptureImageController& controller) {
  state_->LastError = controller.LastError;
}

}  // namespace dobrelant::screens
