#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/CaptureDevice.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/runtime/MessageTable.h"
#include "screens/camera/CaptureImageController.h"
#include "screens/capture/CameraHelper.h"
#include "screens/picker/SystemCameraViewController.h"
#include "services/core/Config.h"
#include "tests/capture/CaptureEntryFixture.h"
#include "tests/review/ReviewDriver.h"
#include "tests/support/TestPaths.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using dobrelant::testing::folderEntries;
using screens::CameraHelper;
using services::Config;

namespace {

using PathsBlock = std::function<void(const std::vector<std::string>&)>;
using StartCaptureEntry = void(CameraHelper&, const std::shared_ptr<ui::ViewController>&, std::string_view, PathsBlock);

class StartCapture : public dobrelant::testing::CaptureEntryTest {
 protected:
  void SetUp() override {
    CaptureEntryTest::SetUp();
    capture::CaptureDevice::setAvailableDevices({});
  }
  void TearDown() override {
    driver.host->dismiss(false);
    driver.advanceUntil([&] { return driver.host->presentedViewController() == nullptr; }, 5s);
    // A camera screen's model load must not outlive the test's process.
    dispatch::MainLoop::pumpUntil([] { return screens::CaptureImageController::cornerEngineLoadsInFlight() == 0; },
                                  60s);
    CaptureEntryTest::TearDown();
  }

  // A resource bundle whose storyboard has both capture scenes, of a class neither expects.
  std::filesystem::path wrongClassBundle() {
    const auto bundle = folders.path() / "bundle";
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle / "MainActivity.storyboard.json") << R"({"scenes": [
      {"identifier": "CaptureImage", "class": "ViewController", "view": {"class": "View", "frame": [0, 0, 390, 844]}},
      {"identifier": "SystemCamera", "class": "CropImageController", "view": {"class": "View", "frame": [0, 0, 390, 844]}}
    ]})";
    return bundle;
  }

  static graphics::Image page() { return dobrelant::testing::samplePhoto(); }

  // A start over `sender` in the camera and the picker mode shows nothing (the host screen keeps
  // showing `shown`), never calls back, and leaves `error` in LastError, LastLogInfo and on the
  // console.
  void expectRefusedInEveryMode(const std::shared_ptr<ui::ViewController>& sender, const std::string& error,
                                const std::shared_ptr<ui::ViewController>& shown = nullptr) {
    for (std::int64_t mode : {1, 2}) {
      SCOPED_TRACE(mode);
      Config::CaptureSupport::setCaptureMode(static_cast<services::CaptureModes>(mode));
      Config::CaptureSupport::setLastLogInfo("");
      CameraHelper helper;
      ::testing::internal::CaptureStdout();
      helper.StartCapture(sender, "", record);
      dispatch::MainLoop::drain();
      EXPECT_THAT(::testing::internal::GetCapturedStdout(), ::testing::HasSubstr(error + "\n"));
      EXPECT_EQ(helper.LastError(), error);
      EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), error);
      EXPECT_EQ(driver.host->presentedViewController(), shown);
      EXPECT_TRUE(deliveries.empty());
    }
  }

  dobrelant::testing::ReviewDriver driver;
  std::vector<std::vector<std::string>> deliveries;
  PathsBlock record = [this](const std::vector<std::string>& paths) { deliveries.push_back(paths); };
};

TEST_F(StartCapture, CaptureModesTwoAndThreeShowThePickerAndEveryOtherValueTheCamera) {
  struct Case {
    std::int64_t mode;
    bool picker;
  };
  for (const Case c : {Case{1, false}, Case{0, false}, Case{4, false}, Case{-7, false}, Case{2, true}, Case{3, true}}) {
    SCOPED_TRACE(c.mode);
    deliveries.clear();
    Config::CaptureSupport::setCaptureMode(static_cast<services::CaptureModes>(c.mode));
    auto helper = std::make_shared<CameraHelper>();
    helper->StartCapture(driver.host, "/no/such/folder", record);
    helper.reset();  // the screen keeps the session going by itself
    dispatch::MainLoop::drain();
    const auto presented = driver.host->presentedViewController();
    ASSERT_NE(presented, nullptr);
    EXPECT_EQ(presented->modalPresentationStyle(), ui::ModalPresentationStyle::fullScreen);
    screens::AddImageCallback addImage;
    screens::SaveImageCallback endSession;
    if (c.picker) {
      const auto screen = std::dynamic_pointer_cast<screens::SystemCameraViewController>(presented);
      ASSERT_NE(screen, nullptr);
      addImage = screen->addImageCallback;
      endSession = screen->saveImageCallback;
    } else {
      const auto screen = std::dynamic_pointer_cast<screens::CaptureImageController>(presented);
      ASSERT_NE(screen, nullptr);
      EXPECT_EQ(screen->ownerViewController(), driver.host);
      addImage = screen->addImageCallback;
      endSession = screen->saveImageCallback;
    }
    ASSERT_TRUE(addImage && endSession);
    addImage(page(), "Success");
    addImage(page(), "Cancelled");
    endSession();
    ASSERT_EQ(deliveries.size(), 1u);
    ASSERT_EQ(deliveries[0].size(), 1u);
    EXPECT_EQ(std::filesystem::path(deliveries[0][0]).parent_path(), output) << "the working directory is not used";
    EXPECT_EQ(services::lastCapturedImagePaths(), deliveries[0]);
    driver.host->dismiss(false);
    driver.advanceUntil([&] { return driver.host->presentedViewController() == nullptr; }, 5s);
  }
}

TEST_F(StartCapture, TheHelperTakesOverTheCameraScreensErrorOnceItIsShown) {
  CameraHelper helper;
  helper.StartCapture(driver.host, "", record);
  const auto screen = std::dynamic_pointer_cast<screens::CaptureImageController>(driver.host->presentedViewController());
  ASSERT_NE(screen, nullptr);
  driver.advanceUntil([&] { return !helper.LastError().empty(); }, 1s);
  EXPECT_FALSE(screen->LastError.empty()) << "no camera to set up";
  EXPECT_EQ(helper.LastError(), screen->LastError);
}

TEST_F(StartCapture, AScreenOfTheWrongClassShowsNothingAndNeverCallsBack) {
  dobrelant::testing::ScopedEnvironment resources("DOBRELANT_RESOURCES", wrongClassBundle().string());
  expectRefusedInEveryMode(driver.host, "Storyboard Error");
  dobrelant::testing::ScopedEnvironment empty("DOBRELANT_RESOURCES", (folders.path() / "no-bundle").string());
  CameraHelper helper;
  helper.StartCapture(driver.host, "", record);
  EXPECT_EQ(helper.LastError(), "Storyboard Error");
  EXPECT_TRUE(deliveries.empty());
}

TEST_F(StartCapture, WithoutAControllerToPresentFromItSaysSoThroughLastError) {
  expectRefusedInEveryMode(nullptr, "No view controller to present the capture screen from");
}

TEST_F(StartCapture, OverAScreenOfTheHostsOwnItShowsNothingAndSaysSoThroughLastError) {
  const auto hostsOwn = std::make_shared<ui::ViewController>();
  driver.host->present(hostsOwn, false);
  dispatch::MainLoop::drain();
  expectRefusedInEveryMode(driver.host, "The view controller to present the capture screen from shows another screen",
                           hostsOwn);
}

// A host reads LastError right after StartCapture: an earlier start's failure must not show there.
TEST_F(StartCapture, AStartThatShowsItsScreenLeavesNoEarlierFailureInLastError) {
  Config::CaptureSupport::setCaptureMode(services::CaptureModes::photoLibrary);
  CameraHelper helper;
  helper.StartCapture(nullptr, "", record);
  ASSERT_EQ(helper.LastError(), "No view controller to present the capture screen from");
  helper.StartCapture(driver.host, "", record);
  EXPECT_NE(driver.host->presentedViewController(), nullptr);
  EXPECT_EQ(helper.LastError(), "");
}

TEST_F(StartCapture, HostsThatBindByNameReachTheHelperThroughItsEntries) {
  const auto& table = CameraHelper::messages();
  EXPECT_EQ(table.names(), (std::vector<std::string>{"LastError", "StartCapture:::", "init", "setLastError:"}));
  const auto* init = table.find<std::shared_ptr<CameraHelper>()>("init");
  const auto* lastError = table.find<std::string(CameraHelper&)>("LastError");
  const auto* setLastError = table.find<void(CameraHelper&, std::string_view)>("setLastError:");
  const auto* start = table.find<StartCaptureEntry>("StartCapture:::");
  ASSERT_TRUE(init && lastError && setLastError && start);
  EXPECT_EQ((table.find<void(CameraHelper&)>("StartCapture:::")), nullptr) << "another signature finds nothing";

  const auto helper = (*init)();
  ASSERT_NE(helper, nullptr);
  (*setLastError)(*helper, "set by name");
  EXPECT_EQ((*lastError)(*helper), "set by name");

  (*start)(*helper, driver.host, "ignored", record);
  const auto screen = std::dynamic_pointer_cast<screens::CaptureImageController>(driver.host->presentedViewController());
  ASSERT_NE(screen, nullptr);
  screen->addImageCallback(page(), "Success");
  screen->addImageCallback(page(), "Success");
  screen->saveImageCallback();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].size(), 2u);
  EXPECT_EQ(folderEntries(output).size(), 2u);
}

}  // namespace
