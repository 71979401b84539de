#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Button.h"
#include "services/core/Config.h"
#include "screens/callbacks/PageKeeping.h"
#include "screens/review/CapturedPageCount.h"
#include "screens/review/CropImageController.h"
#include "screens/review/ReviewMessages.h"
#include "tests/review/ReviewDriver.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using screens::capturedPageCount;
using screens::CropImageController;
using services::Config;

namespace {

TEST(ReviewMessages, NameThePageOnScreenWithItsNumberAndWord) {
  struct Case {
    std::int64_t added;
    const char* limit;
    const char* count;
    const char* finished;
  };
  for (const Case& c : {
           Case{0, "Reached max limit.\nCaptured 1 image", "1 image Captured", "Completed 1 image capture"},
           Case{1, "Reached max limit.\nCaptured 2 images", "2 images Captured", "Completed 2 images capture"},
           Case{2, "Reached max limit.\nCaptured 3 images", "3 images Captured", "Completed 3 images capture"},
       }) {
    SCOPED_TRACE(c.added);
    EXPECT_EQ(screens::pageLimitMessage(c.added), c.limit);
    EXPECT_EQ(screens::pageAddedMessage(c.added), c.count);
    EXPECT_EQ(screens::sessionFinishedMessage(c.added), c.finished);
  }
}

// A presenter in the camera screen's place: it presents one review screen per page and records
// what the review screens tell it.
class PageFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    Config::CaptureSupport::setDocumentCropping(services::CroppingType::liveDetection);
    Config::CaptureSupport::setMaxPage(0);
    Config::CaptureSupport::setShowCaptureCountAndLimit(false);
    capturedPageCount = 0;
    presenter->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
    driver.host->present(presenter, false);
    dispatch::MainLoop::drain();
  }
  void TearDown() override {
    Config::CaptureSupport::setMaxPage(0);
    Config::CaptureSupport::setShowCaptureCountAndLimit(false);
  }

  // A small page, so that many review screens stay quick.
  static graphics::Image smallPage() {
    auto bitmap = std::make_shared<graphics::Bitmap>(60, 80);
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 60; ++x) {
        std::uint8_t* p = bitmap->row(y) + x * 4;
        p[0] = 40, p[1] = static_cast<std::uint8_t>(y * 3), p[2] = 220, p[3] = 255;
      }
    }
    return graphics::Image(bitmap);
  }

  std::shared_ptr<CropImageController> presentPage() {
    auto review = driver.makeReviewScreen();
    EXPECT_NE(review, nullptr);
    if (!review) return nullptr;
    review->Image = smallPage();
    review->InitialCropRect = graphics::Rect{{10, 10}, {40, 60}};
    review->addImageCallback = [this](const graphics::Image& page, const std::string& status) {
      events.push_back("page " + status);
      pages.push_back(page);
    };
    review->startAgainCallback = [this] { events.push_back("next"); };
    review->completedCallBack = [this, weak = std::weak_ptr<CropImageController>(review)] {
      const auto screen = weak.lock();
      events.push_back(screen && screen->isBeingDismissed() ? "completed while dismissing" : "completed");
    };
    review->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
    presenter->present(review, true);
    driver.advanceUntil([&] { return review->isViewLoaded() && !presenter->isBeingDismissed(); }, 1s);
    driver.settle(review);
    return review;
  }

  // Taps a control of the review screen and answers the toast it shows ("" when none).
  std::string tapAndReadMessage(CropImageController& review, const std::string& selector) {
    driver.tapControl(review, selector);
    return driver.waitForToast(review);
  }

  // Waits until the review screen has gone and the presenter is on top again.
  void waitUntilReviewGone() {
    EXPECT_TRUE(driver.advanceUntil([&] { return presenter->presentedViewController() == nullptr; }, 5s));
  }

  bool controlsEnabled(const CropImageController& review) const {
    for (const auto& button : {review.btnCompleted, review.btnAddMore, review.btnRetry, review.btnCrop}) {
      if (!button.lock()->isUserInteractionEnabled()) return false;
    }
    return true;
  }

  dobrelant::testing::ReviewDriver driver;
  std::shared_ptr<ui::ViewController> presenter = std::make_shared<ui::ViewController>();
  std::vector<std::string> events;
  std::vector<graphics::Image> pages;
};

TEST_F(PageFlow, AddingHandsOverThePageAndAsksForTheNext) {
  auto review = presentPage();
  ASSERT_NE(review, nullptr);
  EXPECT_TRUE(controlsEnabled(*review));
  EXPECT_EQ(tapAndReadMessage(*review, "ActionAdd:"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"page Success", "next"}));
  EXPECT_FALSE(controlsEnabled(*review));
  EXPECT_EQ(capturedPageCount, 1);
  waitUntilReviewGone();
  EXPECT_EQ(driver.host->presentedViewController(), presenter);
}

TEST_F(PageFlow, FinishingHandsOverThePageThenEndsWhileTheScreenLeavesButNotItsPresenter) {
  capturedPageCount = 2;
  auto review = presentPage();
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(tapAndReadMessage(*review, "ActionSave:"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"page Success", "completed while dismissing"}));
  EXPECT_EQ(capturedPageCount, 0);
  waitUntilReviewGone();
  EXPECT_EQ(driver.host->presentedViewController(), presenter) << "the presenter leaves by itself";
}

TEST_F(PageFlow, RetakeAndBackDiscardThePageAndAskForTheNext) {
  for (const char* selector : {"ActionRetry:", "backButtonTap:"}) {
    SCOPED_TRACE(selector);
    events.clear();
    capturedPageCount = 1;
    auto review = presentPage();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(tapAndReadMessage(*review, selector), "");
    EXPECT_EQ(events, (std::vector<std::string>{"next"}));
    EXPECT_EQ(capturedPageCount, 1);
    EXPECT_FALSE(controlsEnabled(*review));
    waitUntilReviewGone();
  }
}

TEST_F(PageFlow, AddingWithTheEditorOpenHandsOverTheUncroppedPhoto) {
  auto review = presentPage();
  ASSERT_NE(review, nullptr);
  driver.tapControl(*review, "btnCropTap:");
  driver.tapControl(*review, "ActionAdd:");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].bitmap(), review->Image->bitmap());
}

// A page its handler could not keep is neither counted nor announced as captured, and the user
// hears why: adding goes on to the next page (also where the page would have reached the limit),
// finishing ends the session without it.
TEST_F(PageFlow, APageItsHandlerCouldNotKeepIsNotCountedAndTheUserHearsWhy) {
  Config::CaptureSupport::setShowCaptureCountAndLimit(true);
  Config::CaptureSupport::setMaxPage(2);
  struct Case {
    const char* action;
    std::vector<std::string> events;
    std::int64_t countAfter;
  };
  for (const Case& c : {Case{"ActionAdd:", {"page Success", "next"}, 1},
                        Case{"ActionSave:", {"page Success", "completed while dismissing"}, 0}}) {
    SCOPED_TRACE(c.action);
    events.clear();
    capturedPageCount = 1;
    auto review = presentPage();
    ASSERT_NE(review, nullptr);
    review->addImageCallback = [record = review->addImageCallback](const graphics::Image& page, const std::string& status) {
      record(page, status);
      screens::reportPageNotKept("Error in Compress to JPEG");
    };
    EXPECT_EQ(tapAndReadMessage(*review, c.action), "Error in Compress to JPEG");
    driver.screenshot(std::string("review-page-not-kept-") + (c.countAfter ? "add" : "finish") + ".png");
    waitUntilReviewGone();
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(capturedPageCount, c.countAfter);
  }
}

// The host takes its capture screens away while a page is under review: the page is not added,
// and the presenter hears once that the session is over.
TEST_F(PageFlow, TakenAwayWithItsPresenterTheScreenEndsTheSessionWithoutItsPage) {
  auto review = presentPage();
  ASSERT_NE(review, nullptr);
  driver.host->dismiss(false);
  EXPECT_TRUE(driver.advanceUntil([&] { return driver.host->presentedViewController() == nullptr; }, 5s));
  EXPECT_EQ(events, (std::vector<std::string>{"completed"}));
  EXPECT_TRUE(pages.empty());
}

// A host that binds the actions by name may send a second one before the screen has left, where a
// touch could not (the buttons stop answering at the first): the first chooses how the page ends,
// and the second is ignored.
TEST_F(PageFlow, ASecondActionSentByNameInTheSameTurnIsIgnored) {
  struct Case {
    const char* first;
    const char* second;
    std::vector<std::string> events;
    std::int64_t countAfter;
  };
  const std::vector<std::string> added{"page Success", "next"};
  const std::vector<std::string> finished{"page Success", "completed while dismissing"};
  const std::vector<std::string> retaken{"next"};
  for (const Case& c : {Case{"ActionAdd:", "ActionAdd:", added, 1}, Case{"ActionAdd:", "ActionSave:", added, 1},
                        Case{"ActionSave:", "ActionSave:", finished, 0}, Case{"ActionSave:", "ActionAdd:", finished, 0},
                        Case{"ActionRetry:", "ActionAdd:", retaken, 0}, Case{"ActionRetry:", "ActionSave:", retaken, 0},
                        Case{"ActionAdd:", "backButtonTap:", added, 1}, Case{"backButtonTap:", "ActionRetry:", retaken, 0}}) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    events.clear();
    pages.clear();
    capturedPageCount = 0;
    auto review = presentPage();
    ASSERT_NE(review, nullptr);
    ui::Button sender;
    ASSERT_TRUE(review->performAction(c.first, sender));
    ASSERT_TRUE(review->performAction(c.second, sender));
    waitUntilReviewGone();
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(pages.size(), c.events.front() == "page Success" ? 1u : 0u);
    EXPECT_EQ(capturedPageCount, c.countAfter);
  }
}

// The Back control keeps answering while the message of the page's ending shows (the page limit
// reached, the page counted, the session finished); the ending is chosen by then, and Back starts
// nothing: no next page past the limit, no second request for the next one, no page after the end.
TEST_F(PageFlow, BackDuringTheMessageOfTheChosenEndingStartsNothing) {
  Config::CaptureSupport::setShowCaptureCountAndLimit(true);
  Config::CaptureSupport::setMaxPage(2);
  struct Case {
    const char* name;
    std::int64_t addedBefore;
    const char* action;
    const char* message;
    std::vector<std::string> events;
  };
  for (const Case& c : {Case{"limit", 1, "ActionAdd:", "Reached max limit.\nCaptured 2 images",
                             {"page Success", "completed while dismissing"}},
                        Case{"counted", 0, "ActionAdd:", "1 image Captured", {"page Success", "next"}},
                        Case{"finished", 0, "ActionSave:", "Completed 1 image capture",
                             {"page Success", "completed while dismissing"}}}) {
    SCOPED_TRACE(c.name);
    events.clear();
    capturedPageCount = c.addedBefore;
    auto review = presentPage();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(tapAndReadMessage(*review, c.action), c.message);
    driver.tapControl(*review, "backButtonTap:");
    EXPECT_EQ(driver.toastsOn(*review), std::vector<std::string>{c.message}) << "the message left with Back";
    driver.screenshot(std::string("review-back-during-") + c.name + "-message.png");
    waitUntilReviewGone();
    EXPECT_EQ(events, c.events);
  }
}

// One session of adds and a finish, with the page limit and the count messages as set.
struct Session {
  const char* name;
  std::int64_t maxPage;
  bool showCount;
  std::vector<const char*> actions;   // one review screen per action
  std::vector<const char*> messages;  // the toast of each action ("" for none)
  std::size_t pagesDelivered;
};

void PrintTo(const Session& session, std::ostream* out) { *out << session.name; }

class PageLimits : public PageFlow, public ::testing::WithParamInterface<Session> {};

TEST_P(PageLimits, EndTheSessionWhereTheyShould) {
  const Session& session = GetParam();
  Config::CaptureSupport::setMaxPage(session.maxPage);
  Config::CaptureSupport::setShowCaptureCountAndLimit(session.showCount);
  int completions = 0;
  for (std::size_t i = 0; i < session.actions.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(completions, 0) << "the session ended early";
    auto review = presentPage();
    ASSERT_NE(review, nullptr);
    review->completedCallBack = [&] { ++completions; };
    EXPECT_EQ(tapAndReadMessage(*review, session.actions[i]), session.messages[i]);
    if (i == 0 && session.maxPage != 0) driver.screenshot(std::string("review-message-") + session.name + ".png");
    waitUntilReviewGone();
  }
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(pages.size(), session.pagesDelivered);
  EXPECT_EQ(capturedPageCount, 0);
}

constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Sessions, PageLimits,
    ::testing::Values(
        Session{"limit1", 1, false, {"ActionAdd:"}, {"Reached max limit.\nCaptured 1 image"}, 1},
        Session{"limit3", 3, false, {"ActionAdd:", "ActionAdd:", "ActionAdd:"},
                {"", "", "Reached max limit.\nCaptured 3 images"}, 3},
        Session{"negative", -1, false, {"ActionAdd:"}, {"Reached max limit.\nCaptured 1 image"}, 1},
        Session{"huge", kHuge, false, {"ActionAdd:", "ActionAdd:", "ActionSave:"}, {"", "", ""}, 3},
        Session{"counts", 0, true, {"ActionAdd:", "ActionAdd:", "ActionSave:"},
                {"1 image Captured", "2 images Captured", "Completed 3 images capture"}, 3},
        Session{"finishFirst", 0, true, {"ActionSave:"}, {"Completed 1 image capture"}, 1},
        Session{"countThenLimit", 2, true, {"ActionAdd:", "ActionAdd:"},
                {"1 image Captured", "Reached max limit.\nCaptured 2 images"}, 2},
        Session{"finishIgnoresLimit", 1, false, {"ActionSave:"}, {""}, 1}),
    [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

}  // namespace
