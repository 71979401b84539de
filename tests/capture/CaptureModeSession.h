#pragma once
// The capture screens of one capture mode, driven through CameraHelper as a host and a user do, on
// virtual time: the camera screen films the desk camera, the picker screen's library holds the
// sample photo and its camera is the desk camera too.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/picker/ImagePickerController.h"
#include "screens/capture/CameraHelper.h"
#include "screens/picker/SystemCameraViewController.h"
#include "screens/review/CropImageController.h"
#include "services/core/Config.h"
#include "tests/camera/CameraDriver.h"
#include "tests/capture/CaptureEntryFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace dobrelant::testing {

class CaptureModeSession : public CaptureEntryTest {
 public:
  // The step of virtual time in which the tests move on.
  static constexpr std::chrono::milliseconds kStep{20};
  // Long enough for a presentation's or a dismissal's animation.
  static constexpr std::chrono::milliseconds kPresentation{400};

 protected:
  // Called by SetUp with the mode of the case.
  void useMode(services::CaptureModes mode) {
    mode_ = mode;
    services::Config::CaptureSupport::setDocumentCropping(services::CroppingType::disabled);
    services::Config::CaptureSupport::setCaptureMode(mode);
    const auto photo = graphics::encodeJPEG(samplePhoto(), 0.9);
    std::ofstream(library.path() / "page.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(photo.data()), static_cast<std::streamsize>(photo.size()));
    picker::ImagePickerController::setPhotoLibraryFolder(library.path());
  }
  void TearDown() override {
    if (host().presentedViewController()) host().dismiss(false);
    driver.review.advanceUntil([] { return false; }, std::chrono::seconds(1));
    picker::ImagePickerController::setPhotoLibraryFolder({});
    CaptureEntryTest::TearDown();
  }

  bool usesPicker() const { return mode_ != services::CaptureModes::ownCamera; }
  ui::ViewController& host() const { return *driver.review.host; }

  // Moves virtual time on by `span` in small steps, running what becomes due on the main queue.
  static void letTimePass(std::chrono::milliseconds span) {
    for (auto passed = std::chrono::milliseconds(0); passed < span; passed += kStep) {
      dispatch::MainLoop::drain();
      dispatch::Clock::advance(kStep);
    }
  }
  // Moves virtual time on until the condition holds, for as long as the cameras' real threads may
  // take on a slow machine.
  static bool until(const std::function<bool()>& condition) {
    return advanceUntil(condition, kStep);
  }

  std::shared_ptr<screens::SystemCameraViewController> pickerScreen() const {
    return std::dynamic_pointer_cast<screens::SystemCameraViewController>(host().presentedViewController());
  }
  bool pickerShown() const {
    const auto screen = pickerScreen();
    return screen && screen->presentedViewController() == screen->cameraVC() &&
           !screen->cameraVC()->isBeingDismissed() && screen->cameraVC()->view()->window();
  }
  std::shared_ptr<screens::CropImageController> reviewOverPicker() const {
    const auto screen = pickerScreen();
    const auto review =
        screen ? std::dynamic_pointer_cast<screens::CropImageController>(screen->presentedViewController()) : nullptr;
    return review && !review->isBeingDismissed() ? review : nullptr;
  }
  // The session's screen up and ready for a page: the picker on top, or the camera running with
  // nothing over it.
  bool readyForAPage() const {
    if (usesPicker()) return pickerShown();
    const auto screen = driver.cameraScreen();
    return screen && screen->isViewLoaded() && !screen->isBeingDismissed() && !screen->presentedViewController() &&
           screen->captureSession()->isRunning();
  }
  // Brings a page to the review screen as the user would, from a screen ready for one.
  std::shared_ptr<screens::CropImageController> reviewAPage() {
    if (!usesPicker()) {
      const auto screen = driver.cameraScreen();
      EXPECT_TRUE(driver.nextFrame(*screen));
      return driver.takePhoto(*screen);
    }
    const auto picker = pickerScreen()->cameraVC();
    // The system camera answers a shutter once its preview runs; the library at once. Once the
    // picker has reported its pick it leaves: a second one would follow the first.
    EXPECT_TRUE(until([&] {
      if (reviewOverPicker()) return true;
      if (!pickerShown()) return false;
      if (mode_ == services::CaptureModes::photoLibrary) {
        picker->pickLibraryItem(0);
      } else {
        picker->takePicture();
      }
      return false;
    }));
    const auto review = reviewOverPicker();
    if (!review) return nullptr;
    driver.review.settle(review);
    letTimePass(kPresentation);
    return review;
  }

  // The user ends the session: the camera screen's Cancel, or the picker's.
  void finish() {
    if (usesPicker()) {
      pickerScreen()->cameraVC()->cancel();
    } else {
      driver.review.tapControl(*driver.cameraScreen(), "ActionSave:");
    }
  }

  CameraDriver driver;
  TempDir library;
  screens::CameraHelper helper;

 private:
  services::CaptureModes mode_ = services::CaptureModes::ownCamera;
};

}  // namespace dobrelant::testing
