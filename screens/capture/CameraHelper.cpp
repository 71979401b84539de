#include "screens/capture/CameraHelper.h"

#include <string>
#include <utility>

#include "platform/foundation/Console.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Storyboard.h"
#include "screens/camera/CaptureImageController.h"
#include "screens/capture/CaptureSessionState.h"
#include "screens/capture/RunningSessions.h"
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
constexpr const char* kSenderBusyError = "The view controller to present the capture screen from shows another screen";
constexpr const char* kSenderNotShownError = "The view controller to present the capture screen from is not on screen";
constexpr const char* kSenderInSessionError = "The view controller to present the capture screen from is a capture screen";
constexpr const char* kSessionRunsError = "Another capture session is running";

bool usesPicker(services::CaptureModes mode) {
  return mode == services::CaptureModes::systemCamera || mode == services::CaptureModes::photoLibrary;
}

// The scene of the library's storyboard as the screen class it must be; null, with the reason on
// the console, when the storyboard cannot be read or has no such scene. "Storyboard Error", the
// host's answer, does not say which bundle folder was read (DOBRELANT_RESOURCES may name a wrong
// one), so the console line names it.
template <class Screen>
std::shared_ptr<Screen> instantiateScene(const char* identifier, const char* screenClass) {
  registerReviewScreenClass();
  registerCaptureImageScreenClass();
  registerSystemCameraScreenClass();
  const ui::Bundle bundle = ui::Bundle::library();
  std::string why;
  const auto storyboard = ui::Storyboard::load(kStoryboardName, bundle, &why);
  if (!storyboard) {
    foundation::consoleLine(why);
    return nullptr;
  }
  auto screen = std::dynamic_pointer_cast<Screen>(storyboard->instantiateViewController(identifier));
  if (!screen) {
    foundation::consoleLine(std::string("The storyboard ") + kStoryboardName + " in " + bundle.root().string() +
                            " has no scene " + identifier + " of class " + screenClass);
  }
  return screen;
}

// No screen is shown and the callback will never run, so LastError is the host's only answer.
void reportStartFailure(CaptureSessionState& state, const char* error) {
  state.LastError = error;
  Config::CaptureSupport::setLastLogInfo(error);
  foundation::consoleLine(error);
}

// A screen presented over a controller that no window shows would never be seen, and its session
// never end; one presented over a controller that is leaving would stay behind it.
bool isOnScreen(ui::ViewController& sender) {
  return sender.isViewLoaded() && sender.view()->window() && !sender.isBeingTakenAway();
}

bool isCaptureScreen(const ui::ViewController& screen) {
  return dynamic_cast<const CaptureImageController*>(&screen) ||
         dynamic_cast<const SystemCameraViewController*>(&screen) || dynamic_cast<const CropImageController*>(&screen);
}

// The capture screens, and whatever is presented over them (the system picker), belong to their
// session: a session started over one would run inside it.
bool belongsToASession(const ui::ViewController& sender) {
  if (isCaptureScreen(sender)) return true;
  for (auto under = sender.presentingViewController(); under; under = under->presentingViewController()) {
    if (isCaptureScreen(*under)) return true;
  }
  return false;
}

// Screens whose presentation ends by itself: one already leaving, and the capture screens, which
// leave when their session ends (a host may start its next session while the last one ends; one
// that still runs has refused the start before).
bool isEndingOrCaptureScreen(const ui::ViewController& shown) {
  return shown.isBeingDismissed() || dynamic_cast<const CaptureImageController*>(&shown) ||
         dynamic_cast<const SystemCameraViewController*>(&shown);
}

// Presents a session's screen over `sender` as soon as sender presents nothing: at once, or when
// the screens it still shows have gone. A sender that has left the screen by then can show
// nothing: the session ends there, without pages, so that the host still hears of it.
void showWhenSenderIsFree(const std::weak_ptr<ui::ViewController>& weakSender,
                          const std::shared_ptr<ui::ViewController>& screen,
                          const std::shared_ptr<CaptureSessionState>& state, const SaveImageCallback& endSession) {
  const auto sender = weakSender.lock();
  if (!sender || !isOnScreen(*sender)) return endSession();
  if (sender->presentedViewController()) {
    sender->afterPresentationEnds([weakSender, screen, state, endSession] {
      showWhenSenderIsFree(weakSender, screen, state, endSession);
    });
    return;
  }
  // A new session counts its own pages, whatever an earlier one left behind.
  capturedPageCount = 0;
  const auto camera = std::dynamic_pointer_cast<CaptureImageController>(screen);
  if (!camera) return sender->present(screen, true);
  sender->present(screen, false, [state, weakScreen = std::weak_ptr<CaptureImageController>(camera)] {
    if (const auto presented = weakScreen.lock()) state->LastError = presented->LastError;
  });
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
  // A host reads LastError right after this call: it tells of this start only.
  state->LastError.clear();
  if (!sender) return reportStartFailure(*state, kNoPresenterError);
  if (!isOnScreen(*sender)) return reportStartFailure(*state, kSenderNotShownError);
  if (belongsToASession(*sender)) return reportStartFailure(*state, kSenderInSessionError);
  // A second start while a session runs over sender (a double tap on the host's start button) would
  // otherwise open a second session once the user finished the first.
  if (sessionRunsOver(*sender)) return reportStartFailure(*state, kSenderBusyError);
  if (const auto shown = sender->presentedViewController(); shown && !isEndingOrCaptureScreen(*shown)) {
    return reportStartFailure(*state, kSenderBusyError);
  }
  // The page count and its limit are one for the whole process: a session beside the running one
  // would count its pages into it.
  if (anySessionRuns()) return reportStartFailure(*state, kSessionRunsError);
  const bool picker = usesPicker(Config::CaptureSupport::CaptureMode());
  const auto pickerScreen =
      picker ? instantiateScene<SystemCameraViewController>(kPickerScene, "SystemCameraViewController") : nullptr;
  const auto cameraScreen =
      picker ? nullptr : instantiateScene<CaptureImageController>(kCameraScene, "CaptureImageController");
  const std::shared_ptr<ui::ViewController> scene =
      picker ? std::shared_ptr<ui::ViewController>(pickerScreen) : cameraScreen;
  if (!scene) return reportStartFailure(*state, kStoryboardError);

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
  scene->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
  if (picker) {
    pickerScreen->addImageCallback = storeAccepted;
    pickerScreen->saveImageCallback = deliverCaptured;
  } else {
    cameraScreen->addImageCallback = storeAccepted;
    cameraScreen->saveImageCallback = deliverCaptured;
    cameraScreen->setOwnerViewController(sender);
  }
  noteSessionStarted(sender, scene, session);
  showWhenSenderIsFree(sender, scene, state, deliverCaptured);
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
