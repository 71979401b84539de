#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/faces/FaceDescription.h"

using namespace dobrelant::faces;
using dobrelant::graphics::Bitmap;
using dobrelant::graphics::Image;
using dobrelant::graphics::Point;
using dobrelant::vision::DetectedFace;

namespace {

DetectedFace fullFace() {
  DetectedFace face;
  face.frame = {{100, 50}, {200, 100}};
  face.leftEye = Point{150, 80};
  face.rightEye = Point{250, 80};
  face.noseBase = Point{200, 110};
  face.leftMouth = Point{160, 130};
  face.rightMouth = Point{240, 140};
  return face;
}

}  // namespace

TEST(GenderFromOutputs, MaleOnlyWhenTheSecondValueIsLower) {
  EXPECT_EQ(genderFromOutputs(0.7f, 0.3f), "Male");
  EXPECT_EQ(genderFromOutputs(0.3f, 0.7f), "Female");
  EXPECT_EQ(genderFromOutputs(0.5f, 0.5f), "Female");
  EXPECT_EQ(genderFromOutputs(std::numeric_limits<float>::quiet_NaN(), 0.1f), "Female");
}

TEST(ComputeLandmarkVector, PositionsRelativeToTheFrame) {
  const auto vector = computeLandmarkVector(fullFace());
  ASSERT_TRUE(vector);
  const std::vector<double> expected{0.25, 0.3, 0.75, 0.3, 0.5, 0.6, 0.3, 0.8, 0.7, 0.9};
  ASSERT_EQ(vector->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR((*vector)[i], expected[i], 1e-12) << i;
}

TEST(ComputeLandmarkVector, NothingWithoutAllLandmarksOrWithoutArea) {
  DetectedFace noNose = fullFace();
  noNose.noseBase.reset();
  EXPECT_FALSE(computeLandmarkVector(noNose));
  DetectedFace flat = fullFace();
  flat.frame.size.height = 0;
  EXPECT_FALSE(computeLandmarkVector(flat));
  DetectedFace notANumber = fullFace();
  notANumber.frame.size.width = std::nan("");
  EXPECT_FALSE(computeLandmarkVector(notANumber));
}

TEST(AlignFaceByEyes, LevelsTheEyeLine) {
  const Image crop(std::make_shared<Bitmap>(40, 20));
  DetectedFace face = fullFace();
  const Image level = alignFaceByEyes(crop, face);  // turned by 0: redrawn at the same size
  EXPECT_EQ(level.pixelWidth(), 40);
  EXPECT_EQ(level.pixelHeight(), 20);
  face.rightEye = Point{250, 180};  // 45 degrees down to the right
  const Image aligned = alignFaceByEyes(crop, face);
  EXPECT_EQ(aligned.pixelWidth(), 42);  // floor((40 + 20) / sqrt 2)
  face.leftEye.reset();
  EXPECT_EQ(alignFaceByEyes(crop, face).bitmap(), crop.bitmap());
}
