#include <gtest/gtest.h>

#include "services/imghelper/ImgHelper.h"
#include "tests/transforms/Pictures.h"

namespace dobrelant::services {
namespace {

using testing::alphaAt;
using testing::pictureWithBlock;
using testing::pixelAt;
using testing::Rgb;

TEST(CombineBitmaps, PutsTheBottomArgumentOnTopAndLeavesAClearBand) {
  const graphics::Image top = pictureWithBlock(100, 50, 0, 0, 0);      // plain grey
  const graphics::Image bottom = pictureWithBlock(200, 80, 0, 0, 200);  // all red
  const graphics::Image combined = ImgHelper::shared().CombineBitmaps(top, bottom);
  ASSERT_EQ(combined.pixelWidth(), 200);
  ASSERT_EQ(combined.pixelHeight(), 130);
  EXPECT_EQ(pixelAt(combined, 150, 40), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixelAt(combined, 50, 100), (Rgb{200, 200, 200}));
  EXPECT_EQ(alphaAt(combined, 150, 100), 0);
}

TEST(CombineBitmaps, MeasuresInPointsAtScaleOne) {
  const graphics::Image retina = pictureWithBlock(200, 100, 0, 0, 0, 2.0);  // 100 x 50 points
  const graphics::Image combined = ImgHelper::shared().CombineBitmaps(retina, retina);
  EXPECT_EQ(combined.pixelWidth(), 100);
  EXPECT_EQ(combined.pixelHeight(), 100);
  EXPECT_EQ(combined.scale(), 1.0);
}

TEST(ConvertToGrayScale, GivesNothingForNoImage) {
  EXPECT_FALSE(ImgHelper::shared().ConvertToGrayScale(graphics::Image()));
}

TEST(ConvertToGrayScale, RemovesTheColourKeepingTheSize) {
  const graphics::Image picture = pictureWithBlock(30, 20, 5, 5, 10, 2.0);
  const auto grey = ImgHelper::shared().ConvertToGrayScale(picture);
  ASSERT_TRUE(grey);
  ASSERT_EQ(grey->pixelWidth(), 30);
  ASSERT_EQ(grey->pixelHeight(), 20);
  EXPECT_EQ(grey->scale(), 1.0);
  const Rgb block = pixelAt(*grey, 8, 8);
  EXPECT_EQ(block.red, block.green);
  EXPECT_EQ(block.green, block.blue);
  EXPECT_LT(block.red, 128);  // red is a dark grey
  const Rgb background = pixelAt(*grey, 0, 0);
  EXPECT_EQ(background.red, background.blue);
}

}  // namespace
}  // namespace dobrelant::services
