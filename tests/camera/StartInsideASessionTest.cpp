// A host starts a session while one runs, over a screen other than the one it started that
// session over: the window's top screen (the running session's camera or review screen), a screen
// of another window, or a controller that no window shows. The start is refused through LastError,
// shows nothing and never calls back, and the running session keeps its pages, count, limit and
// callback: with a limit of 3 pages its third page ends it with 3 pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Window.h"
#include "screens/capture/CameraHelper.h"
#include "screens/review/CapturedPageCount.h"
#include "services/core/Config.h"
#include "tests/camera/CameraDriver.h"
#include "tests/support/TempDir.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using CaptureSupport = services::Config::CaptureSupport;
using dobrelant::testing::CameraDriver;

namespace {

enum class Sender { cameraScreen, reviewScreen, anotherWindow, unshown };

struct StartOver {
  const char* name;
  Sender sender;
  const char* error;
};

class HostStartsOverAnotherSender : public ::testing::TestWithParam<StartOver> {};

// Takes a photo once the camera shows a frame; the review screen is up with its renderings.
std::shared_ptr<screens::CropImageController> reviewAPage(CameraDriver& driver, screens::CaptureImageController& screen) {
  EXPECT_TRUE(driver.nextFrame(screen));
  return driver.takePhoto(screen);
}

TEST_P(HostStartsOverAnotherSender, TheStartIsRefusedAndTheSessionKeepsItsCountAndLimit) {
  const StartOver& c = GetParam();
  CameraDriver driver;
  dobrelant::testing::TempDir output;
  CaptureSupport::setOutputPath(output.path().string());
  CaptureSupport::setDocumentCropping(services::CroppingType::disabled);
  CaptureSupport::setShowCaptureCountAndLimit(true);
  CaptureSupport::setMaxPage(3);

  screens::CameraHelper helper;
  std::vector<std::vector<std::string>> delivered;
  helper.StartCapture(driver.review.host, "", [&](const std::vector<std::string>& paths) { delivered.push_back(paths); });
  const auto screen = driver.cameraScreen();
  ASSERT_TRUE(screen) << helper.LastError();
  driver.review.window->layoutNow();
  for (int page = 1; page <= 2; ++page) {
    const auto review = reviewAPage(driver, *screen);
    ASSERT_TRUE(review);
    driver.review.tapControl(*review, "ActionAdd:");
    ASSERT_TRUE(driver.waitForCameraAgain(*screen));
  }
  ASSERT_EQ(screens::capturedPageCount, 2);
  std::shared_ptr<screens::CropImageController> third;
  if (c.sender == Sender::reviewScreen) {
    third = reviewAPage(driver, *screen);
    ASSERT_TRUE(third);
  }

  auto otherWindow = std::make_shared<ui::Window>(graphics::Size{390, 844});
  std::shared_ptr<ui::ViewController> sender;
  switch (c.sender) {
    case Sender::cameraScreen:
    case Sender::reviewScreen: sender = driver.review.window->topViewController(); break;
    case Sender::anotherWindow:
      sender = std::make_shared<ui::ViewController>();
      otherWindow->setRootViewController(sender);
      break;
    case Sender::unshown: sender = std::make_shared<ui::ViewController>(); break;
  }
  const auto top = driver.review.window->topViewController();
  const auto pages = helper.Images();
  screens::CameraHelper starter;
  int refusedDeliveries = 0;
  ::testing::internal::CaptureStdout();
  starter.StartCapture(sender, "", [&](const std::vector<std::string>&) { ++refusedDeliveries; });
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(starter.LastError(), c.error);
  EXPECT_NE(printed.find(std::string(c.error) + "\n"), std::string::npos) << printed;
  driver.review.advanceUntil([] { return false; }, 1s);
  EXPECT_EQ(driver.review.window->topViewController(), top);
  EXPECT_EQ(sender->presentedViewController(), nullptr);
  EXPECT_EQ(helper.Images(), pages);
  EXPECT_EQ(screens::capturedPageCount, 2);

  // The third page reaches the limit of the running session, which ends with its three pages.
  if (!third) third = reviewAPage(driver, *screen);
  ASSERT_TRUE(third);
  driver.review.tapControl(*third, "ActionAdd:");
  EXPECT_EQ(driver.review.waitForToast(*third), "Reached max limit.\nCaptured 3 images");
  driver.review.screenshot(std::string("start_over_") + c.name + "_limit.png");
  ASSERT_TRUE(driver.review.advanceUntil([&] { return !delivered.empty(); }, 6s));
  EXPECT_TRUE(driver.review.advanceUntil([&] { return !driver.review.host->presentedViewController(); }, 2s));
  driver.review.advanceUntil([] { return false; }, 3s);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].size(), 3u);
  EXPECT_EQ(refusedDeliveries, 0);
  EXPECT_EQ(driver.review.window->subviews().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Senders, HostStartsOverAnotherSender,
    ::testing::Values(
        StartOver{"camera_screen", Sender::cameraScreen,
                  "The view controller to present the capture screen from is a capture screen"},
        StartOver{"review_screen", Sender::reviewScreen,
                  "The view controller to present the capture screen from is a capture screen"},
        StartOver{"another_window", Sender::anotherWindow, "Another capture session is running"},
        StartOver{"unshown_controller", Sender::unshown,
                  "The view controller to present the capture screen from is not on screen"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
