// A host that takes the capture screens away while they are still moving: at every moment of the
// first 400 ms after StartCapture (the camera screen's presentation, the picker screen's animated
// one and the picker's own after it) or after the user added a page (the review screen leaving,
// the camera starting again or the picker coming back), with and without animation. The session
// ends once, with the pages saved so far, nothing of it stays on screen, and the next session on
// the same helper comes up, counts its own page and ends with its own callback.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "screens/review/CapturedPageCount.h"
#include "tests/capture/CaptureModeSession.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using screens::CropImageController;
using services::CaptureModes;

namespace {

constexpr auto kStep = dobrelant::testing::CaptureModeSession::kStep;
constexpr auto kLatest = 400ms;

// What the host's dismissal follows.
enum class Since { start, add };

struct EarlyDismissal {
  CaptureModes mode;
  Since since;
  bool animated;
  std::chrono::milliseconds after;  // from the start or the add to the dismissal; 0: in the same turn
};

std::vector<EarlyDismissal> everyMoment() {
  std::vector<EarlyDismissal> cases;
  for (const auto mode : {CaptureModes::ownCamera, CaptureModes::systemCamera, CaptureModes::photoLibrary}) {
    for (const Since since : {Since::start, Since::add}) {
      // After an add, every fourth moment: each case there brings a page to the review screen first.
      const auto step = since == Since::start ? kStep : 4 * kStep;
      for (const bool animated : {false, true}) {
        for (auto after = 0ms; after <= kLatest; after += step) cases.push_back({mode, since, animated, after});
      }
    }
  }
  return cases;
}

std::string caseName(const EarlyDismissal& c) {
  const char* mode = c.mode == CaptureModes::ownCamera      ? "camera"
                     : c.mode == CaptureModes::systemCamera ? "system_camera"
                                                            : "library";
  return std::string(mode) + (c.animated ? "_animated_" : "_at_once_") + std::to_string(c.after.count()) + "ms" +
         (c.since == Since::start ? "_after_start" : "_after_add");
}

class ScreensTakenAwayEarly : public dobrelant::testing::CaptureModeSession,
                              public ::testing::WithParamInterface<EarlyDismissal> {
 protected:
  void SetUp() override {
    CaptureModeSession::SetUp();
    useMode(GetParam().mode);
  }

  void start() {
    helper.StartCapture(driver.review.host, "", [this](const std::vector<std::string>& paths) {
      delivered.push_back(paths);
    });
  }
  // Adds a page; the screen that takes pages is up again afterwards.
  void addOnePage() {
    const auto review = reviewAPage();
    ASSERT_TRUE(review);
    driver.review.tapControl(*review, "ActionAdd:");
    if (usesPicker()) {
      ASSERT_TRUE(until([&] { return pickerShown(); }));
    } else {
      ASSERT_TRUE(driver.waitForCameraAgain(*driver.cameraScreen()));
    }
  }
  std::vector<std::vector<std::string>> delivered;
};

TEST_P(ScreensTakenAwayEarly, TheSessionEndsOnceAndTheNextCountsItsOwnPage) {
  const EarlyDismissal& c = GetParam();
  start();
  const std::weak_ptr<ui::ViewController> firstScreen = host().presentedViewController();
  ASSERT_FALSE(firstScreen.expired()) << helper.LastError();
  std::size_t pagesSaved = 0;
  if (c.since == Since::add) {
    ASSERT_TRUE(until([&] { return readyForAPage(); }));
    const auto review = reviewAPage();
    ASSERT_TRUE(review);
    driver.review.tapControl(*review, "ActionAdd:");
    pagesSaved = 1;
  }
  letTimePass(c.after);
  host().dismiss(c.animated);
  // Nothing between a dismissal and its end waits for a thread.
  ASSERT_TRUE(driver.review.advanceUntil([&] { return !delivered.empty() && !host().presentedViewController(); }, 2s))
      << "the session did not end with the host's dismissal";
  // Every transition under way at the dismissal has run out.
  letTimePass(1s);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].size(), pagesSaved);
  EXPECT_EQ(services::lastCapturedImagePaths(), delivered[0]);
  EXPECT_EQ(screens::capturedPageCount, 0);
  EXPECT_EQ(driver.review.window->subviews().size(), 1u) << "a screen of the ended session is still on screen";
  if (const auto screen = firstScreen.lock()) {
    EXPECT_FALSE(screen->presentedViewController()) << "the ended session still presents a screen";
    if (const auto camera = std::dynamic_pointer_cast<screens::CaptureImageController>(screen)) {
      EXPECT_FALSE(camera->captureSession()->isRunning()) << "the ended session's camera still runs";
    }
  }

  delivered.clear();
  start();
  ASSERT_TRUE(until([&] { return readyForAPage(); })) << "no screen came up for the next session";
  ASSERT_NO_FATAL_FAILURE(addOnePage());
  EXPECT_EQ(screens::capturedPageCount, 1);
  if (c.after == 100ms) driver.review.screenshot("taken_away_early_then_next_" + caseName(c) + ".png");
  finish();
  ASSERT_TRUE(until([&] { return !delivered.empty() && !host().presentedViewController(); }));
  letTimePass(1s);
  ASSERT_EQ(delivered.size(), 1u) << "the earlier session called back again";
  EXPECT_EQ(delivered[0].size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Moments, ScreensTakenAwayEarly, ::testing::ValuesIn(everyMoment()),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
