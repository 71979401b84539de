/*
 * Drives the camera screen for tests on two scene cameras that share one rendered desk scene, with
 * the capture settings reset to fixed defaults in the constructor. presentCameraScreen loads the
 * screen from the storyboard and presents it over the review host. The wait helpers pump the main
 * queue in real time and move the virtual clock on in frame steps, each bounded by hangBound.
 * nextFrame is the basic step: waitForOutline and waitForCameraAgain build on it, and takePhoto
 * goes through waitForReviewScreen. The error measures map the scene's known page corners into
 * view or photo coordinates and divide the distance by the page's diagonal.
 */
#include "tests/camera/CameraDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/capture/AudioSession.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Storyboard.h"
#include "screens/polygons/PolygonLiveView.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/support/HangBound.h"

namespace dobrelant::testing {
namespace {

using namespace std::chrono_literals;
using CaptureSupport = services::Config::CaptureSupport;

// A page that lies inside the guide rectangle both in the video and in the photo.
constexpr std::uint32_t kSceneSeed = 35;
// Virtual time added per filmed frame, both by nextFrame and by deliverFrameWithoutShowingIt.
constexpr auto kFrameInterval = 34ms;
// How long a frame's work runs in real time before the next frame is filmed while the screen has
// not shown a new one yet: the pace of the wait, never its bound.
constexpr auto kFramePace = 300ms;

// Null when the view or its image is missing, so "nothing shown yet" is a state of its own for
// nextFrame.
const graphics::Image* shownImage(const screens::CaptureImageController& screen) {
  const auto view = screen.capturedImage();
  return view && view->image() ? &*view->image() : nullptr;
}

}  // namespace

// A function-local static, so the scene is rendered on the first call and that initialisation is
// thread-safe by the language.
const sample_photos::CameraScene& deskScene() {
  static const auto scene = sample_photos::renderCameraScene(kSceneSeed, {.handShake = true});
  return scene;
}

CameraDriver::CameraDriver() {
  // The no-op deleter keeps the shared_ptr from deleting the static scene when the last camera
  // lets go of it.
  auto scene = std::shared_ptr<const sample_photos::CameraScene>(&deskScene(), [](const auto*) {});
  back = sample_photos::makeSceneCamera(scene, {.name = "Back Camera"});
  front = sample_photos::makeSceneCamera(
      scene, {.name = "Front Camera", .position = capture::DevicePosition::front, .hasTorch = false, .hasFlash = false});
  // The back camera is listed first; tests that need other hardware replace this list after
  // construction.
  capture::CaptureDevice::setAvailableDevices({back, front});

  // These settings persist across drivers and tests change them (camera toggle, colour mode,
  // cropping), so each driver starts from the same values.
  CaptureSupport::setCaptureMode(services::CaptureModes::ownCamera);
  CaptureSupport::setDocumentCropping(services::CroppingType::liveDetection);
  CaptureSupport::setColorMode(services::ColorModes::color);
  CaptureSupport::setEnableFlash(false);
  CaptureSupport::setCameraToggle(3);
  CaptureSupport::setCaptureSound(true);
  CaptureSupport::setShowCaptureCountAndLimit(false);
  CaptureSupport::setPerspectiveCorrection(true);
  CaptureSupport::setMaxPage(10);
  CaptureSupport::setLastLogInfo("");
  // Starts inactive so that the silent-shutter test sees only the screen's own activation.
  capture::AudioSession::sharedInstance().setActive(false);
  screens::registerCaptureImageScreenClass();
}

CameraDriver::~CameraDriver() {
  // Null when the screen has already been dismissed; then there is no session to stop and no
  // detection to wait for.
  if (auto screen = cameraScreen()) {
    // Stopping first means no new frame can start a detection while the next line waits for the
    // running ones.
    if (auto session = screen->captureSession()) session->stopRunning();
    // Detections still running would go on into the end of the process.
    waitForDetections(*screen);
  }
  // A model load still running when the process ends would outlive the runtime it uses.
  pumpUntil([] { return screens::CaptureImageController::cornerEngineLoadsInFlight() == 0; });
  dispatch::MainLoop::drain();
  // An empty device list, so nothing from this driver's cameras reaches the next test.
  capture::CaptureDevice::setAvailableDevices({});
}

std::shared_ptr<screens::CaptureImageController> CameraDriver::presentCameraScreen(bool withOwner) {
  std::string error;
  const auto storyboard = ui::Storyboard::load("MainActivity", ui::Bundle::library(), &error);
  // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
  // value; callers check the null result.
  EXPECT_TRUE(storyboard) << error;
  if (!storyboard) return nullptr;
  auto screen =
      std::dynamic_pointer_cast<screens::CaptureImageController>(storyboard->instantiateViewController("CaptureImage"));
  EXPECT_TRUE(screen);
  if (!screen) return nullptr;
  if (withOwner) screen->setOwnerViewController(review.host);
  screen->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
  review.host->present(screen, false);
  review.window->layoutNow();
  // Layout and then a drain let the appearance callbacks and the queued tasks run before the test
  // touches the screen.
  dispatch::MainLoop::drain();
  return screen;
}

std::shared_ptr<screens::CaptureImageController> CameraDriver::cameraScreen() const {
  return std::dynamic_pointer_cast<screens::CaptureImageController>(review.host->presentedViewController());
}

// Remembers the bitmap shown now, or null if none, and succeeds once a different bitmap is shown.
bool CameraDriver::nextFrame(screens::CaptureImageController& screen) {
  const graphics::Image* before = shownImage(screen);
  const auto previous = before ? before->bitmap() : nullptr;
  const auto changed = [&] {
    const graphics::Image* now = shownImage(screen);
    return now && now->bitmap() != previous;
  };
  // Frames that come while the screen is still busy with an earlier one are dropped as late, so
  // the camera films on until one is shown, however long that takes on a loaded machine.
  const auto deadline = std::chrono::steady_clock::now() + hangBound();
  // Each round pumps the main queue for up to kFramePace real time; if nothing new is shown, one
  // more frame is filmed by advancing the clock. The hangBound deadline in real time turns a stuck
  // camera into false.
  while (!dispatch::MainLoop::pumpUntil(changed, kFramePace)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    dispatch::Clock::advance(kFrameInterval);
  }
  return true;
}

bool CameraDriver::deliverFrameWithoutShowingIt(capture::VirtualCamera& camera) {
  const auto delivered = camera.framesDelivered();
  const auto deadline = std::chrono::steady_clock::now() + hangBound();
  // The main queue is not pumped here; yielding only gives the camera's threads time to deliver.
  while (camera.framesDelivered() == delivered && std::chrono::steady_clock::now() < deadline) {
    dispatch::Clock::advance(kFrameInterval);
    std::this_thread::yield();
  }
  return camera.framesDelivered() > delivered;
}

bool CameraDriver::waitForEngine(screens::CaptureImageController& screen) {
  return pumpUntil([&] { return screen.hasCornerDetectionEngine(); });
}

bool CameraDriver::waitForDetections(screens::CaptureImageController& screen) {
  return pumpUntil([&] { return screen.detectionsUnderWay() == 0; });
}

bool CameraDriver::waitForOutline(screens::CaptureImageController& screen, int maxFrames) {
  // Without a guide rectangle there is nothing to compare against, so false.
  const auto guide = screen.boundingRect();
  if (!guide) return false;
  // The corners of the guide in the order top-left, top-right, bottom-right, bottom-left, the
  // outline the overlay holds before any page is found.
  const std::vector<graphics::Point> guideOutline{{guide->minX(), guide->minY()}, {guide->maxX(), guide->minY()},
                                                  {guide->maxX(), guide->maxY()}, {guide->minX(), guide->maxY()}};
  // Each frame's detection lands before the next frame: how many frames pass until the outline
  // comes does not depend on how fast detection runs.
  for (int frame = 0; frame < maxFrames; ++frame) {
    if (!nextFrame(screen) || !waitForDetections(screen)) return false;
    if (screen.polygonLiveView()->cropVertices != guideOutline) return true;
  }
  return false;
}

std::shared_ptr<screens::CropImageController> CameraDriver::takePhoto(screens::CaptureImageController& screen) {
  review.tapControl(screen, "ActionCapture:");
  return waitForReviewScreen(screen);
}

std::shared_ptr<screens::CropImageController> CameraDriver::waitForReviewScreen(screens::CaptureImageController& screen) {
  const auto shown = [&] { return screen.presentedViewController() != nullptr; };
  // Null if nothing was presented within the bound, or if what came is not a review screen.
  if (!pumpUntil(shown)) return nullptr;
  auto reviewScreen = std::dynamic_pointer_cast<screens::CropImageController>(screen.presentedViewController());
  if (!reviewScreen) return nullptr;
  // 400 ms of virtual time for the presentation's animation, then settle before the screen is
  // handed back.
  review.advanceUntil([] { return false; }, 400ms);  // the presentation's animation
  review.settle(reviewScreen);
  return reviewScreen;
}

bool CameraDriver::waitForCameraAgain(screens::CaptureImageController& screen) {
  // With the page count shown, the review screen leaves only after its message (about 3 s).
  if (!review.advanceUntil([&] { return screen.presentedViewController() == nullptr; }, 8s)) return false;
  if (!pumpUntil([&] { return screen.captureSession()->isRunning(); })) return false;
  return nextFrame(screen);
}

void CameraDriver::tap(const ui::View& view) {
  // Layout first so that the bounds are current. For example, bounds at origin 0,0 and 80 by 40
  // are tapped at 40,20, converted to window points; the drain then runs the control's action.
  review.window->layoutNow();
  const auto bounds = view.bounds();
  review.window->tap(view.convertToWindow({bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2}));
  dispatch::MainLoop::drain();
}

std::vector<graphics::Point> CameraDriver::pageCornersInFrameView(const screens::CaptureImageController& screen,
                                                                  const sample_photos::CameraScene& scene) const {
  // The frame shown is the upright video frame cut to the view's shape around its centre.
  const graphics::Image frame = screen.orignalFrame();
  const graphics::Size view = screen.capturedImage()->frame().size;
  const auto& sceneFrame = scene.frames.front();
  // The shown frame is the scene frame centred and cut. For example, scene 1080 by 1920, shown
  // frame 1080 by 1600 and view 360 wide give offsetY 160 and scale 1/3, so the corner 540,960
  // lands at 180, about 266.7.
  const double offsetX = (sceneFrame.pixelWidth() - frame.pixelWidth()) / 2.0;
  const double offsetY = (sceneFrame.pixelHeight() - frame.pixelHeight()) / 2.0;
  // The scale comes from the width alone, so it holds only while the view has the same shape as
  // the shown frame.
  const double scale = view.width / frame.pixelWidth();
  std::vector<graphics::Point> corners;
  // Only the scene's first frame and its corners are used.
  for (const auto& c : scene.frameCorners.front()) corners.push_back({(c.x - offsetX) * scale, (c.y - offsetY) * scale});
  return corners;
}

double CameraDriver::outlineError(const screens::CaptureImageController& screen,
                                  const sample_photos::CameraScene& scene) const {
  const auto outline = screen.polygonLiveView()->cropVertices;
  const auto truth = pageCornersInFrameView(screen, scene);
  // Fewer or more than four outline corners can't be matched by index, so the error is infinite.
  if (outline.size() != 4) return INFINITY;
  // Corners 0 and 2 are opposite. For example, a largest gap of 6 points on a 300 point diagonal
  // gives 0.02.
  const double diagonal = std::hypot(truth[2].x - truth[0].x, truth[2].y - truth[0].y);
  double largest = 0;
  for (int i = 0; i < 4; ++i) {
    largest = std::max(largest, std::hypot(outline[i].x - truth[i].x, outline[i].y - truth[i].y));
  }
  return largest / diagonal;
}

double CameraDriver::cropCornerError(const screens::CaptureImageController& screen,
                                     const screens::CropImageController& reviewScreen) const {
  // Infinite when the review screen has no crop corners or no image.
  if (!reviewScreen.InitialCropVertices || !reviewScreen.Image) return INFINITY;
  const auto& still = deskScene().still;
  const graphics::Image& fitted = *reviewScreen.Image;
  // The fitted photo is the still cut around its centre, so adding these offsets takes a point
  // back to still pixels.
  const double offsetX = (still.pixelWidth() - fitted.pixelWidth()) / 2.0;
  const double offsetY = (still.pixelHeight() - fitted.pixelHeight()) / 2.0;
  const auto& truth = deskScene().stillCorners;
  const double diagonal = std::hypot(truth[2].x - truth[0].x, truth[2].y - truth[0].y);
  double total = 0;
  for (int i = 0; i < 4; ++i) {
    // The crop corners are in the image view's points; the mapping fails, and the error is
    // infinite, when a corner does not fall on the image.
    const auto inPhoto = services::ImgHelper::viewPointToImagePoint(*screen.capturedImage(), (*reviewScreen.InitialCropVertices)[i]);
    if (!inPhoto) return INFINITY;
    total += std::hypot(inPhoto->x + offsetX - truth[i].x, inPhoto->y + offsetY - truth[i].y);
  }
  // The mean over the four corners, matched by index, as a fraction of the true page's diagonal.
  return total / 4 / diagonal;
}

}  // namespace dobrelant::testing
