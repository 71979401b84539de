/*
 * Tests how the camera screen sets itself up and what it does when set-up fails. A parameterised
 * suite makes one set-up step fail through `arrange`, then checks the error on the screen and in
 * the log, the toast, that no frame arrives, that the capture, flash and switch controls do
 * nothing yet stay enabled, and that save still ends the screen once. Further tests cover a screen
 * without its views, the camera toggle setting, the crop guide's layout, the switch button being
 * rebuilt on appearance, and the top-left button's icon.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/capture/CaptureInput.h"
#include "platform/dispatch/MainLoop.h"
#include "screens/polygons/PolygonLiveView.h"
#include "services/core/Config.h"
#include "tests/camera/CameraDriver.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using CaptureSupport = services::Config::CaptureSupport;
using dobrelant::testing::CameraDriver;

namespace {

// `name` both selects the fault in `arrange` and names the test instance; `lastError` is expected
// on the screen and in the log alike.
struct SetupFailure {
  const char* name;
  const char* lastError;
  const char* toast;
};

// Arranges the cameras so that the set-up fails at the wanted step.
void arrange(CameraDriver& driver, const std::string& name) {
  capture::VirtualCamera::Faults faults;
  // With only the back camera listed and toggle 1, which starts on position 2 as the toggle test
  // shows, the wanted camera is absent; returning early leaves the back camera without faults.
  if (name == "no_front_camera") {
    capture::CaptureDevice::setAvailableDevices({driver.back});
    CaptureSupport::setCameraToggle(1);
    return;
  }
  // A name matching none of these leaves `faults` empty, so the back camera works normally.
  if (name == "input_refused") faults.input = foundation::PlatformError{"CaptureErrorDomain", -11814, "Camera in use"};
  if (name == "session_refuses_input") faults.sessionRefusesInput = true;
  if (name == "session_refuses_photo_output") faults.sessionRefusesPhotoOutput = true;
  driver.back->setFaults(faults);
}

class CameraSetupFailure : public ::testing::TestWithParam<SetupFailure> {};

}  // namespace

TEST_P(CameraSetupFailure, ReportsItLeavesTheCameraOffAndStillLetsTheUserLeave) {
  const SetupFailure& c = GetParam();
  CameraDriver driver;
  arrange(driver, c.name);
  int ended = 0;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  // Counts calls of the save callback; the save tap further down must make it exactly 1.
  screen->saveImageCallback = [&] { ++ended; };

  EXPECT_EQ(screen->LastError, c.lastError);
  EXPECT_EQ(CaptureSupport::LastLogInfo(), c.lastError);
  EXPECT_EQ(driver.review.waitForToast(*screen), c.toast);
  EXPECT_FALSE(screen->capturedFrameSize());
  driver.review.screenshot(std::string("camera_setup_failure_") + c.name + ".png");

  // No photo, flash or switch without a camera; the controls stay enabled.
  EXPECT_TRUE(screen->btnCapture()->isEnabled());
  driver.review.tapControl(*screen, "ActionCapture:");
  driver.review.tapControl(*screen, "ActionFlash:");
  driver.tap(*screen->toggleCameraButton());
  // The predicate is never true, so this just lets 300 ms pass for any presentation or delayed
  // work to show up before the checks below.
  driver.review.advanceUntil([] { return false; }, 300ms);
  EXPECT_FALSE(screen->presentedViewController());
  EXPECT_FALSE(CaptureSupport::EnableFlash());
  EXPECT_FALSE(screen->orignalFrame().bitmap());

  driver.review.tapControl(*screen, "ActionSave:");
  EXPECT_EQ(ended, 1);
  // Beyond the callback, saving must also dismiss the screen from the host within 2 s.
  EXPECT_TRUE(driver.review.advanceUntil([&] { return !driver.review.host->presentedViewController(); }, 2s));
}

// The last argument names each instance after its `name`, e.g.
// `Steps/CameraSetupFailure.ReportsItLeavesTheCameraOffAndStillLetsTheUserLeave/input_refused`.
INSTANTIATE_TEST_SUITE_P(
    Steps, CameraSetupFailure,
    ::testing::Values(
        SetupFailure{"no_front_camera", "Unable to recognize camera device", "Device not found"},
        SetupFailure{"input_refused", "Unable to obtain camera device", "Unable to obtain camera device"},
        SetupFailure{"session_refuses_input", "Unable to add camera input device to current session",
                     "Camera session failed"},
        SetupFailure{"session_refuses_photo_output", "Unable to add capture photo output to current session",
                     "Initialize failed"}),
    [](const auto& info) { return std::string(info.param.name); });

// The screen is built directly rather than through the driver, so its views are missing; set-up
// must stop before any session exists, and the actions below must present nothing.
TEST(CameraSetup, RefusesToLoadWithoutItsViews) {
  CameraDriver driver;
  auto screen = std::make_shared<screens::CaptureImageController>();
  screen->setOwnerViewController(driver.review.host);
  driver.review.host->present(screen, false);
  dispatch::MainLoop::drain();
  EXPECT_EQ(screen->LastError, "The camera screen's view \"middleView\" is missing");
  EXPECT_FALSE(screen->captureSession());
  ui::Button sender;
  screen->ActionCapture(sender);
  screen->ActionFlash(sender);
  screen->presentCamera(sender);
  EXPECT_FALSE(screen->presentedViewController());
}

TEST(CameraSetup, CameraToggleChoosesTheCameraAndTheSwitchButton) {
  struct Case {
    std::int64_t toggle;
    int position;
    bool buttonShown;
  };
  // Toggle 1 starts on position 2; toggle 2, toggle 0 and the out-of-range 3 start on position 1,
  // and only 0 hides and disables the switch button.
  for (const Case& c : {Case{1, 2, true}, Case{2, 1, true}, Case{0, 1, false}, Case{3, 1, true}}) {
    SCOPED_TRACE("CameraToggle " + std::to_string(c.toggle));
    CameraDriver driver;
    CaptureSupport::setCameraToggle(c.toggle);
    auto screen = driver.presentCameraScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->cameraposition(), c.position);
    EXPECT_EQ(screen->toggleCameraButton()->isHidden(), !c.buttonShown);
    EXPECT_EQ(screen->toggleCameraButton()->isEnabled(), c.buttonShown);
    EXPECT_TRUE(screen->LastError.empty());
    // Saving closes the screen before the next case builds a fresh driver.
    driver.review.tapControl(*screen, "ActionSave:");
  }
}

TEST(CameraSetup, LayoutPutsTheGuideOnTheOverlayOnlyWhenCroppingIsOn) {
  CameraDriver driver;
  // With cropping disabled there is no bounding rect, yet the overlay still gets four vertices,
  // the first at (50, 100).
  CaptureSupport::setDocumentCropping(services::CroppingType::disabled);
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->boundingRect());
  EXPECT_EQ(screen->polygonLiveView()->cropVertices.size(), 4u);
  EXPECT_EQ(screen->polygonLiveView()->cropVertices.front(), (graphics::Point{50, 100}));
  driver.review.tapControl(*screen, "ActionSave:");

  CameraDriver live;
  auto liveScreen = live.presentCameraScreen();
  ASSERT_TRUE(liveScreen);
  // The guide view (30, 30, 330, 584) with bounds at the origin gives the guide 30 points in.
  EXPECT_EQ(liveScreen->boundingRect(), (graphics::Rect{{30, 30}, {330, 584}}));
  EXPECT_EQ(liveScreen->previousEdge(), liveScreen->polygonLiveView()->cropVertices);
  // Corner 2 is the rect's far corner: (30 + 330, 30 + 584) = (360, 614).
  EXPECT_EQ(liveScreen->polygonLiveView()->cropVertices[2], (graphics::Point{360, 614}));
}

TEST(CameraSetup, AnAppearanceReplacesTheSwitchButton) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  const auto first = screen->toggleCameraButton();
  // A second appearance must build a new switch button and detach the old one from the view
  // hierarchy.
  screen->viewWillAppear(false);
  EXPECT_NE(screen->toggleCameraButton(), first);
  EXPECT_FALSE(first->superview());
  EXPECT_TRUE(screen->toggleCameraButton()->superview());
}

TEST(CameraSetup, TheTopLeftButtonShowsTheManualCaptureIcon) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  // The control is found by its action name; after a tap its button must carry an image.
  ui::Control* autoCapture = dobrelant::testing::findControl(*screen->view(), "btnAutoCaptureTap:");
  ASSERT_NE(autoCapture, nullptr);
  driver.tap(*autoCapture);
  EXPECT_TRUE(static_cast<ui::Button*>(autoCapture)->image());
}
