#include <gtest/gtest.h>

#include "services/imghelper/ImgHelper.h"
#include "tests/services/ServiceTest.h"

namespace dobrelant::services {
namespace {

using graphics::Orientation;
using testing::markedImage;
using testing::pixelAt;

const std::vector<int> red{0, 0, 255, 255};

TEST(FixOrientationTest, UprightImageIsReturnedAsItIs) {
  const auto image = markedImage(8, 6, Orientation::up, 2.0);
  const auto fixed = fixOrientation(image);
  EXPECT_EQ(fixed.bitmap(), image.bitmap());
  EXPECT_EQ(fixed.scale(), 2.0);
}

struct OrientationCase {
  Orientation orientation;
  int markX;  // where the stored top-left block lands in the upright picture (corner index)
  int markY;
};

// The stored pixels are 40 x 30 with a red block at their top-left; each orientation says where
// that block must appear once the picture stands upright (the corner pixel is checked).
TEST(FixOrientationTest, EveryOrientationComesBackUprightAtOnePixelPerPoint) {
  const OrientationCase cases[] = {
      {Orientation::down, 1, 1},          {Orientation::left, 0, 1},         {Orientation::right, 1, 0},
      {Orientation::upMirrored, 1, 0},    {Orientation::downMirrored, 0, 1}, {Orientation::leftMirrored, 0, 0},
      {Orientation::rightMirrored, 1, 1},
  };
  for (const auto& c : cases) {
    const auto image = markedImage(40, 30, c.orientation);
    const auto fixed = fixOrientation(image);
    const bool swaps = image.swapsAxes();
    ASSERT_EQ(fixed.orientation(), Orientation::up);
    ASSERT_EQ(fixed.pixelWidth(), swaps ? 30 : 40) << static_cast<int>(c.orientation);
    ASSERT_EQ(fixed.pixelHeight(), swaps ? 40 : 30);
    const int x = c.markX ? fixed.pixelWidth() - 1 : 0;
    const int y = c.markY ? fixed.pixelHeight() - 1 : 0;
    EXPECT_EQ(pixelAt(fixed, x, y), red) << "orientation " << static_cast<int>(c.orientation);
    const int ox = c.markX ? 0 : fixed.pixelWidth() - 1;
    const int oy = c.markY ? 0 : fixed.pixelHeight() - 1;
    EXPECT_NE(pixelAt(fixed, ox, oy), red) << "orientation " << static_cast<int>(c.orientation);
  }
}

TEST(FixOrientationTest, ScaleTwoImageComesBackWithHalfThePixels) {
  const auto fixed = fixOrientation(markedImage(40, 30, Orientation::down, 2.0));
  EXPECT_EQ(fixed.pixelWidth(), 20);
  EXPECT_EQ(fixed.pixelHeight(), 15);
  EXPECT_EQ(fixed.scale(), 1.0);
}

TEST(FixOrientationTest, EmptyImageComesBackEmpty) { EXPECT_TRUE(fixOrientation(graphics::Image()).empty()); }

}  // namespace
}  // namespace dobrelant::services
