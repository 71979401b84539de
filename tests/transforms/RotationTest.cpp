#include <gtest/gtest.h>

#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/transforms/Pictures.h"

namespace dobrelant::services {
namespace {

using testing::isRed;
using testing::pictureWithBlock;

class Rotation : public ::testing::Test {
 protected:
  void SetUp() override {
    helper.setTag("[rotation]");
    ImgHelper::setLastError("");
    Config::CaptureSupport::setLastLogInfo("");
  }
  ImgHelper& helper = ImgHelper::shared();
  // 40 x 20 with a red block in the top-left corner.
  graphics::Image picture = pictureWithBlock(40, 20, 0, 0, 6);
};

struct Case {
  ImageOrientation orientation;
  int width, height;
  int redX, redY;  // where the top-left block ends up (a pixel well inside it)
};

class RotateBitmap : public Rotation, public ::testing::WithParamInterface<Case> {};

TEST_P(RotateBitmap, TurnsAndMirrorsByTheOrientationValue) {
  const Case& c = GetParam();
  const graphics::Image turned = helper.RotateBitmap(picture, c.orientation);
  ASSERT_EQ(turned.pixelWidth(), c.width);
  ASSERT_EQ(turned.pixelHeight(), c.height);
  EXPECT_EQ(turned.scale(), 1.0);
  EXPECT_EQ(turned.orientation(), graphics::Orientation::up);
  EXPECT_TRUE(isRed(turned, c.redX, c.redY));
  EXPECT_FALSE(isRed(turned, c.width / 2, c.height / 2));
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, RotateBitmap,
    ::testing::Values(Case{ImageOrientation::up, 40, 20, 2, 2},            // unchanged
                      Case{ImageOrientation::down, 40, 20, 37, 17},        // half turn
                      Case{ImageOrientation::left, 20, 40, 2, 37},         // quarter turn anticlockwise
                      Case{ImageOrientation::right, 20, 40, 17, 2},        // quarter turn clockwise
                      Case{ImageOrientation::upMirrored, 40, 20, 37, 2},   // then mirrored left to right
                      Case{ImageOrientation::downMirrored, 40, 20, 2, 17},
                      Case{ImageOrientation::leftMirrored, 20, 40, 17, 37},
                      Case{ImageOrientation::rightMirrored, 20, 40, 2, 2}));

TEST_F(Rotation, UpGivesTheSamePicturesNewlyDecoded) {
  const graphics::Image same = helper.RotateBitmap(picture, ImageOrientation::up);
  EXPECT_NE(same.bitmap(), picture.bitmap());
  EXPECT_EQ(same.bitmap()->pixels, picture.bitmap()->pixels);
}

TEST_F(Rotation, FloorsTheTurnedBoundingBox) {
  // A quarter turn of a photo: the single-precision angle leaves the box a hair over 4032.
  const graphics::Image photo(std::make_shared<graphics::Bitmap>(3024, 4032));
  const graphics::Image turned = helper.rotateByRadians(photo, 90 * 3.1415925f / 180);
  EXPECT_EQ(turned.pixelWidth(), 4032);
  EXPECT_EQ(turned.pixelHeight(), 3024);
}

TEST_F(Rotation, KeepsTheScaleOfTheImageWhileTurning) {
  const graphics::Image retina = pictureWithBlock(40, 20, 0, 0, 6, 2.0);
  const graphics::Image turned = helper.rotateByRadians(retina, 90 * 3.1415925f / 180);
  EXPECT_EQ(turned.scale(), 2.0);
  EXPECT_EQ(turned.pixelWidth(), 20);
  EXPECT_EQ(turned.pixelHeight(), 40);
}

TEST_F(Rotation, AnImageWithoutPixelsFailsWithTheWrappedTexts) {
  try {
    helper.RotateBitmap(graphics::Image(), ImageOrientation::right);
    FAIL() << "no error";
  } catch (const ImgException& error) {
    EXPECT_EQ(error.GetDesription(), errorLine(ImgException::ROTATE_BITMAP_ERROR, "Error rotating bitmap [rotation]"));
  }
  EXPECT_EQ(ImgHelper::LastError(), "Error rotating bitmap [rotation]");
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "Error while Rotating the Image[rotation]");
}

TEST_F(Rotation, RotateByRadiansReportsTheMisspelledDescription) {
  try {
    helper.rotateByRadians(graphics::Image(), 1.0f);
    FAIL() << "no error";
  } catch (const ImgException& error) {
    EXPECT_EQ(error.GetDesription(),
              errorLine(ImgException::IMAGE_ROTATION_ERROR, "Exception while rotting image [rotation]"));
  }
  EXPECT_EQ(ImgHelper::LastError(), "Exception while rotating image [rotation]");
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "");
}

TEST_F(Rotation, RefusesAnOrientationValueOutsideTheTable) {
  for (std::int64_t raw : {-1, 8, 1000}) {
    EXPECT_THROW(helper.RotateBitmap(picture, static_cast<ImageOrientation>(raw)), ImgException);
    EXPECT_EQ(ImgHelper::LastError(), "Error rotating bitmap [rotation]");
  }
}

}  // namespace
}  // namespace dobrelant::services
