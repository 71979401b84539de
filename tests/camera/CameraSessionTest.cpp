#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/Queue.h"
#include "screens/capture/CameraHelper.h"
#include "screens/review/CapturedPageCount.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/camera/CameraDriver.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using CaptureSupport = services::Config::CaptureSupport;
using dobrelant::testing::CameraDriver;

namespace {

struct SessionCase {
  const char* name;
  services::CroppingType cropping;
  bool showCount;
};

class CameraSession : public ::testing::TestWithParam<SessionCase> {};

// Takes a photo once the screen shows the page (with the live outline on it, on that road), adds
// it on the review screen and waits for the camera to run again.
void addPage(CameraDriver& driver, screens::CaptureImageController& screen, const std::string& screenshot) {
  ASSERT_TRUE(driver.nextFrame(screen));
  if (CaptureSupport::DocumentCropping() == services::CroppingType::liveDetection) {
    ASSERT_TRUE(driver.waitForOutline(screen));
  }
  auto review = driver.takePhoto(screen);
  ASSERT_TRUE(review);
  ASSERT_TRUE(review->Image);
  ASSERT_TRUE(review->croppedImage);
  if (CaptureSupport::DocumentCropping() != services::CroppingType::disabled) {
    EXPECT_LT(driver.cropCornerError(screen, *review), 0.02);
  } else {
    EXPECT_FALSE(review->InitialCropVertices);
  }
  if (!screenshot.empty()) driver.review.screenshot(screenshot);
  driver.review.tapControl(*review, "ActionAdd:");
  ASSERT_TRUE(driver.waitForCameraAgain(screen));
}

// The settings of a session that needs no corner model (its photos are pages as taken) and shows
// its count and limit messages.
void useUncroppedPagesIn(const dobrelant::testing::TempDir& output, std::int64_t maxPage) {
  CaptureSupport::setOutputPath(output.path().string());
  CaptureSupport::setDocumentCropping(services::CroppingType::disabled);
  CaptureSupport::setShowCaptureCountAndLimit(true);
  CaptureSupport::setMaxPage(maxPage);
}

// The host's side of a session: starts it through CameraHelper and records what its callback gets.
struct HostSession {
  std::vector<std::string> delivered;
  int deliveries = 0;
  screens::CameraHelper helper;

  std::shared_ptr<screens::CaptureImageController> start(CameraDriver& driver) {
    helper.StartCapture(driver.review.host, "", [this](const std::vector<std::string>& paths) {
      delivered = paths;
      ++deliveries;
    });
    auto screen = driver.cameraScreen();
    if (screen) driver.review.window->layoutNow();
    return screen;
  }
};

}  // namespace

TEST_P(CameraSession, TwoPagesReachTheHostAndBuildAPdf) {
  const SessionCase& c = GetParam();
  CameraDriver driver;
  dobrelant::testing::TempDir output;
  CaptureSupport::setOutputPath(output.path().string());
  CaptureSupport::setDocumentCropping(c.cropping);
  CaptureSupport::setShowCaptureCountAndLimit(c.showCount);

  HostSession host;
  auto screen = host.start(driver);
  ASSERT_TRUE(screen) << host.helper.LastError();
  auto& delivered = host.delivered;
  auto& deliveries = host.deliveries;
  if (c.cropping == services::CroppingType::liveDetection || c.cropping == services::CroppingType::detectOnCapture) {
    ASSERT_TRUE(driver.waitForEngine(*screen));
  }

  ASSERT_NO_FATAL_FAILURE(addPage(driver, *screen, std::string("camera_session_review_") + c.name + ".png"));
  ASSERT_NO_FATAL_FAILURE(addPage(driver, *screen, ""));
  EXPECT_EQ(deliveries, 0);

  driver.review.tapControl(*screen, "ActionSave:");
  if (c.showCount) {
    EXPECT_EQ(driver.review.waitForToast(*screen), "Completed 2 images capture");
    driver.review.screenshot(std::string("camera_session_finish_") + c.name + ".png");
    EXPECT_EQ(deliveries, 0);  // the pages go once the message has gone
  }
  ASSERT_TRUE(driver.review.advanceUntil([&] { return deliveries == 1; }, 6s));
  ASSERT_EQ(delivered.size(), 2u);
  for (const auto& path : delivered) EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  EXPECT_TRUE(driver.review.advanceUntil([&] { return !driver.review.host->presentedViewController(); }, 2s));
  EXPECT_FALSE(screen->captureSession()->isRunning());

  const std::string pdf = (output / "pages.pdf").string();
  const std::string result = services::ImgHelper::shared().GetPDFForLastCapture(pdf);
  EXPECT_EQ(result.rfind("SUCCESS:::", 0), 0u) << result;
  if (dobrelant::testing::haveProgram("qpdf")) {
    std::string report;
    EXPECT_EQ(dobrelant::testing::runCommand("qpdf --check '" + pdf + "'", &report), 0) << report;
  }
  if (dobrelant::testing::haveProgram("pdfinfo")) {
    std::string info;
    ASSERT_EQ(dobrelant::testing::runCommand("pdfinfo '" + pdf + "'", &info), 0);
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+2\\n"))) << info;
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, CameraSession,
                         ::testing::Values(SessionCase{"live", services::CroppingType::liveDetection, true},
                                           SessionCase{"on_capture", services::CroppingType::detectOnCapture, false},
                                           SessionCase{"no_crop", services::CroppingType::disabled, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Finishing on the review screen ends the session there: the pages go to the host, and the
// camera screen leaves together with the review screen instead of staying behind it.
TEST(CameraSessionEnd, FinishingOnTheReviewScreenTakesTheCameraScreenAwayToo) {
  CameraDriver driver;
  dobrelant::testing::TempDir output;
  CaptureSupport::setOutputPath(output.path().string());
  CaptureSupport::setDocumentCropping(services::CroppingType::disabled);
  CaptureSupport::setShowCaptureCountAndLimit(false);

  HostSession host;
  auto screen = host.start(driver);
  ASSERT_TRUE(screen) << host.helper.LastError();
  ASSERT_NO_FATAL_FAILURE(addPage(driver, *screen, ""));

  ASSERT_TRUE(driver.nextFrame(*screen));
  auto review = driver.takePhoto(*screen);
  ASSERT_TRUE(review);
  driver.review.tapControl(*review, "ActionSave:");
  ASSERT_TRUE(driver.review.advanceUntil([&] { return host.deliveries == 1; }, 6s));
  EXPECT_EQ(host.delivered.size(), 2u);
  EXPECT_TRUE(driver.review.advanceUntil([&] { return !driver.review.host->presentedViewController(); }, 2s));
  EXPECT_FALSE(screen->presentedViewController());
  EXPECT_FALSE(screen->captureSession()->isRunning());
}

// A host that takes the camera away from its own screen ends the session there, whether the
// camera or a review screen is on top: its callback gets the pages saved so far, they become the
// last capture, and the next session counts its pages from zero.
struct TakenAway {
  const char* name;
  bool reviewOnTop;
};

class HostTakesTheCameraAway : public ::testing::TestWithParam<TakenAway> {};

TEST_P(HostTakesTheCameraAway, ItsCallbackGetsThePagesAndTheNextSessionCountsFromZero) {
  CameraDriver driver;
  dobrelant::testing::TempDir output;
  useUncroppedPagesIn(output, 3);
  {
    HostSession first;
    auto screen = first.start(driver);
    ASSERT_TRUE(screen) << first.helper.LastError();
    ASSERT_NO_FATAL_FAILURE(addPage(driver, *screen, ""));
    ASSERT_NO_FATAL_FAILURE(addPage(driver, *screen, ""));
    if (GetParam().reviewOnTop) {
      ASSERT_TRUE(driver.nextFrame(*screen));
      ASSERT_TRUE(driver.takePhoto(*screen));
    }
    driver.review.host->dismiss(false);
    ASSERT_TRUE(driver.review.advanceUntil([&] { return !driver.review.host->presentedViewController(); }, 2s));
    EXPECT_EQ(first.deliveries, 1);
    ASSERT_EQ(first.delivered.size(), 2u);
    for (const auto& path : first.delivered) EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    EXPECT_EQ(services::lastCapturedImagePaths(), first.delivered);
    EXPECT_FALSE(screen->captureSession()->isRunning());
  }

  HostSession second;
  auto screen = second.start(driver);
  ASSERT_TRUE(screen) << second.helper.LastError();
  ASSERT_TRUE(driver.nextFrame(*screen));
  auto review = driver.takePhoto(*screen);
  ASSERT_TRUE(review);
  driver.review.tapControl(*review, "ActionAdd:");
  EXPECT_EQ(driver.review.waitForToast(*review), "1 image Captured");
  driver.review.screenshot(std::string("camera_next_session_first_add_") + GetParam().name + ".png");
  ASSERT_TRUE(driver.waitForCameraAgain(*screen));
  EXPECT_EQ(second.deliveries, 0);
  driver.review.tapControl(*screen, "ActionSave:");
  EXPECT_EQ(driver.review.waitForToast(*screen), "Completed 1 image capture");
  ASSERT_TRUE(driver.review.advanceUntil([&] { return second.deliveries == 1; }, 6s));
  EXPECT_EQ(second.delivered.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Screens, HostTakesTheCameraAway,
                         ::testing::Values(TakenAway{"camera_on_top", false}, TakenAway{"review_on_top", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The host takes its capture screens away while a message shows, on the review screen (after an
// add, at the page limit, after finishing) or on the camera screen (after finishing there). The
// session ends there, once, with every page saved so far; then, on the same helper, a quick user
// adds pages to a new session, which counts and keeps only its own however late the first
// session's message leaves.
struct MessageOnScreen {
  const char* name;
  int pagesAdded;           // pages added on review screens before the ending
  const char* ending;       // the action that shows the message: on a review screen, or "camera finish"
  const char* message;
  std::size_t pagesDelivered;
};

class HostTakesTheScreensAwayDuringAMessage : public ::testing::TestWithParam<MessageOnScreen> {};

TEST_P(HostTakesTheScreensAwayDuringAMessage, TheSessionEndsOnceWithItsPagesAndTheNextCountsItsOwn) {
  const MessageOnScreen& c = GetParam();
  CameraDriver driver;
  dobrelant::testing::TempDir output;
  useUncroppedPagesIn(output, 2);

  HostSession host;
  auto screen = host.start(driver);
  ASSERT_TRUE(screen) << host.helper.LastError();
  for (int page = 0; page < c.pagesAdded; ++page) ASSERT_NO_FATAL_FAILURE(addPage(driver, *screen, ""));
  ui::ViewController* messageScreen = screen.get();
  std::shared_ptr<screens::CropImageController> review;
  if (std::string(c.ending) == "camera finish") {
    driver.review.tapControl(*screen, "ActionSave:");
  } else {
    ASSERT_TRUE(driver.nextFrame(*screen));
    review = driver.takePhoto(*screen);
    ASSERT_TRUE(review);
    driver.review.tapControl(*review, c.ending);
    messageScreen = review.get();
  }
  EXPECT_EQ(driver.review.waitForToast(*messageScreen), c.message);
  driver.review.screenshot(std::string("camera_taken_away_during_") + c.name + ".png");
  driver.review.host->dismiss(false);
  ASSERT_TRUE(driver.review.advanceUntil([&] { return !driver.review.host->presentedViewController(); }, 2s));
  EXPECT_EQ(host.deliveries, 1) << "the session did not end with the dismissal";
  const std::vector<std::string> first = host.delivered;
  EXPECT_EQ(first.size(), c.pagesDelivered);
  EXPECT_EQ(services::lastCapturedImagePaths(), first);

  // The next session, on the same helper, while the first one's message may still be leaving.
  host.deliveries = 0;
  auto next = host.start(driver);
  ASSERT_TRUE(next) << host.helper.LastError();
  ASSERT_NE(next, screen);
  ASSERT_TRUE(driver.nextFrame(*next));
  auto firstReview = driver.takePhoto(*next);
  ASSERT_TRUE(firstReview);
  driver.review.tapControl(*firstReview, "ActionAdd:");
  EXPECT_EQ(driver.review.waitForToast(*firstReview), "1 image Captured");
  ASSERT_TRUE(driver.waitForCameraAgain(*next));
  auto secondReview = driver.takePhoto(*next);
  ASSERT_TRUE(secondReview);
  driver.review.tapControl(*secondReview, "ActionAdd:");
  EXPECT_EQ(driver.review.waitForToast(*secondReview), "Reached max limit.\nCaptured 2 images");
  ASSERT_TRUE(driver.review.advanceUntil([&] { return host.deliveries == 1; }, 6s));
  EXPECT_EQ(host.delivered.size(), 2u);
  EXPECT_TRUE(driver.review.advanceUntil([&] { return !driver.review.host->presentedViewController(); }, 2s));

  // Every late message has gone: each page file on disk is in exactly one session's list.
  driver.review.advanceUntil([] { return false; }, 6s);
  EXPECT_EQ(host.deliveries, 1);
  std::vector<std::string> listed = first;
  listed.insert(listed.end(), host.delivered.begin(), host.delivered.end());
  std::vector<std::string> onDisk;
  for (const auto& entry : std::filesystem::directory_iterator(output.path())) onDisk.push_back(entry.path().string());
  std::sort(listed.begin(), listed.end());
  std::sort(onDisk.begin(), onDisk.end());
  EXPECT_EQ(onDisk, listed);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, HostTakesTheScreensAwayDuringAMessage,
    ::testing::Values(MessageOnScreen{"add", 0, "ActionAdd:", "1 image Captured", 1},
                      MessageOnScreen{"limit", 1, "ActionAdd:", "Reached max limit.\nCaptured 2 images", 2},
                      MessageOnScreen{"review_finish", 1, "ActionSave:", "Completed 2 images capture", 2},
                      MessageOnScreen{"camera_finish", 1, "camera finish", "Completed 1 image capture", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A host starts its next session as the last one ends: in the same turn as its own dismissal of
// the screens, from inside the end callback, in a main-queue task that callback queued, or while
// the last message (the page limit, or finishing on the review or camera screen) still shows. The start reports no failure, the last session ends once,
// and the new camera screen comes up once the old screens have gone and ends with its own callback.
enum class NextStart {
  sameTurnAsDismissal, insideCallback, taskQueuedByCallback, duringLimitMessage, duringReviewFinishMessage,
  duringCameraFinishMessage
};

struct StartingAgain {
  const char* name;
  NextStart when;
};

class HostStartsTheNextSession : public ::testing::TestWithParam<StartingAgain> {};

TEST_P(HostStartsTheNextSession, ItsScreenComesUpOnceTheLastHasGoneAndEndsWithItsOwnCallback) {
  const NextStart when = GetParam().when;
  CameraDriver driver;
  dobrelant::testing::TempDir output;
  useUncroppedPagesIn(output, when == NextStart::duringLimitMessage ? 1 : 0);

  screens::CameraHelper helper;
  std::vector<std::vector<std::string>> firstDeliveries, nextDeliveries;
  std::optional<std::string> errorAfterNextStart;
  const auto startNext = [&] {
    helper.StartCapture(driver.review.host, "", [&](const std::vector<std::string>& paths) {
      nextDeliveries.push_back(paths);
    });
    errorAfterNextStart = helper.LastError();
  };
  helper.StartCapture(driver.review.host, "", [&](const std::vector<std::string>& paths) {
    firstDeliveries.push_back(paths);
    if (when == NextStart::insideCallback) startNext();
    if (when == NextStart::taskQueuedByCallback) dispatch::Queue::main().async(startNext);
  });
  const auto first = driver.cameraScreen();
  ASSERT_TRUE(first) << helper.LastError();
  driver.review.window->layoutNow();
  if (when == NextStart::duringLimitMessage || when == NextStart::duringReviewFinishMessage) {
    const bool atLimit = when == NextStart::duringLimitMessage;
    ASSERT_TRUE(driver.nextFrame(*first));
    auto review = driver.takePhoto(*first);
    ASSERT_TRUE(review);
    driver.review.tapControl(*review, atLimit ? "ActionAdd:" : "ActionSave:");
    EXPECT_EQ(driver.review.waitForToast(*review),
              atLimit ? "Reached max limit.\nCaptured 1 image" : "Completed 1 image capture");
    startNext();
  } else {
    ASSERT_NO_FATAL_FAILURE(addPage(driver, *first, ""));
    if (when == NextStart::sameTurnAsDismissal) {
      driver.review.host->dismiss(false);
      startNext();
    } else {
      driver.review.tapControl(*first, "ActionSave:");
      if (when == NextStart::duringCameraFinishMessage) {
        EXPECT_EQ(driver.review.waitForToast(*first), "Completed 1 image capture");
        startNext();
      }
    }
  }
  const auto nextOnTop = [&] {
    const auto top = driver.cameraScreen();
    return top && top != first && top->isViewLoaded() && !top->isBeingDismissed();
  };
  ASSERT_TRUE(driver.review.advanceUntil(nextOnTop, 6s)) << "no screen came up for the next session";
  ASSERT_TRUE(errorAfterNextStart);
  EXPECT_EQ(*errorAfterNextStart, "");
  ASSERT_EQ(firstDeliveries.size(), 1u);
  EXPECT_EQ(firstDeliveries[0].size(), 1u);

  const auto next = driver.cameraScreen();
  driver.review.window->layoutNow();
  ASSERT_TRUE(driver.nextFrame(*next));
  driver.review.screenshot(std::string("camera_next_session_") + GetParam().name + ".png");
  driver.review.tapControl(*next, "ActionSave:");
  EXPECT_TRUE(driver.review.advanceUntil([&] {
    const auto shown = driver.review.toastsOn(*next);
    return std::find(shown.begin(), shown.end(), "Images not captured") != shown.end();
  }, 2s));
  ASSERT_TRUE(driver.review.advanceUntil([&] { return !nextDeliveries.empty(); }, 6s));
  EXPECT_TRUE(driver.review.advanceUntil([&] { return !driver.review.host->presentedViewController(); }, 2s));
  EXPECT_EQ(nextDeliveries, std::vector<std::vector<std::string>>{{}});
  EXPECT_EQ(firstDeliveries.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Starts, HostStartsTheNextSession,
                         ::testing::Values(StartingAgain{"same_turn_as_dismissal", NextStart::sameTurnAsDismissal},
                                           StartingAgain{"inside_callback", NextStart::insideCallback},
                                           StartingAgain{"task_queued_by_callback", NextStart::taskQueuedByCallback},
                                           StartingAgain{"during_limit_message", NextStart::duringLimitMessage},
                                           StartingAgain{"during_review_finish_message",
                                                         NextStart::duringReviewFinishMessage},
                                           StartingAgain{"during_camera_finish_message",
                                                         NextStart::duringCameraFinishMessage}),
                         [](const auto& info) { return std::string(info.param.name); });

// A host starts again while a session runs over the same screen of its own (a second tap on its
// start button), on the session's helper or on another, with the camera or a review screen on top:
// the start is refused through LastError, shows nothing and never calls back; the running session
// keeps its screens, pages, count and callback, and once the user finishes it no other opens.
struct StartWhileRunning {
  const char* name;
  bool sameHelper;
  bool reviewOnTop;
};

class HostStartsWhileASessionRuns : public ::testing::TestWithParam<StartWhileRunning> {};

TEST_P(HostStartsWhileASessionRuns, TheStartIsRefusedAndTheSessionGoesOnUntouched) {
  const StartWhileRunning& c = GetParam();
  CameraDriver driver;
  dobrelant::testing::TempDir output;
  useUncroppedPagesIn(output, 0);
  HostSession host;
  auto screen = host.start(driver);
  ASSERT_TRUE(screen) << host.helper.LastError();
  ASSERT_NO_FATAL_FAILURE(addPage(driver, *screen, ""));
  const auto firstPages = host.helper.Images();
  ASSERT_EQ(firstPages.size(), 1u);
  std::shared_ptr<screens::CropImageController> review;
  if (c.reviewOnTop) {
    ASSERT_TRUE(driver.nextFrame(*screen));
    review = driver.takePhoto(*screen);
    ASSERT_TRUE(review);
  }

  screens::CameraHelper another;
  screens::CameraHelper& starter = c.sameHelper ? host.helper : another;
  int refusedDeliveries = 0;
  starter.StartCapture(driver.review.host, "", [&](const std::vector<std::string>&) { ++refusedDeliveries; });
  EXPECT_EQ(starter.LastError(), "The view controller to present the capture screen from shows another screen");
  driver.review.advanceUntil([] { return false; }, 1s);
  EXPECT_EQ(driver.review.host->presentedViewController(), screen);
  EXPECT_EQ(screen->presentedViewController(), review);
  EXPECT_EQ(host.helper.Images(), firstPages);
  EXPECT_EQ(screens::capturedPageCount, 1);
  driver.review.screenshot(std::string("camera_start_while_running_") + c.name + ".png");

  // The session goes on: a second page, then the user finishes.
  if (review) {
    driver.review.tapControl(*review, "ActionAdd:");
    ASSERT_TRUE(driver.waitForCameraAgain(*screen));
  } else {
    ASSERT_NO_FATAL_FAILURE(addPage(driver, *screen, ""));
  }
  EXPECT_EQ(host.helper.Images().size(), 2u);
  EXPECT_EQ(screens::capturedPageCount, 2);
  driver.review.tapControl(*screen, "ActionSave:");
  ASSERT_TRUE(driver.review.advanceUntil([&] { return host.deliveries == 1; }, 6s));
  ASSERT_EQ(host.delivered.size(), 2u);
  EXPECT_EQ(host.delivered[0], firstPages[0]);
  EXPECT_TRUE(driver.review.advanceUntil([&] { return !driver.review.host->presentedViewController(); }, 2s));
  driver.review.advanceUntil([] { return false; }, 3s);
  EXPECT_EQ(driver.review.host->presentedViewController(), nullptr) << "the refused start opened a session";
  EXPECT_EQ(refusedDeliveries, 0);
  EXPECT_EQ(host.deliveries, 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, HostStartsWhileASessionRuns,
                         ::testing::Values(StartWhileRunning{"same_helper_camera_on_top", true, false},
                                           StartWhileRunning{"another_helper_camera_on_top", false, false},
                                           StartWhileRunning{"same_helper_review_on_top", true, true},
                                           StartWhileRunning{"another_helper_review_on_top", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });
