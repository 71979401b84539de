/*
 * Tests the virtual capture devices and the audio session: choosing a default camera by position,
 * changing the torch only under the configuration lock, refusing device inputs, turning sensor
 * frames upright, building cameras from image files and folders, and audio category and
 * activation. The device list and the audio session are process-wide, so Cameras::TearDown empties
 * the list after each test. The audio test runs its steps in a fixed order on the shared instance.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/capture/AudioSession.h"
#include "platform/capture/CaptureInput.h"
#include "platform/capture/VirtualCamera.h"
#include "platform/graphics/ImageCodec.h"
#include "tests/capture/CodeScenes.h"
#include "tests/support/TempDir.h"

using namespace dobrelant;
using capture::CaptureDevice;
using capture::DevicePosition;
using capture::TorchMode;
using capture::VirtualCamera;
namespace fs = std::filesystem;

namespace {

class Cameras : public ::testing::Test {
 protected:
  // The available device list is static, so clearing it keeps one test's cameras out of the next.
  void TearDown() override { CaptureDevice::setAvailableDevices({}); }
};

TEST_F(Cameras, DefaultsFollowThePositionsThePlatformOffers) {
  EXPECT_EQ(CaptureDevice::defaultDevice(), nullptr);
  auto front = dobrelant::testing::cameraShowing(dobrelant::testing::redOverBlue(40, 60), {"Front", DevicePosition::front});
  auto back = dobrelant::testing::cameraShowing(dobrelant::testing::redOverBlue(40, 60), {"Back", DevicePosition::back});
  CaptureDevice::setAvailableDevices({front, back});
  // Without a position the back camera is the default, even though the front one is listed first.
  EXPECT_EQ(CaptureDevice::defaultDevice(), back);
  EXPECT_EQ(CaptureDevice::defaultDevice(DevicePosition::front), front);
  CaptureDevice::setAvailableDevices({back});
  // Asking for a front camera when only a back one is offered gives nullptr, with no fallback to
  // the back camera.
  EXPECT_EQ(CaptureDevice::defaultDevice(DevicePosition::front), nullptr);
  EXPECT_EQ(CaptureDevice::devices().size(), 1u);
}

TEST_F(Cameras, TheTorchChangesOnlyUnderTheConfigurationLock) {
  auto camera = dobrelant::testing::cameraShowing(dobrelant::testing::redOverBlue(4, 4));
  // Without the configuration lock the torch change is refused.
  EXPECT_FALSE(camera->setTorchMode(TorchMode::on));
  // lockForConfiguration returns an error only on refusal, so an empty result means the lock is
  // held.
  ASSERT_FALSE(camera->lockForConfiguration());
  EXPECT_TRUE(camera->setTorchMode(TorchMode::on));
  camera->unlockForConfiguration();
  // The torch mode set under the lock is kept after unlock.
  EXPECT_EQ(camera->torchMode(), TorchMode::on);

  {
    capture::VirtualCamera::Faults faults;
    faults.configuration = foundation::PlatformError{"Capture", 1, "busy"};
    // Once set, the configuration fault makes the next lock attempt return that error.
    camera->setFaults(faults);
  }
  auto refused = camera->lockForConfiguration();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->description, "busy");

  VirtualCamera::Options noTorch;
  noTorch.hasTorch = false;
  auto dark = dobrelant::testing::cameraShowing(dobrelant::testing::redOverBlue(4, 4), noTorch);
  dark->lockForConfiguration();
  // A camera without a torch refuses torch changes even while locked.
  EXPECT_FALSE(dark->setTorchMode(TorchMode::on));
}

TEST_F(Cameras, InputsAreRefusedWithTheCamerasReason) {
  auto camera = dobrelant::testing::cameraShowing(dobrelant::testing::redOverBlue(4, 4));
  foundation::PlatformError error;
  EXPECT_TRUE(capture::CaptureDeviceInput::make(camera, &error));
  {
    capture::VirtualCamera::Faults faults;
    faults.input = foundation::PlatformError{"Capture", -11852, "Cannot use Back Camera"};
    camera->setFaults(faults);
  }
  // The input fault's description reaches the caller through the error out-parameter.
  EXPECT_FALSE(capture::CaptureDeviceInput::make(camera, &error));
  EXPECT_EQ(error.description, "Cannot use Back Camera");
  // A null device is also refused.
  EXPECT_FALSE(capture::CaptureDeviceInput::make(nullptr, &error));
}

TEST_F(Cameras, FramesAreSensorPixelsThatTheSensorOrientationTurnsUpright) {
  auto camera = dobrelant::testing::cameraShowing(dobrelant::testing::redOverBlue(40, 60));
  auto frame = camera->captureFrame();
  ASSERT_TRUE(frame);
  // A 40×60 picture comes out as a 60×40 frame, in the sensor's landscape layout.
  EXPECT_EQ(frame->width, 60);  // landscape pixels from a phone held upright
  EXPECT_EQ(frame->height, 40);
  // Shown turned clockwise, the left column becomes the top row: red on the left.
  EXPECT_EQ(frame->row(20)[2], 255);
  EXPECT_EQ(frame->row(20)[(59) * 4 + 0], 255);
}

TEST_F(Cameras, CamerasCanBeFedByFilesAndFolders) {
  dobrelant::testing::TempDir dir;
  const auto png = graphics::encodePNG(dobrelant::testing::redOverBlue(20, 30));
  // The two pictures are written in the order b, then a; notes.txt in the same folder does not
  // stop fromFolder.
  for (const char* name : {"b.png", "a.png"}) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  }
  std::ofstream(dir / "notes.txt") << "not a picture";
  std::string error;
  auto fromFile = VirtualCamera::fromImageFile(dir / "a.png", {}, &error);
  ASSERT_TRUE(fromFile) << error;
  // The 20×30 PNG gives a 30-wide frame, turned the same way as above.
  EXPECT_EQ(fromFile->captureFrame()->width, 30);
  auto fromFolder = VirtualCamera::fromFolder(dir.path(), {}, &error);
  ASSERT_TRUE(fromFolder) << error;
  EXPECT_TRUE(fromFolder->captureFrame());
  EXPECT_FALSE(VirtualCamera::fromImageFile(dir / "notes.txt", {}, &error));
  EXPECT_FALSE(VirtualCamera::fromFolder(dir / "missing", {}, &error));
  // The failed folder lookup leaves a reason in error.
  EXPECT_FALSE(error.empty());
}

// A host told only "cannot read" would not know whether to look for the file or at its contents.
TEST_F(Cameras, AFileCameraTellsAMissingFileFromOneThatIsNoPicture) {
  dobrelant::testing::TempDir dir;
  std::ofstream(dir / "desk.jpg") << "not a picture";
  fs::create_directory(dir / "folder.jpg");
  struct Case {
    fs::path path;
    const char* reason;
  };
  // Each reason follows "Cannot read an image from <path>: ", so a missing file, a non-picture and
  // a directory each read differently.
  for (const Case& c : {Case{dir / "missing.jpg", "No such file or directory"},
                        Case{dir / "desk.jpg", "not a JPEG or PNG picture"},
                        Case{dir / "folder.jpg", "Is a directory"}}) {
    SCOPED_TRACE(c.path.string());
    std::string error;
    EXPECT_FALSE(VirtualCamera::fromImageFile(c.path, {}, &error));
    EXPECT_EQ(error, "Cannot read an image from " + c.path.string() + ": " + c.reason);
  }
}

// The system would read the path only up to the NUL and feed the camera another picture.
TEST_F(Cameras, AFileCameraRefusesAPathHoldingANulByte) {
  dobrelant::testing::TempDir dir;
  const auto png = graphics::encodePNG(dobrelant::testing::redOverBlue(20, 30));
  std::ofstream(dir / "a.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  std::string error;
  // A path with an embedded NUL is refused outright, and the same error string then serves the
  // valid call that follows.
  EXPECT_FALSE(VirtualCamera::fromImageFile(dir / (std::string("a.png") + std::string(1, '\0') + ".jpg"), {}, &error));
  EXPECT_EQ(error, "path contains a NUL byte");
  EXPECT_TRUE(VirtualCamera::fromImageFile(dir / "a.png", {}, &error)) << error;
}

TEST(AudioSession, KeepsCategoryAndActivationAndReportsRefusals) {
  // The session is shared by the whole process, so the steps below depend on each other's state.
  auto& audio = capture::AudioSession::sharedInstance();
  // setCategory and setActive return an error only on refusal.
  EXPECT_FALSE(audio.setCategory(capture::AudioCategory::record));
  EXPECT_EQ(audio.category(), capture::AudioCategory::record);
  EXPECT_FALSE(audio.setActive(true));
  EXPECT_TRUE(audio.isActive());
  // Arms exactly one failure: the next setActive returns the error and leaves the session active,
  // and the call after it succeeds.
  audio.failNextActivation({"Audio", 560557684, "Session activation failed"});
  auto refused = audio.setActive(false);
  ASSERT_TRUE(refused);
  EXPECT_TRUE(audio.isActive());
  EXPECT_FALSE(audio.setActive(false));
  EXPECT_FALSE(audio.isActive());
}

}  // namespace
