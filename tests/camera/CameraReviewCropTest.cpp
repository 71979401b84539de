#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "services/core/Config.h"
#include "tests/camera/CameraDriver.h"
#include "tests/ui/Pixels.h"

using namespace dobrelant;
using CaptureSupport = services::Config::CaptureSupport;
using dobrelant::testing::CameraDriver;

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

}  // namespace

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
