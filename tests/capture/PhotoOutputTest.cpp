/*
 * Tests PhotoOutput fed by a virtual camera showing red over blue. The Photos fixture wires the
 * camera input and the output into a session, and take() requests one capture and pumps the main
 * loop until PhotoCatcher's finish callback runs. The tests then check the delegate's thread, the
 * callback count, the JPEG data and its orientation tag, and the reported camera and session
 * errors. A last test covers withExifOrientation on its own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>

#include "platform/capture/CaptureSession.h"
#include "platform/capture/PhotoOutput.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/Orientation.h"
#include "tests/capture/CodeScenes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"
#include "tests/support/HangBound.h"

using namespace dobrelant;
using namespace std::chrono_literals;

namespace {

// Each of the two will-callbacks adds one to steps, so a full capture leaves steps at 2. The
// finish callback stores the photo, the error and whether it ran on the main thread.
class PhotoCatcher : public capture::PhotoCaptureDelegate {
 public:
  void photoOutputWillBeginCapture(capture::PhotoOutput&, const capture::PhotoSettings&) override { ++steps; }
  void photoOutputWillCapturePhoto(capture::PhotoOutput&, const capture::PhotoSettings&) override { ++steps; }
  void photoOutputDidFinishProcessingPhoto(capture::PhotoOutput&, const capture::CapturePhoto& p,
                                           const std::optional<foundation::PlatformError>& e) override {
    onMain = dispatch::isMainThread();
    photo = p;
    error = e;
    finished = true;
  }
  int steps = 0;
  bool finished = false;
  bool onMain = false;
  capture::CapturePhoto photo;
  std::optional<foundation::PlatformError> error;
};

class Photos : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs any main-loop work still queued before this test wires its session.
    dispatch::MainLoop::drain();
    session->addInput(capture::CaptureDeviceInput::make(camera));
    session->addOutput(output);
  }
  void TearDown() override { session->stopRunning(); }
  void take() {
    output->capturePhoto(capture::PhotoSettings::defaults(), catcher);
    // The delegate is called from the main loop, so it has to be pumped. If finished never turns
    // true within the bound, the assert ends the test.
    ASSERT_TRUE(dobrelant::testing::pumpUntil([&] { return catcher->finished; }));
  }

  std::shared_ptr<capture::VirtualCamera> camera = dobrelant::testing::cameraShowing(dobrelant::testing::redOverBlue(300, 400));
  std::shared_ptr<capture::CaptureSession> session = capture::CaptureSession::make();
  std::shared_ptr<capture::PhotoOutput> output = std::make_shared<capture::PhotoOutput>();
  std::shared_ptr<PhotoCatcher> catcher = std::make_shared<PhotoCatcher>();
};

TEST_F(Photos, ArriveOnTheMainQueueAsJpegDataTaggedWithTheSensorOrientation) {
  session->startRunning();
  take();
  EXPECT_TRUE(catcher->onMain);
  EXPECT_EQ(catcher->steps, 2);
  EXPECT_FALSE(catcher->error);
  ASSERT_TRUE(catcher->photo.fileDataRepresentation());
  const auto& data = *catcher->photo.fileDataRepresentation();
  auto decoded = graphics::decodeImage(data);
  ASSERT_TRUE(decoded);
  // The 300x400 upright picture is stored rotated and tagged right. pixelWidth reads the stored
  // width, 400, while size() gives the upright 300x400.
  EXPECT_EQ(decoded->orientation(), graphics::Orientation::right);
  EXPECT_EQ(decoded->pixelWidth(), 400);
  EXPECT_EQ(decoded->size(), (graphics::Size{300, 400}));
  const auto upright = graphics::uprightBitmap(*decoded->bitmap(), decoded->orientation());
  // In this bitmap, channel index 2 is red and index 0 is blue. Row 50 lies in the top half and
  // row 350 in the bottom half.
  EXPECT_GT(upright.row(50)[2], 200);   // red on top
  EXPECT_GT(upright.row(350)[0], 200);  // blue below

  const auto file = dobrelant::testing::testOutput("virtual-camera-photo.jpg");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
  // This check runs only where exiftool is installed. With -n, EXIF orientation 6 is the numeric
  // form of a right orientation.
  if (dobrelant::testing::haveProgram("exiftool")) {
    std::string out;
    ASSERT_EQ(dobrelant::testing::runCommand("exiftool -s3 -n -Orientation '" + file.string() + "'", &out), 0);
    EXPECT_EQ(out.substr(0, 1), "6");
  }
}

TEST_F(Photos, ReportTheCamerasFailuresAndMissingData) {
  session->startRunning();
  {
    capture::VirtualCamera::Faults faults;
    faults.photo = foundation::PlatformError{"Capture", -11800, "The operation could not be completed"};
    camera->setFaults(faults);
  }
  take();
  ASSERT_TRUE(catcher->error);
  EXPECT_EQ(catcher->error->description, "The operation could not be completed");

  // Clearing finished makes take() wait for the second capture. The fresh Faults leaves photo
  // unset, so that capture reports no error and only lacks data.
  catcher->finished = false;
  {
    capture::VirtualCamera::Faults faults;
    faults.photoWithoutData = true;
    camera->setFaults(faults);
  }
  take();
  EXPECT_FALSE(catcher->error);
  EXPECT_FALSE(catcher->photo.fileDataRepresentation());
}

TEST_F(Photos, NeedARunningSessionWithACamera) {
  // The session was never started, so the capture fails with code -11803.
  take();
  ASSERT_TRUE(catcher->error);
  EXPECT_EQ(catcher->error->code, -11803);
}

TEST(ExifOrientation, IsWrittenAfterTheJfifSegmentAndReadBack) {
  const auto jpeg = graphics::encodeJPEG(dobrelant::testing::redOverBlue(8, 8), 0.8);
  ASSERT_FALSE(jpeg.empty());
  for (auto o : {graphics::Orientation::up, graphics::Orientation::right, graphics::Orientation::left,
                 graphics::Orientation::downMirrored}) {
    const auto tagged = capture::withExifOrientation(jpeg, o);
    // Bytes 0 and 1 are the JPEG start marker, so bytes 2 and 3 are the first segment. It must
    // still be APP0, with the EXIF segment placed after it.
    EXPECT_EQ(tagged[2], 0xFF);
    EXPECT_EQ(tagged[3], 0xE0);  // JFIF stays first
    auto decoded = graphics::decodeImage(tagged);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->orientation(), o);
  }
  const std::vector<std::uint8_t> notJpeg{1, 2, 3};
  // Data that is not a JPEG comes back unchanged.
  EXPECT_EQ(capture::withExifOrientation(notJpeg, graphics::Orientation::right), notJpeg);
}

}  // namespace
