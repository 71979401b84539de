// A user who touches the capture screens while the host's animated dismissal slides them away: a
// photo of the library or the system camera's shutter on the picker, or the camera screen's switch,
// at moments through the slide, by a touch in the window or through the operation behind it (as a
// host that binds by name, or a test, sends it). The screens are leaving: the touch starts nothing
// (not even an attempt to present), the session ends once with its callback, nothing of it is left
// in the window or running, and the next session comes up and ends with its own callback.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/Button.h"
#include "tests/capture/CaptureModeSession.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using services::CaptureModes;

namespace {

constexpr auto kStep = dobrelant::testing::CaptureModeSession::kStep;

struct TouchDuringSlide {
  CaptureModes mode;
  std::chrono::milliseconds after;  // from the host's dismissal to the touch; 0: in the same turn
  bool inTheWindow;                 // a touch in the window, or the operation behind the control
};

std::vector<TouchDuringSlide> momentsOfTheSlide() {
  std::vector<TouchDuringSlide> cases;
  for (const auto mode : {CaptureModes::ownCamera, CaptureModes::systemCamera, CaptureModes::photoLibrary}) {
    for (auto after = 0ms; after < std::chrono::milliseconds(300); after += 4 * kStep) {
      for (const bool inTheWindow : {true, false}) cases.push_back({mode, after, inTheWindow});
    }
  }
  return cases;
}

std::string caseName(const TouchDuringSlide& c) {
  const char* touch = c.mode == CaptureModes::ownCamera      ? "camera_switch"
                      : c.mode == CaptureModes::systemCamera ? "system_camera_shutter"
                                                             : "library_photo";
  return std::string(touch) + (c.inTheWindow ? "_touched_" : "_sent_") + std::to_string(c.after.count()) +
         "ms_into_the_slide";
}

class TouchesDuringTheHostsDismissal : public dobrelant::testing::CaptureModeSession,
                                       public ::testing::WithParamInterface<TouchDuringSlide> {
 protected:
  void SetUp() override {
    CaptureModeSession::SetUp();
    useMode(GetParam().mode);
  }

  // The session's screen up and ready for a touch: the picker on top, or the camera showing frames.
  bool ready() const {
    if (usesPicker()) return pickerShown();
    const auto screen = driver.cameraScreen();
    return screen && screen->isViewLoaded() && screen->captureSession()->isRunning() && screen->capturedImage()->image();
  }
  // What the user touches: the camera's switch, or on the picker the first control that is not
  // its Cancel (the library's photo, the camera's shutter).
  std::shared_ptr<ui::View> touched() const {
    if (!usesPicker()) return driver.cameraScreen()->toggleCameraButton();
    for (const auto& view : pickerScreen()->cameraVC()->view()->subviews()) {
      const auto button = std::dynamic_pointer_cast<ui::Button>(view);
      if (button && button->title() != "Cancel") return button;
    }
    return nullptr;
  }
  void touch(ui::View& view) {
    if (GetParam().inTheWindow) {
      const auto bounds = view.bounds();
      driver.review.window->tap(
          view.convertToWindow({bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2}));
    } else if (!usesPicker()) {
      driver.cameraScreen()->presentCamera(dynamic_cast<ui::Control&>(view));
    } else if (GetParam().mode == CaptureModes::photoLibrary) {
      pickerScreen()->cameraVC()->pickLibraryItem(0);
    } else {
      pickerScreen()->cameraVC()->takePicture();
    }
    // The system camera takes its picture on the user-initiated queue: the test waits until any
    // picture the touch asked for is taken and on its way to the main queue.
    dispatch::Queue::global(dispatch::QoS::userInitiated).syncBarrier([] {});
    dispatch::MainLoop::drain();
  }
  void start(std::vector<std::vector<std::string>>& deliveries) {
    helper.StartCapture(driver.review.host, "", [&deliveries](const std::vector<std::string>& paths) {
      deliveries.push_back(paths);
    });
  }
};

TEST_P(TouchesDuringTheHostsDismissal, StartNothingAndLeaveNothingOfTheSessionBehind) {
  std::vector<std::vector<std::string>> delivered;
  start(delivered);
  const std::weak_ptr<ui::ViewController> firstScreen = host().presentedViewController();
  ASSERT_FALSE(firstScreen.expired()) << helper.LastError();
  ASSERT_TRUE(until([&] { return ready(); }));
  const auto control = touched();
  ASSERT_TRUE(control);

  // Held as a host holds the screen it looked at: the screen stays, its camera must not run on.
  const auto camera = driver.cameraScreen();
  const auto cameraSession = camera ? camera->captureSession() : nullptr;

  host().dismiss(true);
  letTimePass(GetParam().after);
  ::testing::internal::CaptureStdout();
  touch(*control);
  if (cameraSession) {
    EXPECT_FALSE(cameraSession->isRunning()) << "the touch started the camera of the leaving screen";
  }
  letTimePass(300ms);  // the rest of the slide
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("Attempt to present"), std::string::npos) << printed;
  ASSERT_TRUE(driver.review.advanceUntil([&] { return !delivered.empty() && !host().presentedViewController(); }, 2s))
      << "the session did not end with the host's dismissal";
  letTimePass(3s);
  EXPECT_EQ(delivered.size(), 1u);
  EXPECT_EQ(driver.review.window->subviews().size(), 1u) << "a screen of the ended session is left in the window";
  if (const auto screen = firstScreen.lock()) {
    EXPECT_FALSE(screen->presentedViewController()) << "the ended session still presents a screen";
  }
  if (cameraSession) {
    EXPECT_FALSE(cameraSession->isRunning()) << "the camera of the screen that left runs";
  }
  if (GetParam().after == 160ms && GetParam().inTheWindow) {
    driver.review.screenshot("touched_during_dismissal_" + caseName(GetParam()) + ".png");
  }

  std::vector<std::vector<std::string>> nextDelivered;
  start(nextDelivered);
  ASSERT_TRUE(until([&] { return ready(); })) << "no screen came up for the next session: " << helper.LastError();
  finish();
  ASSERT_TRUE(until([&] { return !nextDelivered.empty() && !host().presentedViewController(); }));
  EXPECT_EQ(nextDelivered.size(), 1u);
  EXPECT_EQ(delivered.size(), 1u) << "the first session called back again";
  EXPECT_EQ(driver.review.window->subviews().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Moments, TouchesDuringTheHostsDismissal, ::testing::ValuesIn(momentsOfTheSlide()),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
