#include <gtest/gtest.h>

#include <string>

#include "platform/capture/AudioSession.h"
#include "platform/capture/CaptureInput.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "screens/camera/FinishingMessage.h"
#include "services/core/Config.h"
#include "tests/camera/CameraDriver.h"
#include "tests/review/ReviewDriver.h"
#include "tests/support/HeldQueue.h"
#include "tests/support/HangBound.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using CaptureSupport = services::Config::CaptureSupport;
using dobrelant::testing::CameraDriver;

namespace {

capture::DevicePosition inputPosition(const screens::CaptureImageController& screen) {
  const auto inputs = screen.captureSession()->inputs();
  if (inputs.empty()) return capture::DevicePosition::unspecified;
  return std::dynamic_pointer_cast<capture::CaptureDeviceInput>(inputs.front())->device()->position();
}

foundation::PlatformError cameraError(const char* description) { return {"CaptureErrorDomain", -11800, description}; }

template <class Arrange>
capture::VirtualCamera::Faults faults(Arrange arrange) {
  capture::VirtualCamera::Faults f;
  arrange(f);
  return f;
}

}  // namespace

TEST(CameraControls, FlashToggleSwitchesTheTorchOnTheBackCameraOnly) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  const auto flashOff = screen->flashImage()->image();

  driver.review.tapControl(*screen, "ActionFlash:");
  EXPECT_TRUE(CaptureSupport::EnableFlash());
  EXPECT_EQ(driver.back->torchMode(), capture::TorchMode::on);
  EXPECT_NE(screen->flashImage()->image()->bitmap(), flashOff->bitmap());
  // Every frame keeps the torch as the flash setting says, whatever switched it.
  driver.back->lockForConfiguration();
  driver.back->setTorchMode(capture::TorchMode::off);
  driver.back->unlockForConfiguration();
  ASSERT_TRUE(driver.nextFrame(*screen));
  EXPECT_EQ(driver.back->torchMode(), capture::TorchMode::on);
  driver.review.screenshot("camera_flash_on.png");

  driver.review.tapControl(*screen, "ActionFlash:");
  EXPECT_FALSE(CaptureSupport::EnableFlash());
  EXPECT_EQ(driver.back->torchMode(), capture::TorchMode::off);

  // With the front camera the toggle only reports.
  driver.tap(*screen->toggleCameraButton());
  ASSERT_EQ(screen->cameraposition(), 2);
  driver.review.tapControl(*screen, "ActionFlash:");
  EXPECT_FALSE(CaptureSupport::EnableFlash());
  EXPECT_EQ(CaptureSupport::LastLogInfo(), "Unable to open flash");
}

TEST(CameraControls, TorchFailuresGoToTheLog) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  driver.back->setFaults(faults([](auto& f) { f.configuration = cameraError("Locked elsewhere"); }));
  ASSERT_TRUE(driver.nextFrame(*screen));
  EXPECT_EQ(CaptureSupport::LastLogInfo(), "Torch could not be used");
  EXPECT_TRUE(screen->LastError.empty());

  // A default camera without a torch: every frame says so, whatever the flash setting.
  auto torchless = sample_photos::makeSceneCamera(
      std::shared_ptr<const sample_photos::CameraScene>(&dobrelant::testing::deskScene(), [](const auto*) {}),
      {.name = "Torchless", .hasTorch = false, .hasFlash = false});
  capture::CaptureDevice::setAvailableDevices({torchless, driver.back, driver.front});
  CaptureSupport::setLastLogInfo("");
  ASSERT_TRUE(driver.nextFrame(*screen));
  EXPECT_EQ(CaptureSupport::LastLogInfo(), "Torch is not available");
  driver.review.tapControl(*screen, "ActionFlash:");
  EXPECT_EQ(CaptureSupport::LastLogInfo(), "Unable to access flash");
}

TEST(CameraControls, CameraSwitchAlternatesBetweenBackAndFront) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  const auto flashIcon = screen->flashImage()->image()->bitmap();

  driver.tap(*screen->toggleCameraButton());
  EXPECT_EQ(screen->cameraposition(), 2);
  EXPECT_EQ(inputPosition(*screen), capture::DevicePosition::front);
  EXPECT_TRUE(screen->captureSession()->isRunning());
  EXPECT_TRUE(screen->btnCapture()->isEnabled());
  ASSERT_TRUE(driver.nextFrame(*screen));
  EXPECT_GT(driver.front->framesDelivered(), 0u);

  driver.tap(*screen->toggleCameraButton());
  EXPECT_EQ(screen->cameraposition(), 1);
  EXPECT_EQ(inputPosition(*screen), capture::DevicePosition::back);
  EXPECT_EQ(screen->flashImage()->image()->bitmap(), flashIcon);
  ASSERT_TRUE(driver.nextFrame(*screen));
}

// The torch belongs to the back camera: switching to the front one puts it out, the flash setting
// stays as it was, and the back camera's frames light the torch again on the way back.
TEST(CameraControls, CameraSwitchToTheFrontPutsTheTorchOut) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  driver.review.tapControl(*screen, "ActionFlash:");
  ASSERT_EQ(driver.back->torchMode(), capture::TorchMode::on);

  driver.tap(*screen->toggleCameraButton());
  ASSERT_EQ(screen->cameraposition(), 2);
  EXPECT_EQ(driver.back->torchMode(), capture::TorchMode::off);
  ASSERT_TRUE(driver.nextFrame(*screen));
  EXPECT_EQ(driver.back->torchMode(), capture::TorchMode::off) << "the front camera's frames leave it out";
  EXPECT_TRUE(CaptureSupport::EnableFlash());
  driver.review.screenshot("camera_front_torch_out.png");

  driver.tap(*screen->toggleCameraButton());
  ASSERT_EQ(screen->cameraposition(), 1);
  ASSERT_TRUE(driver.nextFrame(*screen));
  EXPECT_EQ(driver.back->torchMode(), capture::TorchMode::on);
}

TEST(CameraControls, CameraSwitchSkipsACameraThatRefusesAndKeepsTheWayOut) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  driver.front->setFaults(faults([](auto& f) { f.input = cameraError("Camera in use"); }));
  driver.tap(*screen->toggleCameraButton());
  EXPECT_EQ(inputPosition(*screen), capture::DevicePosition::back);
  EXPECT_FALSE(screen->captureSession()->isRunning());
  EXPECT_FALSE(screen->btnCapture()->isEnabled());
  EXPECT_TRUE(screen->btnCancel()->isEnabled());
  int ended = 0;
  screen->saveImageCallback = [&] { ++ended; };
  driver.review.tapControl(*screen, "ActionSave:");
  EXPECT_EQ(ended, 1);
}

// A device with a back camera only: the switch that CameraToggle 2 shows has nothing to switch
// to. The back camera goes on filming, the controls stay usable and the shutter still brings a page
// to the review screen.
TEST(CameraControls, CameraSwitchWithTheBackCameraOnlyKeepsItFilming) {
  CameraDriver driver;
  capture::CaptureDevice::setAvailableDevices({driver.back});
  CaptureSupport::setCameraToggle(2);
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  ASSERT_FALSE(screen->toggleCameraButton()->isHidden());

  driver.tap(*screen->toggleCameraButton());
  EXPECT_EQ(screen->cameraposition(), 1);
  EXPECT_EQ(inputPosition(*screen), capture::DevicePosition::back);
  EXPECT_TRUE(screen->captureSession()->isRunning());
  EXPECT_TRUE(screen->btnCapture()->isEnabled());
  EXPECT_TRUE(screen->toggleCameraButton()->isEnabled());
  ASSERT_TRUE(driver.nextFrame(*screen)) << "the camera stopped filming";
  driver.review.screenshot("camera_switch_with_the_back_camera_only.png");
  EXPECT_TRUE(driver.takePhoto(*screen)) << "the shutter brought no review screen";
}

TEST(CameraControls, GreyModeShowsGreyFramesAndHandsOverGreyPages) {
  CameraDriver driver;
  CaptureSupport::setColorMode(services::ColorModes::grayScale);
  CaptureSupport::setDocumentCropping(services::CroppingType::disabled);
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  ASSERT_TRUE(driver.nextFrame(*screen));
  EXPECT_TRUE(dobrelant::testing::looksGrey(*screen->capturedImage()->image()));
  auto review = driver.takePhoto(*screen);
  ASSERT_TRUE(review);
  EXPECT_TRUE(dobrelant::testing::looksGrey(*review->Image));
  EXPECT_TRUE(dobrelant::testing::looksGrey(*review->croppedImage));
  driver.review.screenshot("camera_grey_review.png");
}

TEST(CameraControls, PhotoFailuresKeepTheCameraRunning) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  const auto photoDone = [&] { return screen->btnCapture()->isEnabled(); };

  driver.back->setFaults(faults([](auto& f) { f.photo = cameraError("The photo failed"); }));
  driver.review.tapControl(*screen, "ActionCapture:");
  ASSERT_TRUE(dobrelant::testing::pumpUntil(photoDone));
  EXPECT_FALSE(screen->presentedViewController());
  EXPECT_TRUE(screen->captureSession()->isRunning());

  driver.back->setFaults(faults([](auto& f) { f.photoWithoutData = true; }));
  driver.review.tapControl(*screen, "ActionCapture:");
  ASSERT_TRUE(dobrelant::testing::pumpUntil(photoDone));
  EXPECT_EQ(CaptureSupport::LastLogInfo(), "Unable to get image from camera");
  EXPECT_FALSE(screen->presentedViewController());
  EXPECT_TRUE(screen->captureSession()->isRunning());
  EXPECT_TRUE(screen->LastError.empty());
}

// The photo is decoded, fitted and searched for the page off the main thread: the camera stops as
// the photo arrives, and the main queue goes on with other work before the review screen comes.
TEST(CameraControls, ThePhotoIsPreparedWhileTheMainThreadGoesOn) {
  for (const auto cropping : {services::CroppingType::detectOnCapture, services::CroppingType::liveDetection,
                              services::CroppingType::disabled}) {
    SCOPED_TRACE("DocumentCropping " + std::to_string(static_cast<int>(cropping)));
    CameraDriver driver;
    CaptureSupport::setDocumentCropping(cropping);
    auto screen = driver.presentCameraScreen();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(driver.nextFrame(*screen));
    // Pressed without running the main queue afterwards, so that every task after it is seen.
    ui::Button sender;
    screen->ActionCapture(sender);
    ASSERT_TRUE(dobrelant::testing::pumpUntil([&] { return !screen->captureSession()->isRunning(); }));
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(screen->btnCapture()->isEnabled());

    ASSERT_TRUE(dobrelant::testing::pumpUntil([&] { return screen->presentedViewController() != nullptr; }));
    auto review = std::dynamic_pointer_cast<screens::CropImageController>(screen->presentedViewController());
    ASSERT_TRUE(review);
    EXPECT_TRUE(review->croppedImage);
    EXPECT_TRUE(screen->btnCapture()->isEnabled());
  }
}

// The screen shows its shutter as it appears, while the camera's start may still wait on the
// background queue (held here until the user has pressed): the press is taken, the controls wait
// with it, and its photo reaches a review screen once the camera runs, without a second press.
TEST(CameraControls, AShutterPressedBeforeTheCameraRunsTakesItsPhotoOnceItRuns) {
  CameraDriver driver;
  dobrelant::testing::HeldQueue cameraStarts(dispatch::Queue::global(dispatch::QoS::background));
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_FALSE(screen->captureSession()->isRunning());
  ASSERT_TRUE(screen->btnCapture()->isEnabled());

  ::testing::internal::CaptureStdout();
  driver.review.tapControl(*screen, "ActionCapture:");
  const bool pressWaits = !screen->btnCapture()->isEnabled() && !screen->btnCancel()->isEnabled();
  cameraStarts.release();
  const auto review = pressWaits ? driver.waitForReviewScreen(*screen) : nullptr;
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(pressWaits) << "the press was dropped before the camera ran";
  EXPECT_EQ(printed.find("error occured"), std::string::npos) << printed;
  ASSERT_TRUE(review);
  EXPECT_TRUE(review->croppedImage);
  EXPECT_TRUE(screen->btnCapture()->isEnabled());
  driver.review.screenshot("camera_shutter_before_the_camera_ran.png");
}

TEST(CameraControls, SilentShutterHoldsTheAudioSessionUntilThePhotoArrives) {
  auto& audio = capture::AudioSession::sharedInstance();
  for (const bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "with shutter sound" : "silent");
    CameraDriver driver;
    CaptureSupport::setCaptureSound(sound);
    CaptureSupport::setDocumentCropping(services::CroppingType::disabled);
    auto screen = driver.presentCameraScreen();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(driver.nextFrame(*screen));
    driver.review.tapControl(*screen, "ActionCapture:");
    EXPECT_EQ(audio.category(), capture::AudioCategory::record);
    EXPECT_EQ(audio.isActive(), !sound);
    ASSERT_TRUE(driver.takePhoto(*screen) || screen->presentedViewController());
    EXPECT_FALSE(audio.isActive());
    EXPECT_EQ(screen->captureSound(), sound);
  }
}

TEST(CameraControls, StoppingFromTheMainThreadWhileAFrameWaitsForItDoesNotHang) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  // The next frame goes to the video queue, which then waits for the main thread; the main thread
  // stops the session (and the screen leaves) without first letting that frame in.
  ASSERT_TRUE(driver.deliverFrameWithoutShowingIt(*driver.back));
  driver.review.host->dismiss(false);
  EXPECT_FALSE(screen->captureSession()->isRunning());
  dispatch::MainLoop::drain();
  EXPECT_FALSE(driver.review.host->presentedViewController());
}

TEST(CameraControls, AnEngineAnswerAfterTheScreenHasGoneIsIgnored) {
  CameraDriver driver;
  {
    auto gone = driver.presentCameraScreen();
    ASSERT_TRUE(gone);
    driver.review.host->dismiss(false);
    dispatch::MainLoop::drain();
  }
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(driver.waitForEngine(*screen));
  // Whatever the gone screen still has queued runs meanwhile: a short wait for something that must
  // not happen (a crash).
  dispatch::MainLoop::pumpUntil([] { return false; }, 300ms);
}

TEST(CameraControls, FinishingMessageCountsThePages) {
  EXPECT_EQ(screens::finishingMessage(0), "Images not captured");
  EXPECT_EQ(screens::finishingMessage(1), "Completed 1 image capture");
  EXPECT_EQ(screens::finishingMessage(3), "Completed 3 images capture");
}
