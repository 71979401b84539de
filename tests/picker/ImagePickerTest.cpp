/*
 * Drives the image picker against a temporary photo library folder and virtual cameras, with a
 * Recorder delegate that keeps every pick and counts cancels. SetUp writes two decodable pictures,
 * a JPEG that cannot be decoded and a text file, then points the picker's static library folder at
 * them and hosts the picker in a 390 by 844 window. TearDown clears the folder and the camera list
 * again, because both are shared across tests. Tests tap the rendered window or call the picker
 * directly, draining the main loop so that queued work runs before each check.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/capture/VirtualCamera.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/Orientation.h"
#include "platform/picker/ImagePickerController.h"
#include "platform/ui/Rendering.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"
#include "tests/support/HangBound.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using picker::ImagePickerController;
using picker::SourceType;

namespace {

// Each pixel is stored as blue, green, red, alpha, so the r, g, b arguments are written in reverse
// order.
graphics::Image filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto bitmap = std::make_shared<graphics::Bitmap>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = bitmap->row(y) + x * 4;
      p[0] = b;
      p[1] = g;
      p[2] = r;
      p[3] = 255;
    }
  }
  return graphics::Image(bitmap);
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class Recorder : public picker::ImagePickerControllerDelegate {
 public:
  void imagePickerControllerDidFinishPicking(ImagePickerController&, const picker::MediaInfo& info) override {
    picks.push_back(info);
  }
  void imagePickerControllerDidCancel(ImagePickerController&) override { ++cancels; }
  std::vector<picker::MediaInfo> picks;
  int cancels = 0;
};

class Picker : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drained first, so work queued by an earlier test does not run against this one.
    dispatch::MainLoop::drain();
    writeFile(library / "2-green.jpg", graphics::encodeJPEG(filled(60, 40, 0, 200, 0), 0.9));
    writeFile(library / "1-red.png", graphics::encodePNG(filled(30, 50, 220, 0, 0)));
    // Carries a .jpg name but no JPEG data: it is still listed, and picking it gives a pick
    // without an image.
    std::ofstream(library / "3-broken.jpg") << "not really a JPEG";
    std::ofstream(library / "notes.txt") << "ignored";
    ImagePickerController::setPhotoLibraryFolder(library.path());
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    pickerScreen->setDelegate(recorder);
  }
  void TearDown() override {
    capture::CaptureDevice::setAvailableDevices({});
    ImagePickerController::setPhotoLibraryFolder({});
    dispatch::MainLoop::drain();
  }
  void show() {
    host->present(pickerScreen, false);
    dispatch::MainLoop::drain();
  }

  dobrelant::testing::TempDir library;
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Size{390, 844}, 1.0);
  std::shared_ptr<ui::ViewController> host = std::make_shared<ui::ViewController>();
  std::shared_ptr<ImagePickerController> pickerScreen = std::make_shared<ImagePickerController>();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(Picker, OffersTheLibraryFoldersPicturesInNameOrder) {
  EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(SourceType::photoLibrary));
  const auto items = pickerScreen->libraryItems();
  // Three items: the text file is left out, but the broken JPEG is offered.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].filename(), "1-red.png");
  EXPECT_EQ(items[2].filename(), "3-broken.jpg");
  ImagePickerController::setPhotoLibraryFolder(library / "missing");
  EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(SourceType::photoLibrary));
  EXPECT_TRUE(pickerScreen->libraryItems().empty());
}

TEST_F(Picker, ATappedPictureIsPickedWithItsOriginalImage) {
  show();
  ui::writePNG(window->snapshot(), dobrelant::testing::testOutput("picker-library.png"));
  // 1-red.png sorts first, so this cell is the 60 by 40 green JPEG.
  window->tap({200, 100});  // the second cell of the first row
  ASSERT_EQ(recorder->picks.size(), 1u);
  ASSERT_TRUE(recorder->picks[0].originalImage);
  EXPECT_EQ(recorder->picks[0].originalImage->size(), (graphics::Size{60, 40}));
  pickerScreen->pickLibraryItem(0);
  EXPECT_EQ(recorder->picks[1].originalImage->size(), (graphics::Size{30, 50}));
}

TEST_F(Picker, AnUnreadablePictureIsPickedWithoutAnImage) {
  pickerScreen->pickLibraryItem(2);
  ASSERT_EQ(recorder->picks.size(), 1u);
  EXPECT_FALSE(recorder->picks[0].originalImage);
  pickerScreen->pickLibraryItem(7);  // nothing there
  EXPECT_EQ(recorder->picks.size(), 1u);
}

TEST_F(Picker, CancelIsReportedAndThePickerStaysUntilDismissed) {
  show();
  window->tap({350, 30});
  EXPECT_EQ(recorder->cancels, 1);
  // The delegate only counts the cancel; the picker does not dismiss itself.
  EXPECT_EQ(host->presentedViewController(), pickerScreen);
}

TEST_F(Picker, TheCameraSourceTakesAStillOfTheChosenCamera) {
  capture::VirtualCamera::Options back;
  capture::VirtualCamera::Options front;
  front.position = capture::DevicePosition::front;
  // The back camera's frames are red and the front camera's are blue. Both ignore the frame time
  // they are given.
  capture::CaptureDevice::setAvailableDevices(
      {std::make_shared<capture::VirtualCamera>([](std::uint64_t) { return filled(300, 400, 200, 0, 0); }, back),
       std::make_shared<capture::VirtualCamera>([](std::uint64_t) { return filled(300, 400, 0, 0, 200); }, front)});
  EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(SourceType::camera));
  pickerScreen->setSourceType(SourceType::camera);
  pickerScreen->setCameraDevice(picker::CameraDevice::front);
  show();
  // 844 - 90 + 35 = 789, which is 35 points into the bottom 90 of the window.
  window->tap({195, 844 - 90 + 35});  // the shutter
  // The still arrives asynchronously, so the loop is pumped until the delegate has it.
  ASSERT_TRUE(dobrelant::testing::pumpUntil([&] { return !recorder->picks.empty(); }));
  const auto& image = recorder->picks[0].originalImage;
  ASSERT_TRUE(image);
  EXPECT_EQ(image->orientation(), graphics::Orientation::right);  // as the camera stored it
  EXPECT_EQ(image->size(), (graphics::Size{300, 400}));
  const auto upright = graphics::uprightBitmap(*image->bitmap(), image->orientation());
  // Byte 0 of a pixel is blue, and the back camera's frame has none, so a value above 150 shows
  // the front camera was used.
  EXPECT_GT(upright.row(200)[150 * 4 + 0], 150);  // blue: the front camera's picture
  // The picker is closed and the loop drained before TearDown empties the device list.
  host->dismiss(false);
  dispatch::MainLoop::drain();
}

TEST_F(Picker, WithoutACameraTheCameraScreenSaysSoAndCanStillBeCancelled) {
  pickerScreen->setSourceType(SourceType::camera);
  EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(SourceType::camera));
  show();
  // With no camera, takePicture gives the delegate nothing, yet Cancel is still reported.
  pickerScreen->takePicture();
  dispatch::MainLoop::drain();
  EXPECT_TRUE(recorder->picks.empty());
  window->tap({350, 30});
  EXPECT_EQ(recorder->cancels, 1);
}

}  // namespace
