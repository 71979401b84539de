// The camera screen's set-up and lifecycle: outlets, the capture session, the guide and the
// corner engine's answers.
#include <mutex>
#include <utility>

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureInput.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Storyboard.h"
#include "screens/camera/CaptureImageController.h"
#include "screens/camera/LiveCornerGeometry.h"
#include "screens/polygons/PolygonLiveView.h"
#include "screens/polygons/PolygonViewClasses.h"
#include "screens/review/ForcePortrait.h"
#include "screens/toast/Toast.h"
#include "services/core/Config.h"
#include "services/corner/CornerInferenceEngine.h"

namespace dobrelant::screens {

using CaptureSupport = services::Config::CaptureSupport;
using graphics::Color;

namespace {

// Height in points of the top bar that viewWillAppear stretches across the full width of the
// screen's view.
constexpr double kTopBarHeight = 50;
// Side of the square camera-switch button and its gap from the view's right edge, both in points.
constexpr double kToggleButtonSide = 35;
constexpr double kToggleButtonRightInset = 10;
// Border width of the white frame drawn around the guide view inside the preview.
constexpr double kGuideBorderWidth = 2;

// Keeps a non-owning reference only when the view really is a T. A view of another type leaves the
// slot empty, which missingOutlet then reports. It returns true either way, so the connection is
// never rejected.
template <class T>
bool assignOutlet(std::weak_ptr<T>& slot, const std::shared_ptr<ui::View>& view) {
  slot = std::dynamic_pointer_cast<T>(view);
  return true;
}

}  // namespace

// Hands the engine's answer to the screen if it is still there; the engine is shared by every
// camera screen and may answer after this one has gone.
class CornerEngineAnswer : public services::CornerEngineCallback {
 public:
  explicit CornerEngineAnswer(std::weak_ptr<CaptureImageController> screen) : screen_(std::move(screen)) {}
  void onEngineReady(services::CornerInferenceEngine& engine) override {
    if (auto screen = screen_.lock()) screen->onEngineReady(engine);
  }
  void onEngineFailed(const foundation::PlatformError& error) override {
    if (auto screen = screen_.lock()) screen->onEngineFailed(error);
  }

 private:
  // Weak, so a pending engine load never keeps a closed screen alive; once the screen is gone,
  // lock() yields null and the answer is dropped.
  std::weak_ptr<CaptureImageController> screen_;
};

// Binds each storyboard action selector to its member handler, so controls wired by name, such as
// the toggle button's "presentCamera:", reach this controller.
CaptureImageController::CaptureImageController()
    : audioSession_(capture::AudioSession::sharedInstance()), captureSound_(CaptureSupport::CaptureSound()) {
  registerAction("ActionCapture:", [this](ui::Control& c) { ActionCapture(c); });
  registerAction("ActionSave:", [this](ui::Control& c) { ActionSave(c); });
  registerAction("ActionFlash:", [this](ui::Control& c) { ActionFlash(c); });
  registerAction("presentCamera:", [this](ui::Control& c) { presentCamera(c); });
  registerAction("btnAutoCaptureTap:", [this](ui::Control& c) { btnAutoCaptureTap(c); });
}

// The session exists only if viewDidLoad got as far as setupCaptureSession, hence the check.
CaptureImageController::~CaptureImageController() {
  if (captureSession_) captureSession_->stopRunning();
}

// The base class sees every outlet first. Names not listed here are still accepted.
bool CaptureImageController::setOutlet(std::string_view name, const std::shared_ptr<ui::View>& view) {
  ViewController::setOutlet(name, view);
  if (name == "middleView") return assignOutlet(middleView_, view);
  if (name == "borderView") return assignOutlet(borderView_, view);
  if (name == "btnCapture") return assignOutlet(btnCapture_, view);
  if (name == "btnCancel") return assignOutlet(btnCancel_, view);
  if (name == "btnToggleFlash") return assignOutlet(btnToggleFlash_, view);
  if (name == "polygonLiveView") return assignOutlet(polygonLiveView_, view);
  if (name == "RectangleView") return assignOutlet(RectangleView_, view);
  if (name == "topView") return assignOutlet(topView_, view);
  if (name == "previewView") return assignOutlet(previewView_, view);
  if (name == "bottomView") return assignOutlet(bottomView_, view);
  if (name == "capturedImage") return assignOutlet(capturedImage_, view);
  if (name == "flashImage") return assignOutlet(flashImage_, view);
  if (name == "saveImage") return assignOutlet(saveImage_, view);
  if (name == "saveLabel") return assignOutlet(saveLabel_, view);
  return true;
}

// Returns the first unconnected outlet in table order, or an empty string when all are present. An
// outlet whose view has since been destroyed counts as missing, because its weak reference has
// expired.
std::string CaptureImageController::missingOutlet() const {
  const std::pair<const char*, bool> outlets[] = {
      {"middleView", !middleView_.expired()},     {"borderView", !borderView_.expired()},
      {"btnCapture", !btnCapture_.expired()},     {"btnCancel", !btnCancel_.expired()},
      {"btnToggleFlash", !btnToggleFlash_.expired()}, {"polygonLiveView", !polygonLiveView_.expired()},
      {"RectangleView", !RectangleView_.expired()}, {"topView", !topView_.expired()},
      {"previewView", !previewView_.expired()},   {"bottomView", !bottomView_.expired()},
      {"capturedImage", !capturedImage_.expired()}, {"flashImage", !flashImage_.expired()},
      {"saveImage", !saveImage_.expired()},       {"saveLabel", !saveLabel_.expired()}};
  for (const auto& [name, connected] : outlets) {
    if (!connected) return name;
  }
  return {};
}

// With an outlet missing, loaded_ stays false and every later lifecycle hook returns early. The
// engine starts loading before the camera is built, so it loads even when camera setup fails. A
// setup failure skips session start, shutter styling and the frame size.
void CaptureImageController::viewDidLoad() {
  forcePortrait();
  ViewController::viewDidLoad();
  if (const std::string missing = missingOutlet(); !missing.empty()) {
    LastError = "The camera screen's view \"" + missing + "\" is missing";
    foundation::consoleLine(LastError);
    return;
  }
  loaded_ = true;
  loadCornerEngineAsync();
  if (!setupCaptureSession()) {
    setupFailed_ = true;
    return;
  }
  resetCaptureSettings();
  startSessionInBackground();

  // Cannot be null here, because missingOutlet confirmed the outlet just above.
  auto shutter = btnCapture_.lock();
  shutter->layer().borderColor = Color{0, 0, 1, 1};
  shutter->layer().borderWidth = 2;
  shutter->setLayoutMargins(ui::EdgeInsets::all(2));
  shutter->setContentEdgeInsets(ui::EdgeInsets::all(2));
  shutter->setContentVerticalAlignment(ui::ContentVerticalAlignment::fill);
  shutter->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::fill);
  shutter->setImageEdgeInsets(ui::EdgeInsets::all(10));

  // capturedFrameSize_ is shared with the accessors at the end of the file, which take the same
  // lock.
  std::lock_guard guard(detectionInputMutex_);
  capturedFrameSize_ = RectangleView_.lock()->frame().size;
}

void CaptureImageController::loadCornerEngineAsync() {
  // shared_from_this needs the controller to be owned by a shared_ptr, as the storyboard factory
  // below ensures. The answer object holds it only weakly.
  auto answer = std::make_shared<CornerEngineAnswer>(std::static_pointer_cast<CaptureImageController>(shared_from_this()));
  services::CornerInferenceEngine::shared().loadModelInBackground(answer);
}

// The count comes from the shared engine, not from this screen, so loads started by other camera
// screens are included.
int CaptureImageController::cornerEngineLoadsInFlight() { return services::CornerInferenceEngine::loadsInFlight(); }

// Keeps a raw pointer to the shared engine under the lock; hasCornerDetectionEngine reads it the
// same way.
void CaptureImageController::onEngineReady(services::CornerInferenceEngine& engine) {
  foundation::consoleLine("Engine is ready: CornerInferenceEngine(input \"" + engine.inputName() + "\")");
  show_toast(*this, "Detection Engine is ready.");
  std::lock_guard guard(detectionInputMutex_);
  cornerDetectionEngine_ = &engine;
}

// A failure only logs and toasts: cornerDetectionEngine_ stays null, so hasCornerDetectionEngine
// keeps answering false.
void CaptureImageController::onEngineFailed(const foundation::PlatformError& error) {
  const std::string message = "Engine failed to initialize: " + error.description;
  foundation::consoleLine(message);
  show_toast(*this, message);
}

// Always returns false, so each setup step can end with "return failSetup(...)".
bool CaptureImageController::failSetup(const char* error, const char* toast) {
  LastError = error;
  CaptureSupport::setLastLogInfo(LastError);
  show_toast(*this, toast);
  return false;
}

// Builds the session in a fixed order: device, input, photo output, then video output. Each failed
// check stops before anything further is added. The guide is styled only on success.
bool CaptureImageController::setupCaptureSession() {
  captureSession_ = capture::CaptureSession::make();
  cameraOutput_ = std::make_shared<capture::PhotoOutput>();
  captureSession_->setSessionPreset(capture::SessionPreset::high);

  const std::int64_t toggle = CaptureSupport::CameraToggle();
  // CameraToggle 1 selects position 2 and 2 selects 1. Any other value leaves cameraposition_ as
  // it was.
  if (toggle == 1) cameraposition_ = 2;
  if (toggle == 2) cameraposition_ = 1;

  const auto device = capture::CaptureDevice::defaultDevice(static_cast<capture::DevicePosition>(cameraposition_));
  if (!device) return failSetup("Unable to recognize camera device", "Device not found");
  foundation::PlatformError inputError;
  const auto input = capture::CaptureDeviceInput::make(device, &inputError);
  if (!input) return failSetup("Unable to obtain camera device", "Unable to obtain camera device");
  if (!captureSession_->canAddInput(input)) {
    return failSetup("Unable to add camera input device to current session", "Camera session failed");
  }
  captureSession_->addInput(input);
  if (!captureSession_->canAddOutput(cameraOutput_)) {
    return failSetup("Unable to add capture photo output to current session", "Initialize failed");
  }
  captureSession_->addOutput(cameraOutput_);
  attachVideoOutput(/*discardLateFrames=*/true);

  // The guide becomes a transparent view with a white border, placed inside the preview so it sits
  // over the camera image.
  auto guideFrame = RectangleView_.lock();
  guideFrame->setBackgroundColor(Color::clear());
  guideFrame->layer().borderWidth = kGuideBorderWidth;
  guideFrame->layer().borderColor = Color::white();
  previewView_.lock()->addSubview(guideFrame);
  return true;
}

// Each call makes a new serial queue for frames. The controller is registered only through a weak
// reference, so the output does not own it. nullopt leaves the output's own late-frame setting
// untouched.
void CaptureImageController::attachVideoOutput(std::optional<bool> discardLateFrames) {
  auto output = std::make_shared<capture::VideoDataOutput>();
  videoQueue_ = dispatch::Queue::makeSerial("VideoQueue");
  std::weak_ptr<capture::VideoDataOutputSampleBufferDelegate> delegate =
      std::static_pointer_cast<CaptureImageController>(shared_from_this());
  output->setSampleBufferDelegate(delegate, *videoQueue_);
  if (discardLateFrames) output->setAlwaysDiscardsLateVideoFrames(*discardLateFrames);
  captureSession_->addOutput(output);
}

// Restores default photo settings and puts the save control back to its Cross icon and "Cancel"
// label.
void CaptureImageController::resetCaptureSettings() {
  captureSettings_ = capture::PhotoSettings::defaults();
  if (auto icon = saveImage_.lock()) icon->setImage(ui::Bundle::library().image("Cross"));
  if (auto label = saveLabel_.lock()) label->setText("Cancel");
}

void CaptureImageController::startSessionInBackground() {
  // Raised here and lowered in cameraStartEnded; both run on the main queue.
  ++cameraStartsUnderWay_;
  const std::weak_ptr<CaptureImageController> weakSelf =
      std::static_pointer_cast<CaptureImageController>(shared_from_this());
  // The task copies the session and the shared closed flag, so it does not touch the controller,
  // which may be gone by the time it runs. startRunning is run on a background queue rather than
  // the main one.
  auto start = [session = captureSession_, closed = sessionClosed_, weakSelf] {
    if (session && !*closed) {
      session->startRunning();
      // The session ended while the camera started: the end's stop may have come first.
      if (*closed) session->stopRunning();
    }
    // The result is reported on the main queue whether or not the session was started.
    dispatch::Queue::main().async([weakSelf] {
      if (const auto self = weakSelf.lock()) self->cameraStartEnded();
    });
  };
  dispatch::Queue::global(dispatch::QoS::background).async(std::move(start));
}

// Finishes a shutter press that was waiting for the camera. The photo is requested once a start
// leaves the session running and not closed. The press is dropped only after the last outstanding
// start has reported.
void CaptureImageController::cameraStartEnded() {
  --cameraStartsUnderWay_;
  if (!photoAwaitsCamera_) return;
  if (!*sessionClosed_ && captureSession_->isRunning()) {
    photoAwaitsCamera_ = false;
    return requestPhoto();
  }
  // Another start still on its way may bring the camera up yet.
  if (cameraStartsUnderWay_ > 0) return;
  // The camera did not come up: the press goes, and the user may press again or leave.
  photoAwaitsCamera_ = false;
  // Clearing photoUnderWay_ lets a new press begin. The controls stay disabled once the session is
  // closed.
  photoUnderWay_ = false;
  if (!*sessionClosed_) setControlsEnabled(true);
}

// Cropping types other than the two handled here leave the guide untouched on layout.
void CaptureImageController::viewDidLayoutSubviews() {
  if (!loaded_) return;
  const auto cropping = CaptureSupport::DocumentCropping();
  if (cropping == services::CroppingType::detectOnCapture) {
    resetGuidePolygon(false);
  } else if (cropping == services::CroppingType::liveDetection) {
    // A live outline is a place on the frames in the overlay's points. A pass that leaves the
    // guide, the overlay and the image view where they were (a message coming or going) keeps it:
    // the page the user sees outlined is the page the shutter cuts.
    const OutlineGeometry geometry = outlineGeometry();
    // After viewWillAppear clears liveOutlineGeometry_, this comparison fails, so the first pass
    // always resets the outline.
    const bool keepOutline = liveOutlineGeometry_ == geometry;
    resetGuidePolygon(true, keepOutline);
    if (keepOutline) return;
    liveOutlineGeometry_ = geometry;
    // The throttle starts again from the guide outline that resetGuidePolygon has just written.
    throttle_.resetOutline(polygonLiveView_.lock()->cropVertices);
  }
}

CaptureImageController::OutlineGeometry CaptureImageController::outlineGeometry() const {
  return {guideRect(), polygonLiveView_.lock()->frame(), capturedImage_.lock()->frame()};
}

// The origin is the border's bounds origin moved by kGuideInset on both axes, while the size is
// the border's whole frame size. A border with bounds origin (0,0) and frame 300×400 gives (30,30)
// sized 300×400.
graphics::Rect CaptureImageController::guideRect() const {
  const auto border = borderView_.lock();
  return {{border->bounds().origin.x + kGuideInset, border->bounds().origin.y + kGuideInset}, border->frame().size};
}

// Stores the guide under the lock for the detection accessors. keepOutline leaves the overlay's
// current vertices in place. Only live mode raises the overlay above the preview's other views and
// asks for a redraw.
void CaptureImageController::resetGuidePolygon(bool live, bool keepOutline) {
  auto overlay = polygonLiveView_.lock();
  overlay->setBackgroundColor(Color::clear());
  borderView_.lock()->setBackgroundColor(Color::clear());
  const graphics::Rect guide = guideRect();
  {
    std::lock_guard guard(detectionInputMutex_);
    boundingRect_ = guide;
  }
  if (!keepOutline) overlay->cropVertices = rectToPoints(guide);
  if (live) {
    previewView_.lock()->bringSubviewToFront(overlay);
    overlay->setNeedsDisplay();
  }
}

void CaptureImageController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (!loaded_) return;
  // The camera starts again (after a review screen, say): no frame of this run has been searched
  // yet, so the next layout pass puts the guide back.
  liveOutlineGeometry_.reset();
  // Only a screen that has an owner restarts the camera; a session that is already running is only
  // logged.
  if (ownerViewController()) {
    if (captureSession_->isRunning()) {
      foundation::consoleLine("Camera Session is Running");
    } else {
      startSessionInBackground();
    }
  }
  auto top = topView_.lock();
  top->setFrame({{0, 0}, {view()->frame().width(), kTopBarHeight}});
  view()->addSubview(top);
  // The button is rebuilt on every appearance, and the old one is removed first.
  installToggleCameraButton();
  setControlsEnabled(true);
  // With CameraToggle 0 the switch is both disabled and hidden.
  if (CaptureSupport::CameraToggle() == 0) {
    toggleCameraButton_->setEnabled(false);
    toggleCameraButton_->setHidden(true);
  }
  updateFlashIcon();
}

void CaptureImageController::installToggleCameraButton() {
  // One switch answers at a time: the button of an earlier appearance goes.
  if (toggleCameraButton_) toggleCameraButton_->removeFromSuperview();
  toggleCameraButton_ = std::make_shared<ui::Button>(ui::Button::Type::system);
  toggleCameraButton_->setImage(ui::Bundle::library().image("ToggleCamera"));
  toggleCameraButton_->setTintColor(Color::white());
  // Fires on touch down through the "presentCamera:" selector that the constructor registered.
  toggleCameraButton_->addTarget(shared_from_this(), "presentCamera:", ui::touchDown);
  auto top = topView_.lock();
  top->addSubview(toggleCameraButton_);
  toggleCameraButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The button is pinned to the screen view's right edge, not the top bar's. Its centre may sit at
  // or above the bar's centre.
  ui::LayoutConstraint::activate({
      toggleCameraButton_->rightAnchor().constraintEqualTo(view()->rightAnchor(), -kToggleButtonRightInset),
      toggleCameraButton_->widthAnchor().constraintEqualToConstant(kToggleButtonSide),
      toggleCameraButton_->heightAnchor().constraintEqualToConstant(kToggleButtonSide),
      toggleCameraButton_->centerYAnchor().constraintLessThanOrEqualTo(top->centerYAnchor(), 0),
  });
}

// Flash off shows FlashOff. Flash on shows FlashOn only at camera position 1. In any other case
// the icon is left as it was.
void CaptureImageController::updateFlashIcon() {
  auto icon = flashImage_.lock();
  if (!CaptureSupport::EnableFlash()) {
    icon->setImage(ui::Bundle::library().image("FlashOff"));
  } else if (cameraposition_ == 1) {
    icon->setImage(ui::Bundle::library().image("FlashOn"));
  }
}

void CaptureImageController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (loaded_) updateFlashIcon();
}

// The torch is turned off before the session is stopped.
void CaptureImageController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  if (!loaded_) return;
  setTorch(false);
  stopSession();
}

// closeSession runs before the loaded_ check, so a screen whose set-up stopped early still closes
// its session.
void CaptureImageController::viewWillLeaveWindow() {
  ViewController::viewWillLeaveWindow();
  // However the screen leaves (the host takes it away, or the screen it was presented over, or
  // replaces the window's root) the session ends here, with the pages saved so far, and the camera
  // stops, also when a review screen covers this one.
  closeSession();
  if (!loaded_) return;
  setTorch(false);
  stopSession();
}

// Controls are re-enabled so the screen is ready to use when it returns, and the torch is switched
// off again.
void CaptureImageController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  if (!loaded_) return;
  setControlsEnabled(true);
  setTorch(false);
}

void CaptureImageController::stopSession() {
  if (captureSession_) captureSession_->stopRunning();
}

// This and the next three accessors read under detectionInputMutex_ and return by value, so a
// caller never sees a half-written value.
std::optional<graphics::Rect> CaptureImageController::boundingRect() const {
  std::lock_guard guard(detectionInputMutex_);
  return boundingRect_;
}

std::optional<graphics::Size> CaptureImageController::capturedFrameSize() const {
  std::lock_guard guard(detectionInputMutex_);
  return capturedFrameSize_;
}

graphics::Image CaptureImageController::orignalFrame() const {
  std::lock_guard guard(detectionInputMutex_);
  return orignalFrame_;
}

bool CaptureImageController::hasCornerDetectionEngine() const {
  std::lock_guard guard(detectionInputMutex_);
  return cornerDetectionEngine_ != nullptr;
}

// call_once makes repeated calls from any thread do nothing. The polygon view classes are
// registered in the same step as the controller. The factory uses make_shared, which the
// controller's shared_from_this calls rely on.
void registerCaptureImageScreenClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    registerPolygonViewClasses();
    ui::Storyboard::registerControllerClass("CaptureImageController",
                                            [] { return std::make_shared<CaptureImageController>(); });
  });
}

}  // namespace dobrelant::screens
