// The front camera films another page than the back camera. An outline belongs to the camera that
// filmed it: after a switch the overlay shows the guide until the new camera's first detection,
// and a shutter pressed meanwhile cuts what the screen shows, never the other camera's page.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <optional>
#include <string>

#include "platform/capture/VideoDataOutput.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Button.h"
#include "screens/camera/LiveCornerGeometry.h"
#include "screens/polygons/PolygonLiveView.h"
#include "services/core/Config.h"
#include "tests/camera/CameraDriver.h"
#include "tests/support/HangBound.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using dobrelant::testing::CameraDriver;
using dobrelant::testing::deskScene;
using dobrelant::testing::pumpUntil;
using CaptureSupport = services::Config::CaptureSupport;

namespace {

// A page that lies elsewhere in the picture than the desk scene's.
constexpr std::uint32_t kOtherPageSeed = 36;
// An outline this close to a page's corners (a fraction of its diagonal) is on that page.
constexpr double kOnPage = 0.05;

const sample_photos::CameraScene& otherPageScene() {
  static const auto scene = sample_photos::renderCameraScene(kOtherPageSeed, {.handShake = true});
  return scene;
}

// What the front camera films: the other page.
graphics::Image otherPageFrame(std::uint64_t index) {
  const auto& frames = otherPageScene().frames;
  return frames[index % frames.size()];
}

// Holds a camera's frames in their filming, from a chosen frame on, until it is opened (at the
// latest when it goes): a frame held there has reached neither the video output nor the screen.
class FrameGate {
 public:
  ~FrameGate() { open(); }
  // The camera's pictures, each one filmed only once it has passed the gate.
  capture::VirtualCamera::Scene guard(capture::VirtualCamera::Scene frames) const {
    return [frames = std::move(frames), state = state_](std::uint64_t index) {
      if (index >= state->heldFrom) state->opened.wait();
      return frames(index);
    };
  }
  void holdFrom(std::uint64_t index) { state_->heldFrom = index; }
  void open() {
    if (!state_->isOpen.exchange(true)) state_->promise.set_value();
  }

 private:
  struct State {
    std::atomic<std::uint64_t> heldFrom{std::numeric_limits<std::uint64_t>::max()};
    std::promise<void> promise;
    std::shared_future<void> opened = promise.get_future().share();
    std::atomic<bool> isOpen{false};
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The camera screen, showing frames with the corner engine ready; the back camera films the desk
// scene's page, the front camera `frontFrames` (the other page).
std::shared_ptr<screens::CaptureImageController> presentWithTwoPages(
    CameraDriver& driver, capture::VirtualCamera::Scene frontFrames = otherPageFrame) {
  // Rendered here, not on the camera's thread when its first frame is filmed: the wait for the
  // screen's first frame is not meant to cover the rendering of a scene.
  otherPageScene();
  driver.front = std::make_shared<capture::VirtualCamera>(
      std::move(frontFrames), capture::VirtualCamera::Options{.name = "Front Camera",
                                                              .position = capture::DevicePosition::front,
                                                              .hasTorch = false,
                                                              .hasFlash = false});
  capture::CaptureDevice::setAvailableDevices({driver.back, driver.front});
  auto screen = driver.presentCameraScreen();
  if (!screen || !driver.nextFrame(*screen) || !driver.waitForEngine(*screen)) return nullptr;
  return screen;
}

// The video output of the camera that films now.
std::shared_ptr<capture::VideoDataOutput> videoOutput(const screens::CaptureImageController& screen) {
  for (const auto& output : screen.captureSession()->outputs()) {
    if (auto video = std::dynamic_pointer_cast<capture::VideoDataOutput>(output)) return video;
  }
  return nullptr;
}

// Whether the screen is done with every frame that `camera` filmed from its frame `first` on, all
// of which went to `output`: each was handed to the screen and its call returned, or was dropped
// as late.
bool doneWithFrames(const capture::VideoDataOutput& output, const capture::VirtualCamera& camera, std::uint64_t first) {
  return output.handedOverFrames() + output.droppedFrames() == camera.framesDelivered() - first;
}

bool showsGuide(const screens::CaptureImageController& screen) {
  return screen.polygonLiveView()->cropVertices == screens::rectToPoints(*screen.boundingRect());
}

bool outlines(const CameraDriver& driver, const screens::CaptureImageController& screen,
              const sample_photos::CameraScene& page) {
  return driver.outlineError(screen, page) < kOnPage;
}

// Largest distance between the two pages' corners on screen, as a fraction of the first's diagonal.
double pageDistance(const CameraDriver& driver, const screens::CaptureImageController& screen) {
  const auto a = driver.pageCornersInFrameView(screen, deskScene());
  const auto b = driver.pageCornersInFrameView(screen, otherPageScene());
  double largest = 0;
  for (int i = 0; i < 4; ++i) largest = std::max(largest, std::hypot(a[i].x - b[i].x, a[i].y - b[i].y));
  return largest / std::hypot(a[2].x - a[0].x, a[2].y - a[0].y);
}

// From a switch on the overlay shows the guide, frame after frame, until the new camera's first
// detection outlines `page`. Answers whether it came.
bool waitForTheNewCamerasOutline(CameraDriver& driver, screens::CaptureImageController& screen,
                                 const sample_photos::CameraScene& page) {
  for (int frame = 0; frame < 120; ++frame) {
    if (!showsGuide(screen)) {
      EXPECT_TRUE(outlines(driver, screen, page)) << "the overlay showed another page after " << frame << " frames";
      return outlines(driver, screen, page);
    }
    // Detection runs on real threads: a run that started on this frame lands before the next.
    if (!driver.nextFrame(screen) || !driver.waitForDetections(screen)) return false;
  }
  return false;
}

// Frames until the overlay outlines `page`, whatever it showed before.
bool waitForPageOutline(CameraDriver& driver, screens::CaptureImageController& screen,
                        const sample_photos::CameraScene& page) {
  for (int frame = 0; frame < 120 && !outlines(driver, screen, page); ++frame) {
    if (!driver.nextFrame(screen) || !driver.waitForDetections(screen)) return false;
  }
  return outlines(driver, screen, page);
}

}  // namespace

TEST(CameraSwitchOutline, TheOverlayShowsTheGuideFromASwitchUntilTheNewCamerasFirstDetection) {
  CameraDriver driver;
  auto screen = presentWithTwoPages(driver);
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.waitForOutline(*screen));
  ASSERT_TRUE(outlines(driver, *screen, deskScene()));
  ASSERT_GT(pageDistance(driver, *screen), 0.15) << "the two cameras film the same place";

  driver.tap(*screen->toggleCameraButton());
  ASSERT_EQ(screen->cameraposition(), 2);
  ASSERT_TRUE(waitForTheNewCamerasOutline(driver, *screen, otherPageScene()));
  ASSERT_TRUE(driver.nextFrame(*screen));
  driver.review.screenshot("camera_front_outlines_its_page.png");

  driver.tap(*screen->toggleCameraButton());
  ASSERT_EQ(screen->cameraposition(), 1);
  EXPECT_TRUE(showsGuide(*screen)) << "the front camera's outline stayed after the switch back";
  driver.review.screenshot("camera_switch_back_shows_the_guide.png");
  ASSERT_TRUE(waitForTheNewCamerasOutline(driver, *screen, deskScene()));
  ASSERT_TRUE(driver.nextFrame(*screen));
  driver.review.screenshot("camera_switch_back_first_detection.png");
}

// A shutter pressed 0 to 300 ms after the switch back, or once the back camera's first detection
// has landed, cuts the back camera's photo along page A or, before that detection, along the guide
// the screen shows. Frames come at the camera's rate on virtual time, and the screen is done with
// each frame filmed before time moves on; detection takes the real time it takes, so the moments
// between catch it at whatever stage it has reached, and the last moment is certainly after it.
TEST(CameraSwitchOutline, AShutterSoonAfterTheSwitchBackCutsWhatTheScreenShows) {
  CameraDriver driver;
  auto screen = presentWithTwoPages(driver);
  ASSERT_TRUE(screen);
  const auto guide = screens::rectToPoints(*screen->boundingRect());
  constexpr auto kStep = 10ms;
  std::vector<std::optional<std::chrono::milliseconds>> moments;
  for (auto delay = 0ms; delay <= 300ms; delay += 50ms) moments.push_back(delay);
  moments.push_back(std::nullopt);  // after the back camera's first detection
  for (const auto& delay : moments) {
    SCOPED_TRACE(delay ? "shutter " + std::to_string(delay->count()) + " ms after the switch back"
                       : std::string("shutter after the back camera's first detection"));
    ASSERT_TRUE(driver.waitForOutline(*screen));
    ASSERT_TRUE(outlines(driver, *screen, deskScene()));
    driver.tap(*screen->toggleCameraButton());
    ASSERT_EQ(screen->cameraposition(), 2);
    ASSERT_TRUE(waitForPageOutline(driver, *screen, otherPageScene()));

    const auto firstBackFrame = driver.back->framesDelivered();
    driver.tap(*screen->toggleCameraButton());
    ASSERT_EQ(screen->cameraposition(), 1);
    const auto output = videoOutput(*screen);
    ASSERT_TRUE(output);
    if (delay) {
      std::optional<std::chrono::milliseconds> otherPageShown;
      for (auto elapsed = 0ms; elapsed < *delay; elapsed += kStep) {
        if (!otherPageShown && !showsGuide(*screen) && !outlines(driver, *screen, deskScene())) otherPageShown = elapsed;
        dispatch::Clock::advance(kStep);
        ASSERT_TRUE(pumpUntil([&] { return doneWithFrames(*output, *driver.back, firstBackFrame); }))
            << "the screen never took the back camera's frame";
      }
      EXPECT_FALSE(otherPageShown) << "the overlay showed neither the guide nor the back camera's page "
                                   << otherPageShown.value_or(0ms).count() << " ms after the switch back";
    } else {
      ASSERT_TRUE(waitForTheNewCamerasOutline(driver, *screen, deskScene()));
    }
    const auto atShutter = screen->polygonLiveView()->cropVertices;
    EXPECT_TRUE(atShutter == guide || outlines(driver, *screen, deskScene()))
        << "the front camera's page was on screen at the shutter";

    auto review = driver.takePhoto(*screen);
    ASSERT_TRUE(review);
    ASSERT_TRUE(review->InitialCropVertices);
    EXPECT_EQ(*review->InitialCropVertices, atShutter) << "the crop is not what the screen showed";
    if (atShutter != guide) {
      EXPECT_LT(driver.cropCornerError(*screen, *review), 0.03);
    }
    driver.review.tapControl(*review, "ActionRetry:");
    ASSERT_TRUE(driver.waitForCameraAgain(*screen));
  }
}

// A frame the front camera delivered just before the switch back waits for the main thread while
// the user switches: it is neither shown nor searched. The back camera gives no pictures here, so
// that frame is the only one that could reach the screen after the switch.
TEST(CameraSwitchOutline, AFrameInFlightFromTheOtherCameraIsNotShownOrSearched) {
  CameraDriver driver;
  CaptureSupport::setCameraToggle(1);  // the front camera first
  driver.back = std::make_shared<capture::VirtualCamera>([](std::uint64_t) { return graphics::Image(); },
                                                         capture::VirtualCamera::Options{.name = "Back Camera"});
  FrameGate gate;
  auto screen = presentWithTwoPages(driver, gate.guard(otherPageFrame));
  ASSERT_TRUE(screen);
  ASSERT_EQ(screen->cameraposition(), 2);
  ASSERT_TRUE(waitForPageOutline(driver, *screen, otherPageScene()));

  // The front camera's output, kept as the video queue keeps it while a frame is under way there:
  // the frame then reaches the screen after the switch, whether or not the queue took it up before.
  const auto output = videoOutput(*screen);
  ASSERT_TRUE(output);
  // Every frame so far came to this output; once the screen is done with them, the next frame is
  // not dropped as late.
  ASSERT_TRUE(pumpUntil([&] { return doneWithFrames(*output, *driver.front, 0); }));
  const auto dropped = output->droppedFrames();

  // The next frame is held while the camera films it, so nothing of it reaches the main thread
  // while the clock moves on; let go, it goes to the video queue and waits there for the main
  // thread, which is not run.
  gate.holdFrom(driver.front->framesDelivered());
  ASSERT_TRUE(driver.deliverFrameWithoutShowingIt(*driver.front));
  gate.open();
  // The switch-camera button's action, sent as its touch sends it, without running the main queue.
  // Stopping the front camera's session waits until the frame is in the output's hands.
  ui::Button sender;
  screen->presentCamera(sender);
  ASSERT_EQ(screen->cameraposition(), 1);
  const auto shownAtTheSwitch = screen->orignalFrame().bitmap();

  ASSERT_TRUE(pumpUntil([&] { return doneWithFrames(*output, *driver.front, 0); }))
      << "the front camera's late frame never reached the screen";
  ASSERT_EQ(output->droppedFrames(), dropped) << "the late frame was dropped before the screen saw it";
  EXPECT_EQ(screen->orignalFrame().bitmap(), shownAtTheSwitch) << "the front camera's late frame was shown";
  EXPECT_TRUE(showsGuide(*screen)) << "the front camera's late frame was searched";
  driver.review.screenshot("camera_switch_back_late_front_frame.png");
}
