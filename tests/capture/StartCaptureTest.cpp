#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/VirtualCamera.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/picker/ImagePickerController.h"
#include "platform/runtime/MessageTable.h"
#include "screens/camera/CaptureImageController.h"
#include "screens/capture/CameraHelper.h"
#include "screens/picker/SystemCameraViewController.h"
#include "screens/review/CapturedPageCount.h"
#include "services/core/Config.h"
#include "tests/capture/CaptureEntryFixture.h"
#include "tests/review/ReviewDriver.h"
#include "tests/support/TestPaths.h"
#include "tests/support/VirtualTime.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using dobrelant::testing::folderEntries;
using screens::CameraHelper;
using screens::CropImageController;
using screens::SystemCameraViewController;
using services::Config;

namespace {

constexpr const char* kSenderBusy = "The view controller to present the capture screen from shows another screen";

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
    dobrelant::testing::pumpUntil([] { return screens::CaptureImageController::cornerEngineLoadsInFlight() == 0; });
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
  const auto bundle = wrongClassBundle();
  dobrelant::testing::ScopedEnvironment resources("DOBRELANT_RESOURCES", bundle.string());
  expectRefusedInEveryMode(driver.host, "Storyboard Error");
  // The console also says what was wrong, and with which bundle folder.
  Config::CaptureSupport::setCaptureMode(services::CaptureModes::photoLibrary);
  CameraHelper picker;
  ::testing::internal::CaptureStdout();
  picker.StartCapture(driver.host, "", record);
  EXPECT_THAT(::testing::internal::GetCapturedStdout(),
              ::testing::HasSubstr("The storyboard MainActivity in " + bundle.string() +
                                   " has no scene SystemCamera of class SystemCameraViewController\nStoryboard Error\n"));

  // A bundle folder that is not there, as a mistyped DOBRELANT_RESOURCES names.
  const auto missing = folders.path() / "no-bundle";
  dobrelant::testing::ScopedEnvironment empty("DOBRELANT_RESOURCES", missing.string());
  CameraHelper helper;
  ::testing::internal::CaptureStdout();
  helper.StartCapture(driver.host, "", record);
  EXPECT_THAT(::testing::internal::GetCapturedStdout(),
              ::testing::HasSubstr("Could not find a storyboard named MainActivity in " + missing.string() + "\n"));
  EXPECT_EQ(helper.LastError(), "Storyboard Error");
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "Storyboard Error");
  EXPECT_TRUE(deliveries.empty());
}

TEST_F(StartCapture, WithoutAControllerToPresentFromItSaysSoThroughLastError) {
  expectRefusedInEveryMode(nullptr, "No view controller to present the capture screen from");
}

TEST_F(StartCapture, OverAScreenOfTheHostsOwnItShowsNothingAndSaysSoThroughLastError) {
  const auto hostsOwn = std::make_shared<ui::ViewController>();
  driver.host->present(hostsOwn, false);
  dispatch::MainLoop::drain();
  expectRefusedInEveryMode(driver.host, kSenderBusy, hostsOwn);
}

// A camera that could not be made (its picture file is missing) is no camera: a session finds
// none and says so through LastError, as with no camera at all, and the user can still leave; a
// camera made beside it is the one the camera screen films with.
TEST_F(StartCapture, ACameraThatCouldNotBeMadeIsNoCamera) {
  std::string why;
  const auto missing = capture::VirtualCamera::fromImageFile(folders.path() / "desk.jpg", {}, &why);
  ASSERT_EQ(missing, nullptr);
  EXPECT_FALSE(why.empty());
  ::testing::internal::CaptureStdout();
  capture::CaptureDevice::setAvailableDevices({missing});
  EXPECT_THAT(::testing::internal::GetCapturedStdout(), ::testing::HasSubstr("left out"));
  EXPECT_TRUE(capture::CaptureDevice::devices().empty());
  CameraHelper helper;
  helper.StartCapture(driver.host, "", record);
  const auto screen = std::dynamic_pointer_cast<screens::CaptureImageController>(driver.host->presentedViewController());
  ASSERT_NE(screen, nullptr);
  driver.advanceUntil([&] { return !helper.LastError().empty(); }, 1s);
  EXPECT_EQ(helper.LastError(), "Unable to recognize camera device");
  driver.tapControl(*screen, "ActionSave:");
  driver.advanceUntil([&] { return !driver.host->presentedViewController(); }, 2s);
  EXPECT_EQ(deliveries, std::vector<std::vector<std::string>>{{}});

  const auto desk = folders.path() / "desk.png";
  const auto png = graphics::encodePNG(page());
  std::ofstream(desk, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  const auto made = capture::VirtualCamera::fromImageFile(desk, {});
  ASSERT_NE(made, nullptr);
  capture::CaptureDevice::setAvailableDevices({missing, made});
  EXPECT_EQ(capture::CaptureDevice::devices(), std::vector<std::shared_ptr<capture::CaptureDevice>>{made});
  helper.StartCapture(driver.host, "", record);
  const auto filming = std::dynamic_pointer_cast<screens::CaptureImageController>(driver.host->presentedViewController());
  ASSERT_NE(filming, nullptr);
  driver.advanceUntil([] { return false; }, 500ms);
  EXPECT_EQ(helper.LastError(), "");
  EXPECT_EQ(filming->captureSession()->device(), made);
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

// Photo-library sessions as a user runs them: the library holds the sample photo, the user picks
// it, adds it on its review screen, and the picker comes back for the next page.
class StartOverAPickerSession : public StartCapture {
 protected:
  void SetUp() override {
    StartCapture::SetUp();
    Config::CaptureSupport::setCaptureMode(services::CaptureModes::photoLibrary);
    const auto library = folders.path() / "library";
    std::filesystem::create_directories(library);
    const auto jpeg = graphics::encodeJPEG(page(), 0.9);
    std::ofstream(library / "page.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    picker::ImagePickerController::setPhotoLibraryFolder(library);
  }
  void TearDown() override {
    picker::ImagePickerController::setPhotoLibraryFolder({});
    StartCapture::TearDown();
  }

  // Moves virtual time on for as long as real work (decoding the photo, the renderings) may take.
  static bool until(const std::function<bool()>& condition) {
    return dobrelant::testing::advanceUntil(condition, 20ms);
  }
  std::shared_ptr<SystemCameraViewController> screen() const {
    return std::dynamic_pointer_cast<SystemCameraViewController>(driver.host->presentedViewController());
  }
  bool pickerShown() const {
    const auto shown = screen();
    return shown && shown->presentedViewController() == shown->cameraVC() && !shown->cameraVC()->isBeingDismissed() &&
           shown->cameraVC()->view()->window();
  }
  std::shared_ptr<CropImageController> review() const {
    const auto shown = screen();
    return shown ? std::dynamic_pointer_cast<CropImageController>(shown->presentedViewController()) : nullptr;
  }
  // Picks the page and waits for its review screen, renderings and all.
  std::shared_ptr<CropImageController> pick() {
    screen()->cameraVC()->pickLibraryItem(0);
    EXPECT_TRUE(until([&] { return review() && !review()->isBeingDismissed(); }));
    const auto shown = review();
    if (shown) driver.settle(shown);
    driver.advanceUntil([] { return false; }, 400ms);  // the presentation's animation
    return shown;
  }
  void add(const std::shared_ptr<CropImageController>& shown) {
    ASSERT_TRUE(shown);
    driver.tapControl(*shown, "ActionAdd:");
    ASSERT_TRUE(until([&] { return pickerShown(); }));
  }
  // The host's callback has run and its screens have gone.
  bool sessionOver(const std::vector<std::vector<std::string>>& delivered) {
    return until([&] { return !delivered.empty() && !driver.host->presentedViewController(); });
  }
};

// A start while a photo-library session runs over the same host screen (a second tap on the
// host's start button), on the session's helper or on another: it is refused through LastError,
// shows nothing and never calls back, while the running session keeps its screens, pages, count
// and callback; once the user ends that session no other opens.
TEST_F(StartOverAPickerSession, AStartWhileASessionRunsIsRefusedAndLeavesTheSessionAlone) {
  for (const bool sameHelper : {true, false}) {
    SCOPED_TRACE(sameHelper ? "same helper" : "another helper");
    deliveries.clear();
    CameraHelper first;
    first.StartCapture(driver.host, "", record);
    ASSERT_TRUE(until([&] { return pickerShown(); }));
    ASSERT_NO_FATAL_FAILURE(add(pick()));
    const auto running = screen();
    const auto firstPages = first.Images();
    ASSERT_EQ(firstPages.size(), 1u);

    CameraHelper another;
    CameraHelper& starter = sameHelper ? first : another;
    std::vector<std::vector<std::string>> refusedDeliveries;
    const auto startAgain = [&] {
      starter.StartCapture(driver.host, "", [&](const std::vector<std::string>& paths) {
        refusedDeliveries.push_back(paths);
      });
      EXPECT_EQ(starter.LastError(), kSenderBusy);
      driver.advanceUntil([] { return false; }, 1s);
      EXPECT_EQ(driver.host->presentedViewController(), running);
      EXPECT_EQ(first.Images(), firstPages);
      EXPECT_EQ(screens::capturedPageCount, 1);
    };
    startAgain();  // the picker is up
    EXPECT_TRUE(pickerShown());
    if (sameHelper) driver.screenshot("start_while_picker_session_runs.png");
    const auto secondPage = pick();
    startAgain();  // the second page's review screen is up
    EXPECT_EQ(review(), secondPage);
    ASSERT_NO_FATAL_FAILURE(add(secondPage));
    EXPECT_EQ(first.Images().size(), 2u);
    EXPECT_EQ(screens::capturedPageCount, 2);

    screen()->cameraVC()->cancel();
    ASSERT_TRUE(sessionOver(deliveries));
    ASSERT_EQ(deliveries.size(), 1u);
    ASSERT_EQ(deliveries[0].size(), 2u);
    EXPECT_EQ(deliveries[0][0], firstPages[0]);
    driver.advanceUntil([] { return false; }, 3s);
    EXPECT_EQ(driver.host->presentedViewController(), nullptr) << "a refused start opened a session";
    EXPECT_TRUE(refusedDeliveries.empty());
    EXPECT_EQ(deliveries.size(), 1u);
  }
}

// A start while the host takes a running session's screens away waits for them to go and then
// shows its own; a second start meanwhile (the host's start button tapped twice) is refused, so
// that no session opens behind the new one.
TEST_F(StartOverAPickerSession, AStartDuringTheLastSessionsDismissalWaitsAndASecondIsRefused) {
  CameraHelper first;
  first.StartCapture(driver.host, "", record);
  ASSERT_TRUE(until([&] { return pickerShown(); }));
  ASSERT_NO_FATAL_FAILURE(add(pick()));
  const auto last = screen();
  driver.host->dismiss(true);

  CameraHelper next, doubled;
  std::vector<std::vector<std::string>> nextDeliveries, doubledDeliveries;
  next.StartCapture(driver.host, "", [&](const std::vector<std::string>& paths) { nextDeliveries.push_back(paths); });
  EXPECT_EQ(next.LastError(), "");
  doubled.StartCapture(driver.host, "", [&](const std::vector<std::string>& paths) {
    doubledDeliveries.push_back(paths);
  });
  EXPECT_EQ(doubled.LastError(), kSenderBusy);

  ASSERT_TRUE(until([&] { return screen() != last && pickerShown(); }));
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].size(), 1u);
  EXPECT_EQ(screens::capturedPageCount, 0) << "the next session counts its own pages";
  ASSERT_NO_FATAL_FAILURE(add(pick()));
  screen()->cameraVC()->cancel();
  ASSERT_TRUE(sessionOver(nextDeliveries));
  ASSERT_EQ(nextDeliveries.size(), 1u);
  EXPECT_EQ(nextDeliveries[0].size(), 1u);
  driver.advanceUntil([] { return false; }, 3s);
  EXPECT_EQ(driver.host->presentedViewController(), nullptr) << "the refused start opened a session";
  EXPECT_TRUE(doubledDeliveries.empty());
  EXPECT_EQ(deliveries.size(), 1u);
}

// A start that waits for the last session's screens to go, over a host screen that has left the
// window by then, can show nothing: its session ends there, and its callback gets no pages.
TEST_F(StartOverAPickerSession, AStartWaitingForASenderThatLeavesTheWindowEndsWithoutPages) {
  CameraHelper first;
  first.StartCapture(driver.host, "", record);
  ASSERT_TRUE(until([&] { return pickerShown(); }));
  driver.host->dismiss(true);
  CameraHelper next;
  std::vector<std::vector<std::string>> nextDeliveries;
  next.StartCapture(driver.host, "", [&](const std::vector<std::string>& paths) { nextDeliveries.push_back(paths); });
  EXPECT_EQ(next.LastError(), "");
  driver.window->setRootViewController(std::make_shared<ui::ViewController>());

  ASSERT_TRUE(until([&] { return !nextDeliveries.empty(); }));
  EXPECT_EQ(nextDeliveries, std::vector<std::vector<std::string>>{{}});
  EXPECT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(driver.host->presentedViewController(), nullptr);
  driver.window->setRootViewController(driver.host);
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
