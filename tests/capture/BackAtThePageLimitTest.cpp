// The review screen's Back control (top left, without a title) still answers while the page-limit
// message shows. The session's end is chosen by then: Back must bring back neither the camera nor
// the picker, so the session ends with MaxPage pages, whichever moment of the message Back comes.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "services/core/Config.h"
#include "tests/capture/CaptureModeSession.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using services::CaptureModes;

namespace {

struct BackCase {
  CaptureModes mode;
  std::chrono::milliseconds into;  // from the tap on Add to the tap on Back
};

std::string caseName(const BackCase& c) {
  const char* road = c.mode == CaptureModes::ownCamera      ? "camera"
                     : c.mode == CaptureModes::systemCamera ? "system_camera"
                                                            : "photo_library";
  return std::string(road) + "_back_" + std::to_string(c.into.count()) + "ms_into_the_message";
}

void PrintTo(const BackCase& c, std::ostream* out) { *out << caseName(c); }

class BackAtThePageLimit : public dobrelant::testing::CaptureModeSession,
                           public ::testing::WithParamInterface<BackCase> {
 protected:
  static constexpr std::int64_t kMaxPage = 2;

  void SetUp() override {
    CaptureModeSession::SetUp();
    useMode(GetParam().mode);
    services::Config::CaptureSupport::setMaxPage(kMaxPage);
    services::Config::CaptureSupport::setShowCaptureCountAndLimit(true);
  }
};

TEST_P(BackAtThePageLimit, BringsBackNoScreenForAnotherPage) {
  std::vector<std::vector<std::string>> delivered;
  helper.StartCapture(driver.review.host, "", [&delivered](const std::vector<std::string>& paths) {
    delivered.push_back(paths);
  });
  ASSERT_TRUE(host().presentedViewController()) << helper.LastError();
  for (std::int64_t page = 1; page < kMaxPage; ++page) {
    ASSERT_TRUE(until([&] { return readyForAPage(); }));
    const auto review = reviewAPage();
    ASSERT_TRUE(review);
    driver.review.tapControl(*review, "ActionAdd:");
  }

  ASSERT_TRUE(until([&] { return readyForAPage(); }));
  const auto last = reviewAPage();
  ASSERT_TRUE(last);
  driver.review.tapControl(*last, "ActionAdd:");
  letTimePass(GetParam().into);
  if (GetParam().into > 0ms) {
    ASSERT_EQ(driver.review.toastsOn(*last), std::vector<std::string>{"Reached max limit.\nCaptured 2 images"});
  }
  driver.review.tapControl(*last, "backButtonTap:");
  if (GetParam().into == 200ms) driver.review.screenshot("back_at_the_page_limit_" + caseName(GetParam()) + ".png");

  // The user goes on as the screens let them: another page whenever a screen offers one.
  bool offeredAnotherPage = false;
  ASSERT_TRUE(until([&] {
    if (!delivered.empty()) return true;
    if (!readyForAPage()) return false;
    offeredAnotherPage = true;
    if (const auto review = reviewAPage()) driver.review.tapControl(*review, "ActionAdd:");
    return false;
  }));
  EXPECT_FALSE(offeredAnotherPage) << "Back brought back a screen for another page";
  letTimePass(1s);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].size(), static_cast<std::size_t>(kMaxPage));
  EXPECT_TRUE(until([&] { return !host().presentedViewController(); }));
}

std::vector<BackCase> backCases() {
  std::vector<BackCase> cases;
  for (const auto mode : {CaptureModes::ownCamera, CaptureModes::systemCamera, CaptureModes::photoLibrary}) {
    for (const auto into : {0ms, 200ms, 600ms}) cases.push_back({mode, into});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Roads, BackAtThePageLimit, ::testing::ValuesIn(backCases()),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
