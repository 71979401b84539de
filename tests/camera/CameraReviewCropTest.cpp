#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/dispatch/MainLoop.h"
#include "screens/camera/LiveCornerGeometry.h"
#include "screens/polygons/PolygonLiveView.h"
#include "screens/toast/Toast.h"
#include "services/core/Config.h"
#include "tests/camera/CameraDriver.h"
#include "tests/ui/Pixels.h"
#include "tests/support/HangBound.h"

using namespace dobrelant;
using CaptureSupport = services::Config::CaptureSupport;
using dobrelant::testing::CameraDriver;
using namespace std::chrono_literals;

namespace {

// The page's true corners in the points of the review screen's image view, which shows the
// fitted photo (Image) scaled to fit and centred.
std::vector<graphics::Point> pageCornersInReviewView(const screens::CropImageController& review) {
  const auto& still = dobrelant::testing::deskScene().still;
  const graphics::Image& fitted = *review.Image;
  const double cutX = (still.pixelWidth() - fitted.pixelWidth()) / 2.0;
  const double cutY = (still.pixelHeight() - fitted.pixelHeight()) / 2.0;
  const graphics::Size view = review.imageView.lock()->frame().size;
  const double scale = std::min(view.width / fitted.pixelWidth(), view.height / fitted.pixelHeight());
  const double offsetX = (view.width - fitted.pixelWidth() * scale) / 2.0;
  const double offsetY = (view.height - fitted.pixelHeight() * scale) / 2.0;
  std::vector<graphics::Point> corners;
  for (const auto& c : dobrelant::testing::deskScene().stillCorners) {
    corners.push_back({offsetX + (c.x - cutX) * scale, offsetY + (c.y - cutY) * scale});
  }
  return corners;
}

// Mean distance between matching corners, as a fraction of the first outline's diagonal.
double outlineError(const std::vector<graphics::Point>& truth, const std::vector<graphics::Point>& found) {
  const double diagonal = std::hypot(truth[2].x - truth[0].x, truth[2].y - truth[0].y);
  double total = 0;
  for (std::size_t i = 0; i < 4; ++i) total += std::hypot(found[i].x - truth[i].x, found[i].y - truth[i].y);
  return total / 4 / diagonal;
}

// Mean difference per colour channel over a grid of points at the same fractions of both images.
double meanDifference(const graphics::Image& a, const graphics::Image& b) {
  double total = 0;
  int samples = 0;
  for (double fy = 0.05; fy < 1; fy += 0.1) {
    for (double fx = 0.05; fx < 1; fx += 0.1) {
      const auto p = dobrelant::testing::pixelAt(a, fx * a.size().width, fy * a.size().height);
      const auto q = dobrelant::testing::pixelAt(b, fx * b.size().width, fy * b.size().height);
      total += (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b)) / 3.0;
      ++samples;
    }
  }
  return total / samples;
}

// Holds the camera's photos back until it is opened (at the latest when it goes).
class PhotoGate {
 public:
  ~PhotoGate() { open(); }
  void open() {
    if (!opened_.exchange(true)) promise_.set_value();
  }
  std::shared_future<void> opened() const { return future_; }

 private:
  std::promise<void> promise_;
  std::shared_future<void> future_ = promise_.get_future().share();
  std::atomic<bool> opened_{false};
};

}  // namespace

// Detection goes on while a photo is being taken, and a slow or busy phone takes long over it: an
// outline that lands meanwhile must not move the crop off the outline the user saw at the
// shutter. Here the page leaves the camera's view right after the shutter, the 500 ms window that
// held the next detection back is let pass on virtual time, and the photo is held until the new
// outline has landed on the overlay.
TEST(CameraReviewCrop, ThePageIsCutAlongTheOutlineOnScreenAtTheShutter) {
  CameraDriver driver;
  const auto scene = std::shared_ptr<const sample_photos::CameraScene>(&dobrelant::testing::deskScene(), [](const auto*) {});
  const auto pageInView = std::make_shared<std::atomic<bool>>(true);
  const auto emptyDesk = sample_photos::imageFromBGR(cv::Mat(1920, 1080, CV_8UC3, cv::Scalar(70, 80, 90)));
  PhotoGate gate;
  capture::VirtualCamera::Options options{.name = "Back Camera"};
  options.stillScene = [scene, opened = gate.opened()](std::uint64_t) {
    opened.wait();
    return scene->still;
  };
  const auto back = std::make_shared<capture::VirtualCamera>(
      [scene, pageInView, emptyDesk](std::uint64_t index) {
        return *pageInView ? scene->frames[index % scene->frames.size()] : emptyDesk;
      },
      options);
  capture::CaptureDevice::setAvailableDevices({back, driver.front});

  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  ASSERT_TRUE(driver.waitForEngine(*screen));
  ASSERT_TRUE(driver.waitForOutline(*screen));
  const auto atShutter = screen->polygonLiveView()->cropVertices;
  driver.review.tapControl(*screen, "ActionCapture:");

  *pageInView = false;
  const auto outlineMoved = [&] { return screen->polygonLiveView()->cropVertices != atShutter; };
  for (int frame = 0; frame < 60 && !outlineMoved(); ++frame) {
    ASSERT_TRUE(driver.nextFrame(*screen) && driver.waitForDetections(*screen));
  }
  ASSERT_TRUE(outlineMoved()) << "no detection landed while the photo was held";
  driver.review.screenshot("camera_outline_moved_before_the_photo.png");

  gate.open();
  ASSERT_TRUE(dobrelant::testing::pumpUntil([&] { return screen->presentedViewController() != nullptr; }));
  auto review = std::dynamic_pointer_cast<screens::CropImageController>(screen->presentedViewController());
  ASSERT_TRUE(review);
  driver.review.advanceUntil([] { return false; }, 400ms);
  driver.review.settle(review);
  EXPECT_EQ(review->InitialCropVertices, atShutter);
  EXPECT_LT(driver.cropCornerError(*screen, *review), 0.03);
  driver.review.screenshot("camera_review_cut_at_the_shutter.png");
}

// A message that leaves the camera screen brings a layout pass, which changes nothing of the
// screen's geometry: the outline the user sees on the page must stay there, and a shutter pressed
// one frame after the message has gone must cut the page, not the guide. First the engine's own
// message, then messages a host shows on the screen, each followed by a press and a retake.
TEST(CameraReviewCrop, AShutterOneFrameAfterAMessageLeftCutsThePageTheUserSaw) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  ASSERT_TRUE(driver.waitForEngine(*screen));
  const auto guide = screens::rectToPoints(*screen->boundingRect());
  constexpr int kPresses = 5;
  for (int press = 0; press < kPresses; ++press) {
    SCOPED_TRACE(press);
    if (press > 0) screens::show_toast(*screen, "Hold the page still");
    ASSERT_TRUE(driver.waitForOutline(*screen));
    ASSERT_FALSE(driver.review.toastsOn(*screen).empty()) << "the message left before the outline came";
    ASSERT_TRUE(driver.review.advanceUntil([&] { return driver.review.toastsOn(*screen).empty(); }, 5s));
    ASSERT_TRUE(driver.nextFrame(*screen));
    EXPECT_NE(screen->polygonLiveView()->cropVertices, guide) << "the outline left the page";
    if (press == 0) driver.review.screenshot("camera_outline_after_a_message.png");

    auto review = driver.takePhoto(*screen);
    ASSERT_TRUE(review);
    ASSERT_TRUE(review->InitialCropVertices);
    EXPECT_NE(*review->InitialCropVertices, guide) << "the guide was cut";
    EXPECT_LT(driver.cropCornerError(*screen, *review), 0.03);
    if (press == 0) driver.review.screenshot("camera_review_after_a_message.png");
    driver.review.tapControl(*review, "ActionRetry:");
    ASSERT_TRUE(driver.waitForCameraAgain(*screen));
  }
}

// The camera screen's image view and the review screen's have different frames; the outline the
// camera found must still open on the page in the review screen, and applying it untouched must
// give the page the camera cut.
TEST(CameraReviewCrop, TheEditorOpensOnThePageAndApplyingItUntouchedKeepsTheCamerasCrop) {
  CameraDriver driver;
  CaptureSupport::setDocumentCropping(services::CroppingType::liveDetection);
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  ASSERT_TRUE(driver.waitForOutline(*screen));
  auto review = driver.takePhoto(*screen);
  ASSERT_TRUE(review && review->Image && review->croppedImage && review->polygonCropView);
  const graphics::Image cameraCrop = *review->croppedImage;

  driver.review.tapControl(*review, "btnCropTap:");
  ASSERT_TRUE(review->isCropViewPresented);
  EXPECT_LT(outlineError(pageCornersInReviewView(*review), review->polygonCropView->cropVertices), 0.03);
  driver.review.screenshot("camera_review_editor_open.png");

  driver.review.tapControl(*review, "btnCropTap:");
  driver.review.settle(review);
  ASSERT_FALSE(review->isCropViewPresented);
  ASSERT_TRUE(review->croppedImage);
  const graphics::Image& editorCrop = *review->croppedImage;
  EXPECT_NEAR(editorCrop.pixelWidth(), cameraCrop.pixelWidth(), 0.01 * cameraCrop.pixelWidth());
  EXPECT_NEAR(editorCrop.pixelHeight(), cameraCrop.pixelHeight(), 0.01 * cameraCrop.pixelHeight());
  EXPECT_LT(meanDifference(editorCrop, cameraCrop), 6);
  driver.review.screenshot("camera_review_editor_applied.png");
}
