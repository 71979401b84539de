#include <limits>

#include <gtest/gtest.h>

#include "platform/ui/ImageView.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/transforms/Pictures.h"

namespace dobrelant::services {
namespace {

using testing::pixelAt;
using testing::positionPicture;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

class Crops : public ::testing::Test {
 protected:
  ImgHelper& helper = ImgHelper::shared();
  graphics::Image picture = positionPicture(800, 600);
};

struct PixelRect {
  std::int64_t left, top, right, bottom;
  int x, y, width, height;  // the expected cut; width 0: the input comes back
};

class CropImage : public Crops, public ::testing::WithParamInterface<PixelRect> {};

TEST_P(CropImage, CutsTheClippedRectangleOrGivesTheImageBack) {
  const PixelRect& c = GetParam();
  const graphics::Image cut = helper.cropImage(picture, c.left, c.top, c.right, c.bottom);
  if (c.width == 0) {
    EXPECT_EQ(cut.bitmap(), picture.bitmap());
    return;
  }
  ASSERT_EQ(cut.pixelWidth(), c.width);
  ASSERT_EQ(cut.pixelHeight(), c.height);
  EXPECT_EQ(pixelAt(cut, 0, 0), pixelAt(picture, c.x, c.y));
  EXPECT_EQ(pixelAt(cut, c.width - 1, c.height - 1), pixelAt(picture, c.x + c.width - 1, c.y + c.height - 1));
}

INSTANTIATE_TEST_SUITE_P(Rectangles, CropImage,
                         ::testing::Values(PixelRect{100, 50, 300, 250, 100, 50, 200, 200},
                                           PixelRect{700, 500, 900, 700, 700, 500, 100, 100},  // clipped
                                           PixelRect{300, 250, 100, 50, 100, 50, 200, 200},    // inverted
                                           PixelRect{kMin, kMin, kMax, kMax, 0, 0, 800, 600},
                                           PixelRect{900, 0, 1000, 100, 0, 0, 0, 0},  // entirely outside
                                           PixelRect{10, 10, 10, 50, 0, 0, 0, 0},     // no width
                                           PixelRect{kMax, kMax, kMin, kMin, 0, 0, 800, 600}));

TEST_F(Crops, CropImageOfAnImageWithoutPixelsGivesItBack) {
  const graphics::Image none;
  EXPECT_TRUE(helper.cropImage(none, 0, 0, 10, 10).empty());
}

struct Aspect {
  double ratio;
  int x, y, width, height;
};

class CropToAspectRatio : public Crops, public ::testing::WithParamInterface<Aspect> {};

TEST_P(CropToAspectRatio, CutsTheCentredLargestRectangle) {
  const Aspect& c = GetParam();
  const auto cut = helper.cropToAspectRatio(picture, c.ratio);
  ASSERT_TRUE(cut);
  ASSERT_EQ(cut->pixelWidth(), c.width);
  ASSERT_EQ(cut->pixelHeight(), c.height);
  EXPECT_EQ(pixelAt(*cut, 0, 0), pixelAt(picture, c.x, c.y));
}

INSTANTIATE_TEST_SUITE_P(Ratios, CropToAspectRatio,
                         ::testing::Values(Aspect{0.75, 175, 0, 450, 600}, Aspect{2.0, 0, 100, 800, 400},
                                           Aspect{4.0 / 3.0, 0, 0, 800, 600}));

TEST_F(Crops, CropToAspectRatioGivesNothingWithoutPixelsOrAUsableRatio) {
  EXPECT_FALSE(helper.cropToAspectRatio(graphics::Image(), 1.0));
  for (double ratio : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(helper.cropToAspectRatio(picture, ratio)) << ratio;
  }
}

struct ViewPoint {
  graphics::Size view;
  graphics::Point in;
  graphics::Point out;
};

class ViewPointToImagePoint : public Crops, public ::testing::WithParamInterface<ViewPoint> {};

TEST_P(ViewPointToImagePoint, UndoesTheFittedCentredDisplay) {
  ui::ImageView view({{0, 0}, GetParam().view});
  view.setImage(positionPicture(300, 400));
  const auto point = ImgHelper::viewPointToImagePoint(view, GetParam().in);
  ASSERT_TRUE(point);
  EXPECT_DOUBLE_EQ(point->x, GetParam().out.x);
  EXPECT_DOUBLE_EQ(point->y, GetParam().out.y);
}

INSTANTIATE_TEST_SUITE_P(
    Views, ViewPointToImagePoint,
    ::testing::Values(ViewPoint{{300, 600}, {150, 300}, {150, 200}},  // fills the width, shown at y 100
                      ViewPoint{{300, 600}, {0, 100}, {0, 0}},
                      ViewPoint{{600, 200}, {300, 100}, {150, 200}},  // fills the height, shown at x 225
                      ViewPoint{{600, 200}, {0, 0}, {-450, 0}}));     // outside the image, not clipped

TEST_F(Crops, ViewPointToImagePointNeedsAShownImageAndAnArea) {
  ui::ImageView empty({{0, 0}, {300, 600}});
  EXPECT_FALSE(ImgHelper::viewPointToImagePoint(empty, {1, 1}));
  ui::ImageView flat({{0, 0}, {300, 0}});
  flat.setImage(picture);
  EXPECT_FALSE(ImgHelper::viewPointToImagePoint(flat, {1, 1}));
}

class PerspectiveCrop : public Crops {
 protected:
  void SetUp() override { view.setImage(picture); }
  void TearDown() override { Config::CaptureSupport::setPerspectiveCorrection(true); }
  // Shown at half size: view points are half the image's pixels.
  ui::ImageView view{{{0, 0}, {400, 300}}};
  std::vector<graphics::Point> quad = {{50, 50}, {350, 50}, {350, 250}, {50, 250}};
};

TEST_F(PerspectiveCrop, WarpsTheMappedQuadrilateralWhenCorrectionIsOn) {
  Config::CaptureSupport::setPerspectiveCorrection(true);
  const auto cut = helper.perspectiveCrop(quad, view, quad);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->pixelWidth(), 600);
  EXPECT_EQ(cut->pixelHeight(), 400);
  EXPECT_EQ(pixelAt(*cut, 0, 0), pixelAt(picture, 100, 100));
}

TEST_F(PerspectiveCrop, CutsTheBoundingRectangleWhenCorrectionIsOff) {
  Config::CaptureSupport::setPerspectiveCorrection(false);
  const auto cut = helper.perspectiveCrop(quad, view, quad);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->pixelWidth(), 601);
  EXPECT_EQ(cut->pixelHeight(), 401);
  EXPECT_EQ(pixelAt(*cut, 600, 400), pixelAt(picture, 700, 500));
}

TEST_F(PerspectiveCrop, GivesNothingForMissingPointsOrImage) {
  const std::vector<graphics::Point> three(quad.begin(), quad.begin() + 3);
  EXPECT_FALSE(helper.perspectiveCrop(three, view, quad));
  EXPECT_FALSE(helper.perspectiveCrop(quad, view, three));
  ui::ImageView blank({{0, 0}, {400, 300}});
  EXPECT_FALSE(helper.perspectiveCrop(quad, blank, quad));
  Config::CaptureSupport::setPerspectiveCorrection(false);
  const std::vector<graphics::Point> outside = {{-50, -50}, {350, 50}, {350, 250}, {50, 250}};
  EXPECT_FALSE(helper.perspectiveCrop(outside, view, outside));
}

}  // namespace
}  // namespace dobrelant::services
