/*
 * Runs capture sessions through CameraHelper and the system picker screen on virtual time, and
 * checks what each session delivers. The fixture fills a library folder with an upright sample
 * page, the same page stored turned and marked with EXIF orientation 6 by exiftool, and an
 * unreadable file. start() opens a session whose end callback appends the saved paths to
 * delivered. pick() chooses a library item and waits for the review screen, and taps on the review
 * buttons (ActionAdd:, ActionSave:, ActionRetry:) move the session on. Parameterised suites cover
 * the host taking the screens away, the camera toggle, window turns, and the screen presented
 * without a session. The shared screens::capturedPageCount is expected back at zero after every
 * session.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/VirtualCamera.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/picker/ImagePickerController.h"
#include "platform/ui/Button.h"
#include "screens/capture/CameraHelper.h"
#include "screens/picker/SystemCameraViewController.h"
#include "screens/review/CapturedPageCount.h"
#include "tests/capture/CaptureEntryFixture.h"
#include "tests/review/ReviewDriver.h"
#include "tests/support/TestPaths.h"
#include "tests/support/VirtualTime.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using dobrelant::testing::colourAt;
using dobrelant::testing::PageColour;
using picker::CameraDevice;
using picker::SourceType;
using screens::CropImageController;
using screens::SystemCameraViewController;
using services::CaptureModes;
using services::Config;

namespace {

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The picture turned a quarter to the left: stored like this with the EXIF orientation "right",
// it shows upright.
graphics::Image turnedLeft(const graphics::Image& upright) {
  const auto& source = *upright.bitmap();
  // The turned bitmap swaps width and height. Its pixel at row y, column x takes the source's row
  // x, column width-1-y, so the source's right column becomes the top row. For the 700 by 1120
  // sample, turned (0,0) is source row 0, column 699.
  auto turned = std::make_shared<graphics::Bitmap>(source.height, source.width);
  for (int y = 0; y < turned->height; ++y) {
    for (int x = 0; x < turned->width; ++x) {
      std::copy_n(source.row(x) + (source.width - 1 - y) * 4, 4, turned->row(y) + x * 4);
    }
  }
  return graphics::Image(turned);
}

// The sample photo's page has its red square top left and its blue one bottom right.
void expectUprightSamplePage(const graphics::Image& image) {
  EXPECT_EQ(image.orientation(), graphics::Orientation::up);
  EXPECT_EQ(image.size(), (graphics::Size{700, 1120}));
  EXPECT_EQ(colourAt(image, 0.33, 0.22), PageColour::red);
  EXPECT_EQ(colourAt(image, 0.68, 0.78), PageColour::blue);
}

class PickerScreen : public dobrelant::testing::CaptureEntryTest {
 protected:
  void SetUp() override {
    CaptureEntryTest::SetUp();
    // The library is the default source and toggle 2 the default camera choice. Derived suites
    // change these after calling this SetUp.
    Config::CaptureSupport::setCaptureMode(CaptureModes::photoLibrary);
    Config::CaptureSupport::setCameraToggle(2);
    const auto photo = dobrelant::testing::samplePhoto();
    writeFile(library / "1-page.jpg", graphics::encodeJPEG(photo, 0.9));
    writeFile(library / "2-turned.jpg", graphics::encodeJPEG(turnedLeft(photo), 0.9));
    std::string output;
    // With -n, 6 is written as the raw EXIF value, which tells readers to turn the stored picture
    // a quarter right, undoing turnedLeft. exiftool's output is shown if it fails.
    ASSERT_EQ(dobrelant::testing::runCommand(
                  "exiftool -q -n -overwrite_original -Orientation=6 '" + (library / "2-turned.jpg").string() + "' 2>&1",
                  &output),
              0)
        << output;
    std::ofstream(library / "3-broken.jpg") << "not a picture";
    picker::ImagePickerController::setPhotoLibraryFolder(library.path());
  }
  void TearDown() override {
    // Virtual time runs for two seconds under a condition that never holds, so pending animations
    // and dismissals finish before the shared folder, cameras and base fixture are reset.
    driver.advanceUntil([] { return false; }, 2s);
    picker::ImagePickerController::setPhotoLibraryFolder({});
    capture::CaptureDevice::setAvailableDevices({});
    CaptureEntryTest::TearDown();
  }

  // Moves virtual time on until the condition holds, for as long as real work (decoding a photo,
  // the renderings) may take on a slow machine.
  static bool until(const std::function<bool()>& condition) {
    return dobrelant::testing::advanceUntil(condition, 20ms);
  }

  // The host starts a session and waits until the picker is on screen.
  void start() {
    // The callback runs when a session ends, with that session's saved paths, so delivered gets
    // one list per session.
    helper.StartCapture(driver.host, "", [this](const std::vector<std::string>& paths) {
      delivered.push_back(paths);
    });
    ASSERT_TRUE(until([&] { return pickerShown(); }));
  }
  std::shared_ptr<SystemCameraViewController> screen() const {
    return std::dynamic_pointer_cast<SystemCameraViewController>(driver.host->presentedViewController());
  }
  bool pickerShown() const {
    auto s = screen();
    // All four checks are needed: a picker being dismissed, or not yet in a window, is still the
    // presented controller.
    return s && s->presentedViewController() == s->cameraVC() && !s->cameraVC()->isBeingDismissed() &&
           s->cameraVC()->view()->window();
  }
  std::shared_ptr<CropImageController> review() const {
    auto s = screen();
    // The review screen is presented by the picker screen in place of the picker, so it is found
    // there.
    return s ? std::dynamic_pointer_cast<CropImageController>(s->presentedViewController()) : nullptr;
  }
  // Picks a library item and waits for its review screen with its renderings.
  std::shared_ptr<CropImageController> pick(std::size_t item) {
    screen()->cameraVC()->pickLibraryItem(item);
    return waitForReview();
  }
  std::shared_ptr<CropImageController> waitForReview() {
    EXPECT_TRUE(until([&] { return review() && !review()->isBeingDismissed(); }));
    auto shown = review();
    if (shown) driver.settle(shown);
    driver.advanceUntil([] { return false; }, 400ms);  // the presentation's animation
    return shown;
  }
  void tap(const std::shared_ptr<CropImageController>& shown, const std::string& selector) {
    ASSERT_TRUE(shown);
    driver.tapControl(*shown, selector);
  }
  void addAndPickAgain(std::size_t item) {
    tap(pick(item), "ActionAdd:");
    ASSERT_TRUE(until([&] { return pickerShown(); }));
  }
  // Both must hold, because the delivery can come while the screens are still leaving, as the
  // cancel-animation test shows.
  bool sessionOver() { return until([&] { return !delivered.empty() && !driver.host->presentedViewController(); }); }
  // A new session after an earlier one: its one page is counted from one and is all it delivers.
  void expectTheNextSessionToCountFromOne() {
    // Cleared first, so the checks below see only this session's delivery.
    delivered.clear();
    start();
    addAndPickAgain(1);
    EXPECT_EQ(screens::capturedPageCount, 1);
    screen()->cameraVC()->cancel();
    ASSERT_TRUE(sessionOver());
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].size(), 1u);
  }

  dobrelant::testing::ReviewDriver driver;
  dobrelant::testing::TempDir library;
  screens::CameraHelper helper;
  std::vector<std::vector<std::string>> delivered;
};

TEST_F(PickerScreen, PicksReviewsAddsPicksAgainAndFinishes) {
  start();
  auto pickerScreen = screen();
  const auto& picker = *pickerScreen->cameraVC();
  EXPECT_EQ(picker.sourceType(), SourceType::photoLibrary);
  EXPECT_EQ(picker.modalPresentationStyle(), ui::ModalPresentationStyle::fullScreen);
  EXPECT_FALSE(picker.allowsEditing());
  EXPECT_TRUE(pickerScreen->workDone());
  driver.screenshot("picker-library.png");

  auto first = pick(0);
  ASSERT_TRUE(first);
  expectUprightSamplePage(*first->Image);
  expectUprightSamplePage(*first->croppedImage);
  // The guide square is 200 by 200 at 30% of the 390 by 844 window, that is at (117, 253.2). No
  // crop vertices are set at first.
  EXPECT_EQ(first->InitialCropRect, (graphics::Rect{{0.3 * 390, 0.3 * 844}, {200, 200}}));
  EXPECT_FALSE(first->InitialCropVertices);
  driver.screenshot("picker-review-first.png");
  tap(first, "ActionAdd:");
  ASSERT_TRUE(until([&] { return pickerShown(); }));
  EXPECT_EQ(screen()->cameraVC().get(), &picker);  // one picker for the whole session

  // Stored turned, with the EXIF orientation "right": the review screen gets it upright.
  auto second = pick(1);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  expectUprightSamplePage(*second->Image);
  expectUprightSamplePage(*second->croppedImage);
  driver.screenshot("picker-review-turned.png");
  // Save adds this page and ends the session, giving two paths in one delivery.
  tap(second, "ActionSave:");
  ASSERT_TRUE(sessionOver());

  ASSERT_EQ(delivered.size(), 1u);
  ASSERT_EQ(delivered[0].size(), 2u);
  for (const auto& path : delivered[0]) {
    std::string info;
    // identify's %m is the file format, so each saved page must really be a JPEG, whatever its
    // name.
    EXPECT_EQ(dobrelant::testing::runCommand("identify -format '%m %w %h' '" + path + "'", &info), 0) << path;
    EXPECT_EQ(info.substr(0, 5), "JPEG ") << info;
  }
  EXPECT_EQ(screens::capturedPageCount, 0);
  driver.screenshot("picker-finished.png");
}

TEST_F(PickerScreen, CancelAtTheFirstPageDeliversAnEmptyList) {
  start();
  screen()->cameraVC()->cancel();
  ASSERT_TRUE(sessionOver());
  // A session cancelled before any page still calls back once, with an empty list.
  EXPECT_EQ(delivered, (std::vector<std::vector<std::string>>{{}}));
}

TEST_F(PickerScreen, CancelSlidesThePickerAwayThenTakesTheScreenAwayAtOnce) {
  start();
  const auto pickerScreen = screen();
  const auto picker = pickerScreen->cameraVC();
  picker->cancel();
  dispatch::MainLoop::drain();
  // The session has ended; the picker is still on its way out, over the screen.
  EXPECT_EQ(delivered, (std::vector<std::vector<std::string>>{{}}));
  EXPECT_TRUE(picker->isBeingDismissed());
  EXPECT_TRUE(picker->view()->window());
  EXPECT_EQ(driver.host->presentedViewController(), pickerScreen);
  driver.screenshot("picker-cancel-sliding-away.png");

  // The picker's animation over, the screen goes without one of its own.
  dispatch::Clock::advance(std::chrono::milliseconds(static_cast<int>(ui::ViewController::kTransitionSeconds * 1000)));
  dispatch::MainLoop::drain();
  EXPECT_FALSE(picker->view()->window());
  EXPECT_EQ(driver.host->presentedViewController(), nullptr);
  EXPECT_FALSE(pickerScreen->view()->window());
  driver.screenshot("picker-cancelled.png");
}

TEST_F(PickerScreen, CancelAfterTwoPagesDeliversThem) {
  start();
  addAndPickAgain(0);
  addAndPickAgain(1);
  // Cancelling after two added pages keeps them rather than dropping them.
  EXPECT_EQ(screens::capturedPageCount, 2);
  screen()->cameraVC()->cancel();
  ASSERT_TRUE(sessionOver());
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].size(), 2u);
  EXPECT_EQ(screens::capturedPageCount, 0);
}

TEST_F(PickerScreen, RetakingShowsThePickerAgainAndDropsThePage) {
  start();
  auto discarded = pick(0);
  // The crop editor starts from the guide square.
  tap(discarded, "btnCropTap:");
  ASSERT_TRUE(discarded->polygonCropView);
  // The crop polygon starts as the guide square's four corners, as given by rectToPoints.
  EXPECT_EQ(discarded->polygonCropView->cropVertices,
            screens::PolygonCropView::rectToPoints({{0.3 * 390, 0.3 * 844}, {200, 200}}));
  driver.screenshot("picker-review-crop-square.png");
  tap(discarded, "ActionRetry:");
  ASSERT_TRUE(until([&] { return pickerShown(); }));
  // Retry drops the page under review, so the count stays 0 and only the page saved next is
  // delivered.
  EXPECT_EQ(screens::capturedPageCount, 0);
  tap(pick(1), "ActionSave:");
  ASSERT_TRUE(sessionOver());
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].size(), 1u);
}

TEST_F(PickerScreen, TheNextSessionCountsItsPagesFromOne) {
  start();
  addAndPickAgain(0);
  // The same library item added twice counts as two pages.
  addAndPickAgain(0);
  screen()->cameraVC()->cancel();
  ASSERT_TRUE(sessionOver());
  expectTheNextSessionToCountFromOne();
}

TEST_F(PickerScreen, APickWithoutAnImageOffersThePickerAgain) {
  start();
  ::testing::internal::CaptureStdout();
  // stdout is captured because the failed pick shows only as the printed ERROR line.
  screen()->cameraVC()->pickLibraryItem(2);
  ASSERT_TRUE(until([&] { return pickerShown(); }));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("ERROR in Image Captured"), std::string::npos) << printed;
  EXPECT_FALSE(review());
  // No review screen and no delivery: the session carries on with the picker.
  EXPECT_TRUE(delivered.empty());
  tap(pick(0), "ActionSave:");
  ASSERT_TRUE(sessionOver());
  EXPECT_EQ(delivered[0].size(), 1u);
}

// The host takes the screens away itself, whatever is on top: the session ends once, with the
// pages added so far (a page still under review is not one of them), and the next one counts
// from one.
struct TakenAway {
  const char* name;
  int pagesAdded;
  bool underReview;  // a picked page is on the review screen; otherwise the picker is on top
};

class PickerScreenTakenAway : public PickerScreen, public ::testing::WithParamInterface<TakenAway> {};

TEST_P(PickerScreenTakenAway, EndsTheSessionOnceWithThePagesAdded) {
  const TakenAway& when = GetParam();
  start();
  for (int page = 0; page < when.pagesAdded; ++page) addAndPickAgain(0);
  if (when.underReview) {
    ASSERT_TRUE(pick(1));
  }
  // The host removes whatever screens are up, without animation.
  driver.host->dismiss(false);
  ASSERT_TRUE(sessionOver());
  // Two more seconds give any late second delivery time to arrive before the single one is
  // checked.
  driver.advanceUntil([] { return false; }, 2s);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].size(), static_cast<std::size_t>(when.pagesAdded));
  driver.screenshot(std::string("picker-taken-away-") + when.name + ".png");
  expectTheNextSessionToCountFromOne();
}

INSTANTIATE_TEST_SUITE_P(Cases, PickerScreenTakenAway,
                         ::testing::Values(TakenAway{"picker-first", 0, false}, TakenAway{"picker-after-two", 2, false},
                                           TakenAway{"review-after-one", 1, true}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // googletest parameter names may hold only letters, digits and
                           // underscores.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The camera source: the back camera films the sample page, the front camera a blue card.
void installBackAndFrontCameras() {
  capture::VirtualCamera::Options front;
  front.position = capture::DevicePosition::front;
  auto blue = std::make_shared<graphics::Bitmap>(300, 400);
  for (int y = 0; y < blue->height; ++y) {
    for (int x = 0; x < blue->width; ++x) {
      std::uint8_t* p = blue->row(y) + x * 4;
      // In blue, green, red, alpha order, the card is mostly blue.
      p[0] = 210, p[1] = 30, p[2] = 30, p[3] = 255;
    }
  }
  const graphics::Image card(blue);
  const graphics::Image page = dobrelant::testing::samplePhoto();
  capture::CaptureDevice::setAvailableDevices(
      {std::make_shared<capture::VirtualCamera>([page](std::uint64_t) { return page; }, capture::VirtualCamera::Options{}),
       std::make_shared<capture::VirtualCamera>([card](std::uint64_t) { return card; }, front)});
}

class PickerCameraToggle : public PickerScreen, public ::testing::WithParamInterface<std::int64_t> {
 protected:
  void SetUp() override {
    PickerScreen::SetUp();
    // systemCamera makes the picker use the camera source, replacing the library chosen by the
    // base SetUp.
    Config::CaptureSupport::setCaptureMode(CaptureModes::systemCamera);
    installBackAndFrontCameras();
  }
};

TEST_P(PickerCameraToggle, OnlyTwoChoosesTheRearCamera) {
  const std::int64_t toggle = GetParam();
  Config::CaptureSupport::setCameraToggle(toggle);
  start();
  const auto& picker = *screen()->cameraVC();
  EXPECT_EQ(picker.sourceType(), SourceType::camera);
  // Only toggle 2 gives the rear camera; 0, 1 and 7 all give the front.
  EXPECT_EQ(picker.cameraDevice(), toggle == 2 ? CameraDevice::rear : CameraDevice::front);
  EXPECT_TRUE(picker.showsCameraControls());
  EXPECT_FALSE(picker.allowsEditing());
  driver.advanceUntil([] { return false; }, 200ms);  // a few preview frames
  screen()->cameraVC()->takePicture();
  auto shown = waitForReview();
  ASSERT_TRUE(shown);
  if (toggle == 2) {
    expectUprightSamplePage(*shown->Image);
  } else {
    // The front camera's blue card fills its frame, so the middle is blue.
    EXPECT_EQ(colourAt(*shown->Image, 0.5, 0.5), PageColour::blue);
  }
  if (toggle == 2) driver.screenshot("picker-camera-review.png");
  tap(shown, "ActionSave:");
  ASSERT_TRUE(sessionOver());
  EXPECT_EQ(delivered[0].size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Values, PickerCameraToggle, ::testing::Values(0, 1, 2, 7),
                         [](const auto& info) { return "toggle_" + std::to_string(info.param); });

// The phone turns to landscape while the picker comes up, and back to portrait: the picker's
// controls follow the window each time, so that the user can reach them, and its Cancel, touched
// where it shows, ends the session.
class PickerAfterTurns : public PickerScreen, public ::testing::WithParamInterface<CaptureModes> {
 protected:
  void SetUp() override {
    PickerScreen::SetUp();
    Config::CaptureSupport::setCaptureMode(GetParam());
    installBackAndFrontCameras();
  }
  // Every control of the picker lies inside the window, and Cancel sits at its top right.
  void expectControlsInside(graphics::Size window) {
    const auto& root = *screen()->cameraVC()->view();
    int buttons = 0;
    for (const auto& view : root.subviews()) {
      // Only buttons are checked; other subviews may lie anywhere.
      if (!std::dynamic_pointer_cast<ui::Button>(view)) continue;
      ++buttons;
      // The origin is taken in window coordinates and the size from the view's own frame, then
      // both are checked against the window's edges.
      const graphics::Rect frame{view->convertToWindow({0, 0}), view->frame().size};
      SCOPED_TRACE("a control at " + std::to_string(frame.minX()) + ", " + std::to_string(frame.minY()));
      EXPECT_GE(frame.minX(), 0);
      EXPECT_GE(frame.minY(), 0);
      EXPECT_LE(frame.maxX(), window.width);
      EXPECT_LE(frame.maxY(), window.height);
    }
    EXPECT_GE(buttons, 2) << "Cancel and a picture or the shutter";
    const auto cancel = cancelButton();
    ASSERT_TRUE(cancel);
    // Cancel's left edge sits 90 points from the window's right, in either orientation.
    EXPECT_EQ(cancel->convertToWindow({0, 0}).x, window.width - 90);
  }
  std::shared_ptr<ui::Button> cancelButton() const {
    for (const auto& view : screen()->cameraVC()->view()->subviews()) {
      const auto button = std::dynamic_pointer_cast<ui::Button>(view);
      if (button && button->title() == "Cancel") return button;
    }
    return nullptr;
  }
};

TEST_P(PickerAfterTurns, ControlsFollowTheWindowAndCancelEndsTheSession) {
  const std::string source = GetParam() == CaptureModes::photoLibrary ? "library" : "camera";
  // StartCapture is called directly rather than through start(), which would wait for the picker;
  // the window has to turn before the picker is on screen.
  helper.StartCapture(driver.host, "", [this](const std::vector<std::string>& paths) { delivered.push_back(paths); });
  // The picker screen slides in and presents the picker once it is there: the phone turns meanwhile.
  ASSERT_TRUE(screen());
  // The picker must not be in a window yet, or the turn would not fall within its presentation.
  ASSERT_FALSE(screen()->cameraVC()->isViewLoaded() && screen()->cameraVC()->view()->window());
  const graphics::Size portrait = driver.window->frame().size;
  const graphics::Size landscape{portrait.height, portrait.width};
  driver.window->setSize(landscape);
  ASSERT_TRUE(until([&] { return pickerShown(); }));
  driver.advanceUntil([] { return false; }, 400ms);  // the picker's presentation
  {
    SCOPED_TRACE("landscape");
    expectControlsInside(landscape);
  }
  driver.screenshot("picker-" + source + "-landscape.png");

  driver.window->setSize(portrait);
  // layoutNow applies the portrait size at once, without waiting on the loop.
  driver.window->layoutNow();
  {
    SCOPED_TRACE("back to portrait");
    expectControlsInside(portrait);
  }
  driver.screenshot("picker-" + source + "-turned-back.png");

  const auto cancel = cancelButton();
  ASSERT_TRUE(cancel);
  const auto bounds = cancel->bounds();
  // Cancel is tapped at its centre, converted to window coordinates, where it shows after the
  // turns.
  driver.window->tap(cancel->convertToWindow({bounds.minX() + bounds.width() / 2, bounds.minY() + bounds.height() / 2}));
  ASSERT_TRUE(sessionOver()) << "Cancel did not end the session";
  EXPECT_EQ(delivered, (std::vector<std::vector<std::string>>{{}}));
}

INSTANTIATE_TEST_SUITE_P(Sources, PickerAfterTurns, ::testing::Values(CaptureModes::photoLibrary, CaptureModes::systemCamera),
                         [](const auto& info) {
                           return info.param == CaptureModes::photoLibrary ? "library" : "system_camera";
                         });

// The screen on its own, as a host that sets only some of its inputs would present it.
class BarePickerScreen : public PickerScreen {
 protected:
  void present() {
    // Full screen and animated, with no StartCapture, so the screen has no end callback.
    bare->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
    driver.host->present(bare, true);
    ASSERT_TRUE(until([&] { return bare->presentedViewController() == bare->cameraVC(); }));
    driver.advanceUntil([] { return false; }, 400ms);
  }
  std::shared_ptr<SystemCameraViewController> bare = std::make_shared<SystemCameraViewController>();
};

TEST_F(BarePickerScreen, ThePhotoLibraryLeavesTheCameraChoiceAlone) {
  // Set before presenting, so the test shows that the library source does not reset the camera
  // choice.
  bare->cameraVC()->setCameraDevice(CameraDevice::front);
  present();
  EXPECT_EQ(bare->cameraVC()->sourceType(), SourceType::photoLibrary);
  EXPECT_EQ(bare->cameraVC()->cameraDevice(), CameraDevice::front);
}

TEST_F(BarePickerScreen, WithoutAnEndCallbackCancelStillClosesTheScreen) {
  present();
  bare->cameraVC()->cancel();
  ASSERT_TRUE(until([&] { return !driver.host->presentedViewController(); }));
  EXPECT_FALSE(bare->presentedViewController());
}

TEST_F(BarePickerScreen, AnotherCaptureModeKeepsThePickersSource) {
  present();
  bare->cameraVC()->cancel();
  ASSERT_TRUE(until([&] { return !driver.host->presentedViewController(); }));
  // The first screen is gone before the mode changes; a fresh screen given camera as its source
  // must keep it when presented.
  Config::CaptureSupport::setCaptureMode(CaptureModes::ownCamera);
  auto again = std::make_shared<SystemCameraViewController>();
  again->cameraVC()->setSourceType(SourceType::camera);
  bare = again;
  present();
  EXPECT_EQ(bare->cameraVC()->sourceType(), SourceType::camera);
}

}  // namespace
