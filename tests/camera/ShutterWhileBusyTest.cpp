// A shutter that a host sends by name while the camera screen is busy with a photo of its own, or
// once the user has chosen to leave: a touch cannot reach the shutter then (it is disabled, or a
// review screen covers it), and the press sent by name is ignored. It takes no photo, prints no
// failed request and leaves the photo the screen is busy with (and its review) as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/Button.h"
#include "screens/capture/CameraHelper.h"
#include "services/core/Config.h"
#include "tests/camera/CameraDriver.h"
#include "tests/support/TempDir.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using CaptureSupport = services::Config::CaptureSupport;
using dobrelant::testing::CameraDriver;

namespace {

enum class Busy {
  firstPressThisTurn,     // the first press was taken in the same turn
  photoBeingPrepared,     // the photo has arrived and the camera stopped; its review is not up yet
  reviewOnTop,            // the photo's review screen covers the camera
  reviewCountsItsPage,    // the page is added and counted; its message shows, the camera runs again
  reviewFinishes,         // the user finished on the review screen; its message shows
  cameraFinishes,         // the user tapped Cancel on the camera screen; its message shows
};

struct BusyCase {
  const char* name;
  Busy busy;
  std::size_t pagesDelivered;
};

// What the screens print from here on; handed back on every way out of the test, so that a failed
// assertion does not leave the capture open for the next case.
class PrintedLines {
 public:
  PrintedLines() { ::testing::internal::CaptureStdout(); }
  ~PrintedLines() {
    if (!taken_) std::cout << ::testing::internal::GetCapturedStdout();
  }
  std::string take() {
    taken_ = true;
    return ::testing::internal::GetCapturedStdout();
  }

 private:
  bool taken_ = false;
};

void PrintTo(const BusyCase& c, std::ostream* out) { *out << c.name; }

class ShutterWhileBusy : public ::testing::TestWithParam<BusyCase> {
 protected:
  void SetUp() override {
    CaptureSupport::setOutputPath(output.path().string());
    CaptureSupport::setDocumentCropping(services::CroppingType::disabled);
    CaptureSupport::setShowCaptureCountAndLimit(true);
    CaptureSupport::setMaxPage(0);
  }

  // A session through CameraHelper, its camera screen showing frames (null when it does not).
  std::shared_ptr<screens::CaptureImageController> startSessionShowingFrames() {
    helper.StartCapture(driver.review.host, "", [this](const std::vector<std::string>& paths) {
      delivered = paths;
      ++deliveries;
    });
    const auto screen = driver.cameraScreen();
    EXPECT_TRUE(screen) << helper.LastError();
    if (!screen) return nullptr;
    driver.review.window->layoutNow();
    return driver.nextFrame(*screen) ? screen : nullptr;
  }
  void press(screens::CaptureImageController& screen) {
    ui::Button sender;
    ASSERT_TRUE(screen.performAction("ActionCapture:", sender));
  }
  void send(ui::ViewController& screen, const char* selector) {
    ui::Button sender;
    ASSERT_TRUE(screen.performAction(selector, sender));
  }
  // Until the message shows on the screen (messages wait for the one before them).
  bool showsMessage(ui::ViewController& screen, const std::string& text) {
    return driver.review.advanceUntil([&] {
      const auto shown = driver.review.toastsOn(screen);
      return std::find(shown.begin(), shown.end(), text) != shown.end();
    }, 8s);
  }
  // Until any photo asked for so far has been taken, prepared and handed on the main queue, and
  // any camera start asked for has ended.
  void letPhotoWorkEnd() {
    for (int round = 0; round < 3; ++round) {
      dispatch::Queue::global(dispatch::QoS::background).syncBarrier([] {});
      dispatch::Queue::global(dispatch::QoS::userInitiated).syncBarrier([] {});
      dispatch::MainLoop::drain();
    }
  }

  CameraDriver driver;
  dobrelant::testing::TempDir output;
  screens::CameraHelper helper;
  std::vector<std::string> delivered;
  int deliveries = 0;
};

TEST_P(ShutterWhileBusy, IsIgnoredAndTheScreensPhotoGoesOnAsItWas) {
  const BusyCase& c = GetParam();
  const auto screen = startSessionShowingFrames();
  ASSERT_TRUE(screen);

  PrintedLines printedLines;
  std::shared_ptr<screens::CropImageController> review;
  switch (c.busy) {
    case Busy::firstPressThisTurn:
      press(*screen);
      break;
    case Busy::photoBeingPrepared:
      press(*screen);
      ASSERT_TRUE(dispatch::MainLoop::pumpUntil([&] { return !screen->captureSession()->isRunning(); }, 60s));
      ASSERT_FALSE(screen->presentedViewController());
      break;
    case Busy::reviewOnTop:
      review = driver.takePhoto(*screen);
      break;
    case Busy::reviewCountsItsPage:
      review = driver.takePhoto(*screen);
      ASSERT_TRUE(review);
      send(*review, "ActionAdd:");
      ASSERT_TRUE(dispatch::MainLoop::pumpUntil([&] { return screen->captureSession()->isRunning(); }, 60s));
      ASSERT_TRUE(showsMessage(*review, "1 image Captured"));
      break;
    case Busy::reviewFinishes:
      review = driver.takePhoto(*screen);
      ASSERT_TRUE(review);
      send(*review, "ActionSave:");
      ASSERT_TRUE(showsMessage(*review, "Completed 1 image capture"));
      break;
    case Busy::cameraFinishes:
      send(*screen, "ActionSave:");
      ASSERT_TRUE(showsMessage(*screen, "Images not captured"));
      break;
  }
  if (c.busy != Busy::firstPressThisTurn && c.busy != Busy::photoBeingPrepared &&
      c.busy != Busy::cameraFinishes) {
    ASSERT_TRUE(review);
  }
  const auto reviewBefore = screen->cropVC();

  press(*screen);
  letPhotoWorkEnd();
  if (c.busy == Busy::firstPressThisTurn || c.busy == Busy::photoBeingPrepared) {
    review = driver.waitForReviewScreen(*screen);
    ASSERT_TRUE(review) << "the first press lost its photo";
    letPhotoWorkEnd();
    EXPECT_EQ(screen->cropVC(), review) << "a second photo was taken";
  } else {
    EXPECT_EQ(screen->cropVC(), reviewBefore) << "a photo was taken";
  }
  if (c.busy == Busy::reviewOnTop || c.busy == Busy::cameraFinishes) {
    driver.review.advanceUntil([] { return false; }, 400ms);  // the message fades in
    driver.review.screenshot(c.busy == Busy::reviewOnTop ? "camera_shutter_sent_under_the_review.png"
                                                         : "camera_shutter_sent_while_leaving.png");
  }

  // The user goes on as the screen shows: finishes on the review screen on top, if any; the
  // messages run out and the session ends.
  if (const auto top = std::dynamic_pointer_cast<screens::CropImageController>(screen->presentedViewController());
      top && top == review && c.busy != Busy::reviewFinishes && c.busy != Busy::reviewCountsItsPage) {
    send(*top, "ActionSave:");
  }
  if (c.busy == Busy::reviewCountsItsPage) {
    ASSERT_TRUE(driver.review.advanceUntil([&] { return !screen->presentedViewController(); }, 8s));
    driver.review.tapControl(*screen, "ActionSave:");
  }
  ASSERT_TRUE(driver.review.advanceUntil([&] { return deliveries > 0; }, 10s));
  const std::string printed = printedLines.take();
  if (HasFailure()) std::cout << printed;  // failures met while the lines were held
  EXPECT_EQ(deliveries, 1);
  EXPECT_EQ(delivered.size(), c.pagesDelivered);
  EXPECT_EQ(printed.find("error occured"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Attempt to present"), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(Moments, ShutterWhileBusy,
                         ::testing::Values(BusyCase{"first_press_this_turn", Busy::firstPressThisTurn, 1},
                                           BusyCase{"photo_being_prepared", Busy::photoBeingPrepared, 1},
                                           BusyCase{"review_on_top", Busy::reviewOnTop, 1},
                                           BusyCase{"review_counts_its_page", Busy::reviewCountsItsPage, 1},
                                           BusyCase{"review_finishes", Busy::reviewFinishes, 1},
                                           BusyCase{"camera_finishes", Busy::cameraFinishes, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Once a review screen is sliding away after its page was added, the shutter shows again and takes
// a photo. The slide (on the virtual clock) is held while the camera comes up and the photo is
// taken and prepared (on real threads), so the photo is ready before the last review has gone: its
// review comes up once the slide has ended, and nothing is printed about a refused presentation.
TEST_F(ShutterWhileBusy, PressedAsTheLastReviewSlidesAwayItsPhotoReachesAReviewOnceTheSlideEnds) {
  CaptureSupport::setShowCaptureCountAndLimit(false);
  const auto screen = startSessionShowingFrames();
  ASSERT_TRUE(screen);
  const auto first = driver.takePhoto(*screen);
  ASSERT_TRUE(first);

  PrintedLines printedLines;
  send(*first, "ActionAdd:");
  ASSERT_TRUE(first->isBeingDismissed());
  press(*screen);
  // The camera comes up again and the photo is taken and prepared; the virtual clock stands still.
  ASSERT_TRUE(dispatch::MainLoop::pumpUntil([&] { return screen->captureSession()->isRunning(); }, 60s));
  ASSERT_TRUE(dispatch::MainLoop::pumpUntil([&] { return !screen->captureSession()->isRunning(); }, 60s));
  letPhotoWorkEnd();
  EXPECT_EQ(screen->presentedViewController(), first) << "the last review's slide ended early";

  ASSERT_TRUE(driver.review.advanceUntil([&] {
    const auto shown = screen->presentedViewController();
    return shown && shown != first;
  }, 5s));
  const auto second = driver.waitForReviewScreen(*screen);
  ASSERT_TRUE(second);
  EXPECT_EQ(screen->cropVC(), second);
  driver.review.screenshot("camera_review_of_a_photo_taken_as_the_last_slid_away.png");
  send(*second, "ActionSave:");
  ASSERT_TRUE(driver.review.advanceUntil([&] { return deliveries > 0; }, 10s));
  const std::string printed = printedLines.take();
  if (HasFailure()) std::cout << printed;
  EXPECT_EQ(delivered.size(), 2u);
  EXPECT_EQ(printed.find("Attempt to present"), std::string::npos) << printed;
}
