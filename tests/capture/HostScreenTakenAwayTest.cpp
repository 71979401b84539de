// A host that starts a capture over a screen of its own and later takes that screen away, which
// takes the capture screens with it: it dismisses its screen, animated or not, or puts another
// root into the window. Whatever the capture shows then (the camera, a review screen, the camera's
// finishing message, the picker, a review screen over the picker), with the page count shown or
// not, the session ends once with the page saved before, its camera stops, nothing of it stays in
// the window, and the next start comes up instead of being refused as a running session. A start
// that waits for the last session's screens to leave the host's screen ends the same way.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "screens/camera/CaptureImageController.h"
#include "screens/review/CapturedPageCount.h"
#include "tests/capture/CaptureModeSession.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using screens::CaptureImageController;
using screens::CropImageController;
using screens::SystemCameraViewController;
using services::CaptureModes;
using CaptureSupport = services::Config::CaptureSupport;

namespace {

enum class Shows { camera, review, finishingMessage, picker, reviewOverPicker };
enum class Road { hostDismissesItsScreen, windowGetsANewRoot };

struct TakenAway {
  Shows shows;
  Road road;
  bool animated;
  bool countShown;
};

std::vector<TakenAway> everyState() {
  std::vector<TakenAway> cases;
  for (const Road road : {Road::hostDismissesItsScreen, Road::windowGetsANewRoot}) {
    for (const Shows shows : {Shows::camera, Shows::review, Shows::finishingMessage, Shows::picker,
                              Shows::reviewOverPicker}) {
      for (const bool countShown : {false, true}) {
        // Without the page count the camera's Cancel ends the session at once, without a message.
        if (shows == Shows::finishingMessage && !countShown) continue;
        // A new root replaces the old one at once.
        for (const bool animated : {false, true}) {
          if (road == Road::windowGetsANewRoot && animated) continue;
          cases.push_back({shows, road, animated, countShown});
        }
      }
    }
  }
  return cases;
}

std::string caseName(const TakenAway& c) {
  static const char* const shown[] = {"camera", "review", "finishing_message", "picker", "review_over_picker"};
  return std::string(shown[static_cast<int>(c.shows)]) +
         (c.road == Road::hostDismissesItsScreen ? (c.animated ? "_host_screen_slides_away" : "_host_screen_dismissed")
                                                 : "_new_window_root") +
         (c.countShown ? "_count_shown" : "_count_hidden");
}

// The host's own screen over its root, and a capture over that screen.
class HostScreenSession : public dobrelant::testing::CaptureModeSession {
 protected:
  void presentOwnScreen() {
    own = std::make_shared<ui::ViewController>();
    own->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
    host().present(own, false);
    dispatch::MainLoop::drain();
  }
  void start(const std::shared_ptr<ui::ViewController>& sender, std::vector<std::vector<std::string>>& deliveries) {
    helper.StartCapture(sender, "", [&deliveries](const std::vector<std::string>& paths) {
      deliveries.push_back(paths);
    });
  }
  // Takes the host's screen away, capture and all, by the road of the case.
  void takeAway(Road road, bool animated) {
    if (road == Road::hostDismissesItsScreen) {
      host().dismiss(animated);
    } else {
      newRoot = std::make_shared<ui::ViewController>();
      driver.review.window->setRootViewController(newRoot);
    }
  }
  // Where the host starts its next capture: its root, or the one that replaced it.
  std::shared_ptr<ui::ViewController> nextSender() const { return newRoot ? newRoot : driver.review.host; }

  std::shared_ptr<CaptureImageController> camera() const { return cameraOver(*own); }
  static std::shared_ptr<CaptureImageController> cameraOver(const ui::ViewController& sender) {
    return std::dynamic_pointer_cast<CaptureImageController>(sender.presentedViewController());
  }
  std::shared_ptr<SystemCameraViewController> pickerOverOwn() const {
    return std::dynamic_pointer_cast<SystemCameraViewController>(own->presentedViewController());
  }
  // The picker up over the picker screen that `sender` shows.
  static bool pickerShownOver(const ui::ViewController& sender) {
    const auto screen = std::dynamic_pointer_cast<SystemCameraViewController>(sender.presentedViewController());
    return screen && screen->presentedViewController() == screen->cameraVC() &&
           !screen->cameraVC()->isBeingDismissed() && screen->cameraVC()->view()->window();
  }
  // The session's screen over `sender` ready for a page: the picker on top, or the camera running.
  bool readyForAPageOver(const ui::ViewController& sender) const {
    if (usesPicker()) return pickerShownOver(sender);
    const auto screen = cameraOver(sender);
    return screen && screen->isViewLoaded() && !screen->isBeingDismissed() && screen->captureSession()->isRunning();
  }
  bool readyForAPage() const { return readyForAPageOver(*own); }
  std::shared_ptr<CropImageController> reviewOverPicker() const {
    const auto screen = pickerOverOwn();
    const auto review = screen ? std::dynamic_pointer_cast<CropImageController>(screen->presentedViewController()) : nullptr;
    return review && !review->isBeingDismissed() ? review : nullptr;
  }
  // A page on a review screen, brought there as the user does.
  std::shared_ptr<CropImageController> reviewAPage() {
    if (!usesPicker()) {
      const auto screen = camera();
      EXPECT_TRUE(driver.nextFrame(*screen));
      return driver.takePhoto(*screen);
    }
    pickerOverOwn()->cameraVC()->pickLibraryItem(0);
    EXPECT_TRUE(until([&] { return reviewOverPicker() != nullptr; }));
    const auto review = reviewOverPicker();
    if (!review) return nullptr;
    driver.review.settle(review);
    letTimePass(400ms);  // the presentation's animation
    return review;
  }
  void addOnePage() {
    const auto review = reviewAPage();
    ASSERT_TRUE(review);
    driver.review.tapControl(*review, "ActionAdd:");
    // With the count shown the review screen leaves after its message.
    ASSERT_TRUE(until([&] { return readyForAPage() && (usesPicker() || !camera()->presentedViewController()); }));
    if (!usesPicker()) {
      ASSERT_TRUE(driver.nextFrame(*camera()));
    }
  }
  // The capture as the case wants it, one page added before.
  void bringTo(Shows shows) {
    switch (shows) {
      case Shows::camera:
      case Shows::picker:
        break;
      case Shows::review:
      case Shows::reviewOverPicker:
        ASSERT_TRUE(reviewAPage());
        break;
      case Shows::finishingMessage:
        driver.review.tapControl(*camera(), "ActionSave:");
        ASSERT_FALSE(driver.review.toastsOn(*camera()).empty()) << "no finishing message";
        break;
    }
  }

  std::shared_ptr<ui::ViewController> own;
  std::shared_ptr<ui::ViewController> newRoot;
  std::vector<std::vector<std::string>> delivered;
};

class HostScreenTakenAway : public HostScreenSession, public ::testing::WithParamInterface<TakenAway> {
 protected:
  void SetUp() override {
    CaptureModeSession::SetUp();
    const Shows shows = GetParam().shows;
    useMode(shows == Shows::picker || shows == Shows::reviewOverPicker ? CaptureModes::photoLibrary
                                                                        : CaptureModes::ownCamera);
    CaptureSupport::setShowCaptureCountAndLimit(GetParam().countShown);
  }
};

TEST_P(HostScreenTakenAway, TheSessionEndsOnceWithItsPageAndTheNextStartComesUp) {
  const TakenAway& c = GetParam();
  presentOwnScreen();
  start(own, delivered);
  ASSERT_TRUE(own->presentedViewController()) << helper.LastError();
  ASSERT_TRUE(until([&] { return readyForAPage(); }));
  ASSERT_NO_FATAL_FAILURE(addOnePage());
  ASSERT_NO_FATAL_FAILURE(bringTo(c.shows));
  const auto cameraScreen = camera();
  ASSERT_TRUE(delivered.empty());

  takeAway(c.road, c.animated);
  ASSERT_TRUE(driver.review.advanceUntil([&] { return !delivered.empty(); }, 2s))
      << "the session did not end with the host's screen";
  letTimePass(5s);  // every transition and message under way has run out
  ASSERT_EQ(delivered.size(), 1u);
  ASSERT_EQ(delivered[0].size(), 1u) << "the page added before is not among the pages delivered";
  EXPECT_TRUE(std::filesystem::exists(delivered[0][0]));
  EXPECT_EQ(services::lastCapturedImagePaths(), delivered[0]);
  EXPECT_EQ(screens::capturedPageCount, 0);
  EXPECT_EQ(driver.review.window->subviews().size(), 1u) << "a screen of the ended session is left in the window";
  EXPECT_FALSE(own->presentedViewController()) << "the ended session still presents a screen";
  if (cameraScreen) {
    EXPECT_FALSE(cameraScreen->captureSession()->isRunning()) << "the ended session's camera runs";
  }

  std::vector<std::vector<std::string>> nextDelivered;
  start(nextSender(), nextDelivered);
  ASSERT_EQ(helper.LastError(), "") << "the next start was refused";
  ASSERT_TRUE(until([&] { return readyForAPageOver(*nextSender()); })) << "no screen came up for the next session";
  if (c.shows == Shows::review && c.animated) {
    ASSERT_TRUE(driver.nextFrame(*cameraOver(*nextSender())));
    driver.review.screenshot("host_screen_taken_away_then_next_" + caseName(c) + ".png");
  }
  const auto nextScreen = nextSender()->presentedViewController();
  if (const auto picker = std::dynamic_pointer_cast<SystemCameraViewController>(nextScreen)) {
    picker->cameraVC()->cancel();
  } else {
    driver.review.tapControl(*nextScreen, "ActionSave:");
  }
  ASSERT_TRUE(until([&] { return !nextDelivered.empty() && !nextSender()->presentedViewController(); }));
  letTimePass(1s);
  EXPECT_EQ(nextDelivered.size(), 1u);
  EXPECT_EQ(delivered.size(), 1u) << "the first session called back again";
}

INSTANTIATE_TEST_SUITE_P(States, HostScreenTakenAway, ::testing::ValuesIn(everyState()),
                         [](const auto& info) { return caseName(info.param); });

// The user finishes a session over the host's screen, and the host starts the next one over the
// same screen: from the session's callback, while the camera slides away, or while the camera's
// finishing message still shows. The new screen waits for the camera to leave; the host then takes
// its screen away first. The finished session calls back once, and the waiting one, which can no
// longer show, ends with an empty list, once.
enum class StartsFrom { theCallback, theFinishingMessage };

struct WaitingStart {
  Road road;
  StartsFrom from;
};

class HostScreenTakenAwayWhileAStartWaits : public HostScreenSession,
                                            public ::testing::WithParamInterface<WaitingStart> {
 protected:
  void SetUp() override {
    CaptureModeSession::SetUp();
    useMode(CaptureModes::ownCamera);
    CaptureSupport::setShowCaptureCountAndLimit(GetParam().from == StartsFrom::theFinishingMessage);
  }
};

TEST_P(HostScreenTakenAwayWhileAStartWaits, TheWaitingSessionCallsBackOnce) {
  const bool fromTheCallback = GetParam().from == StartsFrom::theCallback;
  presentOwnScreen();
  std::vector<std::vector<std::string>> waitingDelivered;
  helper.StartCapture(own, "", [&](const std::vector<std::string>& paths) {
    delivered.push_back(paths);
    if (fromTheCallback) start(own, waitingDelivered);
  });
  ASSERT_TRUE(until([&] { return readyForAPage(); }));
  const auto first = camera();
  driver.review.tapControl(*first, "ActionSave:");
  if (fromTheCallback) {
    ASSERT_EQ(delivered.size(), 1u);
    ASSERT_TRUE(first->isBeingDismissed()) << "the finished session's camera is not sliding away";
  } else {
    ASSERT_FALSE(driver.review.toastsOn(*first).empty()) << "no finishing message";
    start(own, waitingDelivered);
  }
  ASSERT_EQ(helper.LastError(), "") << "the waiting start was refused";
  ASSERT_EQ(own->presentedViewController(), first);

  takeAway(GetParam().road, false);
  ASSERT_TRUE(driver.review.advanceUntil([&] { return !waitingDelivered.empty(); }, 2s))
      << "the waiting session did not end with the host's screen";
  letTimePass(5s);  // the finishing message has run out
  EXPECT_EQ(waitingDelivered, (std::vector<std::vector<std::string>>{{}}));
  EXPECT_EQ(delivered.size(), 1u);
  EXPECT_EQ(driver.review.window->subviews().size(), 1u);
  EXPECT_FALSE(first->captureSession()->isRunning());

  std::vector<std::vector<std::string>> nextDelivered;
  start(nextSender(), nextDelivered);
  ASSERT_EQ(helper.LastError(), "") << "the next start was refused";
  ASSERT_TRUE(until([&] { return readyForAPageOver(*nextSender()); }));
  driver.review.tapControl(*nextSender()->presentedViewController(), "ActionSave:");
  ASSERT_TRUE(until([&] { return !nextDelivered.empty() && !nextSender()->presentedViewController(); }));
  EXPECT_EQ(nextDelivered.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Roads, HostScreenTakenAwayWhileAStartWaits,
                         ::testing::Values(WaitingStart{Road::hostDismissesItsScreen, StartsFrom::theCallback},
                                           WaitingStart{Road::hostDismissesItsScreen, StartsFrom::theFinishingMessage},
                                           WaitingStart{Road::windowGetsANewRoot, StartsFrom::theCallback},
                                           WaitingStart{Road::windowGetsANewRoot, StartsFrom::theFinishingMessage}),
                         [](const auto& info) {
                           return std::string(info.param.road == Road::hostDismissesItsScreen ? "host_screen_dismissed"
                                                                                              : "new_window_root") +
                                  (info.param.from == StartsFrom::theCallback ? "_start_from_the_callback"
                                                                              : "_start_during_the_finishing_message");
                         });

}  // namespace
