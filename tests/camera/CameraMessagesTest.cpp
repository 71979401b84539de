// The camera screen driven by a host that binds by message name only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/runtime/MessageTable.h"
#include "screens/polygons/PolygonLiveView.h"
#include "services/core/Config.h"
#include "tests/camera/CameraDriver.h"
#include "tests/support/HangBound.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using CaptureSupport = services::Config::CaptureSupport;
using dobrelant::testing::CameraDriver;
using screens::CaptureImageController;

namespace {

using Action = void(CaptureImageController&, ui::Control&);
using PhotoEntry = void(CaptureImageController&, capture::PhotoOutput&, const capture::CapturePhoto&,
                        const std::optional<foundation::PlatformError>&);
using PhotoNotice = void(CaptureImageController&, capture::PhotoOutput&, const capture::PhotoSettings&);
using FrameEntry = void(CaptureImageController&, capture::VideoDataOutput&, const capture::SampleBuffer&,
                        const capture::CaptureConnection&);

// The screen's table of entries by message name, shared by every lookup in these tests.
const runtime::MessageTable& table() { return CaptureImageController::messages(); }

// Finds an entry by name and by exact signature. When either fails it throws, and gtest reports
// the exception as a failure of the test that made the lookup.
template <class Signature>
const std::function<Signature>& entry(const char* name) {
  const auto* found = table().find<Signature>(name);
  if (!found) throw std::runtime_error(std::string("no entry ") + name + " of the expected signature");
  return *found;
}

bool controlsEnabled(const CaptureImageController& screen) {
  // True only when all three buttons are enabled at once.
  return screen.btnCapture()->isEnabled() && screen.btnCancel()->isEnabled() && screen.btnToggleFlash()->isEnabled();
}

}  // namespace

TEST(CameraMessages, TheScreenAnswersEveryMessageTheObjectRuntimeSends) {
  // Compared as a set for equality, so a message missing from the table and an extra one the
  // runtime would not send both fail the test.
  std::set<std::string> expected{"initWithNibName:bundle:",
                                 "initWithCoder:",
                                 "viewDidLoad",
                                 "viewDidLayoutSubviews",
                                 "viewWillAppear:",
                                 "viewDidAppear:",
                                 "viewWillDisappear:",
                                 "viewDidDisappear:",
                                 "supportedInterfaceOrientations",
                                 "prepareForSegue:sender:",
                                 "ActionCapture:",
                                 "ActionSave:",
                                 "ActionFlash:",
                                 "presentCamera:",
                                 "btnAutoCaptureTap:",
                                 "captureOutput:didOutputSampleBuffer:fromConnection:",
                                 "captureOutput:didFinishProcessingPhoto:error:",
                                 "captureOutput:willBeginCaptureForResolvedSettings:",
                                 "captureOutput:willCapturePhotoForResolvedSettings:",
                                 "updatePolygonWithImage:frameSize:",
                                 "sender:"};
  const std::pair<const char*, const char*> properties[] = {{"LastError", "setLastError:"},
                                                            {"addImageCallback", "setAddImageCallback:"},
                                                            {"cropImageCallback", "setCropImageCallback:"},
                                                            {"saveImageCallback", "setSaveImageCallback:"},
                                                            {"UIImageArray", "setUIImageArray:"},
                                                            {"middleView", "setMiddleView:"},
                                                            {"borderView", "setBorderView:"},
                                                            {"btnCapture", "setBtnCapture:"},
                                                            {"btnCancel", "setBtnCancel:"},
                                                            {"btnToggleFlash", "setBtnToggleFlash:"},
                                                            {"polygonLiveView", "setPolygonLiveView:"},
                                                            {"RectangleView", "setRectangleView:"},
                                                            {"topView", "setTopView:"},
                                                            {"previewView", "setPreviewView:"},
                                                            {"bottomView", "setBottomView:"},
                                                            {"capturedImage", "setCapturedImage:"},
                                                            {"flashImage", "setFlashImage:"},
                                                            {"saveImage", "setSaveImage:"},
                                                            {"saveLabel", "setSaveLabel:"}};
  // Each property adds both its getter and its setter name.
  for (const auto& [getter, setter] : properties) expected.insert({getter, setter});
  const auto names = table().names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);

  // Both initialisers make a screen whose view has not loaded; another signature finds nothing.
  const auto fromNib = entry<std::shared_ptr<CaptureImageController>(const std::string&, const std::string&)>(
      "initWithNibName:bundle:")("CaptureImage", "");
  // Takes no arguments here; like the nib initialiser, it must leave the view unloaded.
  const auto fromCoder = entry<std::shared_ptr<CaptureImageController>()>("initWithCoder:")();
  for (const auto& screen : {fromNib, fromCoder}) {
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->isViewLoaded());
    // 1 is the position the control tests read while the back camera films.
    EXPECT_EQ(screen->cameraposition(), 1);
  }
  // The name exists with a control argument; looking it up with another signature gives null
  // instead of a mismatched function.
  EXPECT_EQ((table().find<void(CaptureImageController&)>("ActionCapture:")), nullptr);
  // Called on a screen whose view never loaded, so the answer can't depend on the loaded view.
  EXPECT_EQ(entry<std::int64_t(CaptureImageController&)>("supportedInterfaceOrientations")(*fromCoder), 2);
}

TEST(CameraMessages, PropertiesAndOutletsReadAndWriteTheScreensOwn) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);

  // The setter takes a string_view and the getter gives back a string, so the text must be copied
  // into the screen.
  entry<void(CaptureImageController&, std::string_view)>("setLastError:")(*screen, "set by name");
  EXPECT_EQ(screen->LastError, "set by name");
  EXPECT_EQ(entry<std::string(CaptureImageController&)>("LastError")(*screen), "set by name");

  // One 2 by 2 transparent image: enough to check that the array arrives with its size.
  const std::vector<graphics::Image> images{
      graphics::Image(std::make_shared<graphics::Bitmap>(graphics::Bitmap::transparent(2, 2)))};
  using Images = std::optional<std::vector<graphics::Image>>;
  entry<void(CaptureImageController&, Images)>("setUIImageArray:")(*screen, images);
  ASSERT_TRUE(screen->UIImageArray);
  EXPECT_EQ(entry<Images(CaptureImageController&)>("UIImageArray")(*screen)->size(), 1u);

  int crops = 0;
  // The callback counts its calls and returns its input, so the count shows that the callback set
  // by name is the one the getter returns.
  entry<void(CaptureImageController&, screens::CropImageCallback)>("setCropImageCallback:")(
      *screen, [&](const graphics::Image& image, const std::string&) {
        ++crops;
        return image;
      });
  // The getter's result is called straight away with the image and an empty status.
  entry<screens::CropImageCallback(CaptureImageController&)>("cropImageCallback") (*screen)(images[0], "");
  EXPECT_EQ(crops, 1);

  // The outlets are the views the scene connected; a view written by name is the one the screen uses.
  EXPECT_EQ(entry<std::shared_ptr<ui::Button>(CaptureImageController&)>("btnCapture")(*screen), screen->btnCapture());
  EXPECT_EQ(entry<std::shared_ptr<ui::ImageView>(CaptureImageController&)>("capturedImage")(*screen),
            screen->capturedImage());
  EXPECT_EQ(entry<std::shared_ptr<screens::PolygonLiveView>(CaptureImageController&)>("polygonLiveView")(*screen),
            screen->polygonLiveView());
  // The label's text comes from the storyboard.
  EXPECT_EQ(entry<std::shared_ptr<ui::Label>(CaptureImageController&)>("saveLabel")(*screen)->text(), "Cancel");
  for (const char* name : {"middleView", "borderView", "RectangleView", "topView", "previewView", "bottomView"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(entry<std::shared_ptr<ui::View>(CaptureImageController&)>(name)(*screen), nullptr);
  }
  // A view outside the screen's hierarchy; after it is set by name, the appearance must give it an
  // icon, which shows that the screen now uses this view.
  const auto otherFlashIcon = std::make_shared<ui::ImageView>();
  entry<void(CaptureImageController&, const std::shared_ptr<ui::ImageView>&)>("setFlashImage:")(*screen,
                                                                                                otherFlashIcon);
  EXPECT_EQ(screen->flashImage(), otherFlashIcon);
  entry<void(CaptureImageController&, bool)>("viewDidAppear:")(*screen, false);
  EXPECT_TRUE(otherFlashIcon->image()) << "the appearance's flash icon rule set the new view's icon";
}

// Only the owner's presence matters: with one, an appearance restarts a stopped camera, and says so
// when the camera already runs.
TEST(CameraMessages, AnOwnerGivenByNameMakesAppearancesRestartTheCamera) {
  CameraDriver driver;
  // No owner at first, so the appearance below must not report a running session.
  auto screen = driver.presentCameraScreen(/*withOwner=*/false);
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  // The corner engine reports on standard output as it loads: let it be loaded first.
  ASSERT_TRUE(driver.waitForEngine(*screen));
  const auto& appear = entry<void(CaptureImageController&, bool)>("viewWillAppear:");
  // Captures what one viewWillAppear call prints on standard output.
  const auto appearanceOutput = [&] {
    ::testing::internal::CaptureStdout();
    appear(*screen, false);
    return ::testing::internal::GetCapturedStdout();
  };
  EXPECT_THAT(appearanceOutput(), ::testing::Not(::testing::HasSubstr("Camera Session is Running")));

  // Giving the host through this entry is enough to make it the owner.
  entry<void(CaptureImageController&, const std::shared_ptr<ui::ViewController>&)>("sender:")(*screen,
                                                                                            driver.review.host);
  EXPECT_EQ(screen->ownerViewController(), driver.review.host);
  // With an owner and the camera running, the appearance only reports.
  EXPECT_THAT(appearanceOutput(), ::testing::HasSubstr("Camera Session is Running\n"));
  screen->captureSession()->stopRunning();
  // With an owner and the camera stopped, the appearance restarts it; the start is not immediate,
  // so the test pumps until it runs.
  appear(*screen, false);
  EXPECT_TRUE(dobrelant::testing::pumpUntil([&] { return screen->captureSession()->isRunning(); }));
}

TEST(CameraMessages, APageTakenAndTheSessionEndedThroughTheEntries) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  std::vector<std::string> statuses;
  int ended = 0;
  // The status of each page that is added is recorded in order.
  entry<void(CaptureImageController&, screens::AddImageCallback)>("setAddImageCallback:")(
      *screen, [&](const graphics::Image&, const std::string& status) { statuses.push_back(status); });
  entry<void(CaptureImageController&, screens::SaveImageCallback)>("setSaveImageCallback:")(*screen, [&] { ++ended; });
  // The getter returns a non-empty function once the callback is set.
  ASSERT_TRUE(entry<screens::SaveImageCallback(CaptureImageController&)>("saveImageCallback")(*screen));
  ASSERT_TRUE(driver.nextFrame(*screen));
  // The outline must have left the guide first, so the crop below starts from a detected page and
  // not from the guide.
  ASSERT_TRUE(driver.waitForOutline(*screen));

  entry<Action>("ActionCapture:")(*screen, *screen->btnCapture());
  const auto review = driver.waitForReviewScreen(*screen);
  ASSERT_TRUE(review);
  // The mean crop corner is within 2% of the page's diagonal from the true corner in the photo.
  EXPECT_LT(driver.cropCornerError(*screen, *review), 0.02);
  driver.review.screenshot("camera_messages_review.png");
  // Adding the page on the review screen calls the add callback once, with "Success", and leads
  // back to the camera.
  driver.review.tapControl(*review, "ActionAdd:");
  ASSERT_TRUE(driver.waitForCameraAgain(*screen));
  EXPECT_EQ(statuses, std::vector<std::string>{"Success"});

  // Ending through the cancel button calls the save callback; the camera screen then leaves the
  // host within 2 s of virtual time.
  entry<Action>("ActionSave:")(*screen, *screen->btnCancel());
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(driver.review.advanceUntil([&] { return !driver.review.host->presentedViewController(); }, 2s));
}

TEST(CameraMessages, PhotoDelegateEntriesReportAndHandOver) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  // The corner engine reports on standard output as it loads: let it be loaded and running first.
  ASSERT_TRUE(driver.waitForOutline(*screen));
  capture::PhotoOutput output;
  const auto& photoDone = entry<PhotoEntry>("captureOutput:didFinishProcessingPhoto:error:");

  // The two notices before a photo do nothing.
  ::testing::internal::CaptureStdout();
  // Both notices get the same default settings and must print nothing and change no control or
  // screen.
  const auto settings = capture::PhotoSettings::defaults();
  entry<PhotoNotice>("captureOutput:willBeginCaptureForResolvedSettings:")(*screen, output, settings);
  entry<PhotoNotice>("captureOutput:willCapturePhotoForResolvedSettings:")(*screen, output, settings);
  // A segue with an arbitrary identifier must also leave everything as it was.
  entry<void(CaptureImageController&, const ui::StoryboardSegue&, ui::View*)>("prepareForSegue:sender:")(
      *screen, ui::StoryboardSegue{"any", screen, nullptr}, screen->btnCapture().get());
  dispatch::MainLoop::drain();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(controlsEnabled(*screen));
  EXPECT_EQ(screen->presentedViewController(), nullptr);
  EXPECT_TRUE(screen->captureSession()->isRunning());

  ::testing::internal::CaptureStdout();
  // An error prints its description and presents nothing.
  photoDone(*screen, output, {}, foundation::PlatformError{"CaptureErrorDomain", -11800, "Sensor busy"});
  EXPECT_THAT(::testing::internal::GetCapturedStdout(), ::testing::HasSubstr("error occured : Sensor busy\n"));
  EXPECT_EQ(screen->presentedViewController(), nullptr);

  // A photo with no file data logs that no image came and leaves the camera running.
  photoDone(*screen, output, capture::CapturePhoto{}, std::nullopt);
  EXPECT_EQ(CaptureSupport::LastLogInfo(), "Unable to get image from camera");
  EXPECT_EQ(screen->presentedViewController(), nullptr);
  EXPECT_TRUE(screen->captureSession()->isRunning());

  capture::CapturePhoto photo;
  // A JPEG of the scene's still at quality 0.9, as a real photo would carry.
  photo.fileData = graphics::encodeJPEG(dobrelant::testing::deskScene().still, 0.9);
  photoDone(*screen, output, photo, std::nullopt);
  // The session stops as soon as a usable photo arrives, before the review screen is shown.
  EXPECT_FALSE(screen->captureSession()->isRunning());
  const auto review = driver.waitForReviewScreen(*screen);
  ASSERT_TRUE(review);
  ASSERT_TRUE(review->Image && review->croppedImage);
  const graphics::Size preview =
      entry<std::shared_ptr<ui::View>(CaptureImageController&)>("previewView")(*screen)->frame().size;
  // The review image keeps the preview view's shape, with the width-to-height ratios within 0.01.
  EXPECT_NEAR(review->Image->size().width / review->Image->size().height, preview.width / preview.height, 0.01);
}

TEST(CameraMessages, FrameAndOutlineEntriesFeedTheScreen) {
  CameraDriver driver;
  // Detection on capture: no live runs that would move the outline on their own.
  CaptureSupport::setDocumentCropping(services::CroppingType::detectOnCapture);
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  ASSERT_TRUE(driver.waitForEngine(*screen));
  // Stopped so that no new frame replaces the frame on screen that the outline entry reads below.
  screen->captureSession()->stopRunning();
  dispatch::MainLoop::drain();

  // The outline entry finds the page in the frame on screen.
  const graphics::Size viewSize = screen->capturedImage()->frame().size;
  entry<void(CaptureImageController&, const graphics::Image&, graphics::Size)>("updatePolygonWithImage:frameSize:")(
      *screen, screen->orignalFrame(), viewSize);
  // Within 3% of the page's diagonal at the worst corner.
  EXPECT_LT(driver.outlineError(*screen), 0.03);

  // A red landscape frame handed over on another thread, as the video queue does, is shown upright
  // and cut to the view's shape.
  auto red = std::make_shared<graphics::Bitmap>(1920, 1080);
  // Every 4-byte pixel gets its first two bytes zero and its third and fourth full, the byte order
  // the check below reads back as red.
  for (std::size_t i = 0; i < red->pixels.size(); i += 4) {
    red->pixels[i] = 0, red->pixels[i + 1] = 0, red->pixels[i + 2] = 255, red->pixels[i + 3] = 255;
  }
  capture::VideoDataOutput video;
  // The entry runs on its own thread while the main thread pumps. The join comes only after the
  // pump, since the frame's work may wait for the main thread.
  std::thread videoQueue([&] {
    entry<FrameEntry>("captureOutput:didOutputSampleBuffer:fromConnection:")(*screen, video, {red, 0}, {});
  });
  const auto shownIsRed = [&] {
    const auto shown = screen->capturedImage()->image();
    if (!shown || !shown->bitmap()) return false;
    const auto& pixels = *shown->bitmap();
    // The middle pixel: the middle row, then half the width in 4-byte pixels.
    const std::uint8_t* middle = pixels.row(pixels.height / 2) + pixels.width / 2 * 4;
    return middle[2] == 255 && middle[1] == 0 && middle[0] == 0;
  };
  EXPECT_TRUE(dobrelant::testing::pumpUntil(shownIsRed));
  videoQueue.join();
  // Upright the frame is 1080 x 1920; the view is relatively wider, so the full width is kept.
  const graphics::Image frame = screen->orignalFrame();
  // Upright the frame is 0.5625 wide per unit of height. For example, a 400 by 600 view (about
  // 0.667) keeps the full 1080 width and cuts the height to 1080 × 600 / 400 = 1620.
  ASSERT_GT(viewSize.width / viewSize.height, 1080.0 / 1920.0);
  EXPECT_EQ(frame.pixelWidth(), 1080);
  EXPECT_NEAR(frame.pixelHeight(), 1080 * viewSize.height / viewSize.width, 1);
}
