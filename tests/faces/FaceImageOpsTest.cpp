#include <gtest/gtest.h>

#include <cstring>

#include "services/faces/FaceImageOps.h"

using namespace dobrelant::faces;
using dobrelant::graphics::Bitmap;
using dobrelant::graphics::Image;
using dobrelant::graphics::Orientation;
using dobrelant::graphics::Rect;

namespace {

// Stored pixels whose colour encodes their position: red = x, green = y, opaque.
Image gradient(int width, int height, Orientation orientation = Orientation::up, double scale = 1) {
  auto bitmap = std::make_shared<Bitmap>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap->row(y) + x * 4;
      p[0] = 7;
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x);
      p[3] = 255;
    }
  }
  return Image(std::move(bitmap), scale, orientation);
}

}  // namespace

TEST(MapFaceRect, MapsTheUprightFrameIntoTheStoredGrid) {
  const Rect frame{{10, 20}, {100, 120}};
  struct Case {
    Orientation orientation;
    Rect expected;
  };
  // The upright image is 400 x 300 in every case, so the stored grid is 300 x 400 when turned.
  const Case cases[] = {
      {Orientation::up, {{10, 20}, {100, 120}}},
      {Orientation::down, {{290, 160}, {100, 120}}},
      {Orientation::left, {{160, 10}, {120, 100}}},
      {Orientation::right, {{20, 290}, {120, 100}}},
      {Orientation::upMirrored, {{290, 20}, {100, 120}}},
      {Orientation::downMirrored, {{10, 160}, {100, 120}}},
      {Orientation::leftMirrored, {{20, 10}, {120, 100}}},
      {Orientation::rightMirrored, {{160, 290}, {120, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    const bool turned = c.orientation == Orientation::left || c.orientation == Orientation::right ||
                        c.orientation == Orientation::leftMirrored || c.orientation == Orientation::rightMirrored;
    const Image input = turned ? gradient(300, 400, c.orientation) : gradient(400, 300, c.orientation);
    EXPECT_EQ(mapFaceRect(frame, input), c.expected);
  }
}

TEST(CropImageRect, ClipsToTheGridAndKeepsTagAndScale) {
  const Image image = gradient(40, 30, Orientation::right, 2);
  const auto crop = cropImageRect(image, 0, 5, 20, 100);
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->pixelWidth(), 20);
  EXPECT_EQ(crop->pixelHeight(), 25);
  EXPECT_EQ(crop->orientation(), Orientation::right);
  EXPECT_EQ(crop->scale(), 2);
  EXPECT_EQ(crop->bitmap()->row(0)[1], 5);  // green: first row is stored row 5
}

TEST(CropImageRect, NothingWhenTheRectangleMissesTheImage) {
  const Image image = gradient(40, 30);
  EXPECT_FALSE(cropImageRect(image, 40, 0, 10, 10));
  EXPECT_FALSE(cropImageRect(image, 0, 0, 0, 10));
  EXPECT_FALSE(cropImageRect(image, 0, 0, -5, 10));
  EXPECT_FALSE(cropImageRect(Image(), 0, 0, 10, 10));
}

TEST(RotateImageByDegrees, QuarterTurnSwapsTheSides) {
  const Image turned = rotateImageByDegrees(gradient(40, 30), 90);
  EXPECT_EQ(turned.pixelWidth(), 30);
  EXPECT_EQ(turned.pixelHeight(), 40);
  EXPECT_EQ(turned.orientation(), Orientation::up);
  // Clockwise as viewed: the top-left corner of the result comes from the bottom-left of the input.
  const auto rgb = uprightRGB(turned);
  ASSERT_TRUE(rgb);
  EXPECT_NEAR((*rgb)[0], 0, 1);   // x = 0
  EXPECT_NEAR((*rgb)[1], 29, 1);  // y = 29
}

TEST(RotateImageByDegrees, ZeroStillRedrawsAndAnglesGrowTheCanvas) {
  const Image source = gradient(40, 30, Orientation::down);
  const Image same = rotateImageByDegrees(source, 0);
  EXPECT_EQ(same.orientation(), Orientation::up);
  EXPECT_EQ(same.pixelWidth(), 40);
  EXPECT_NE(same.bitmap(), source.bitmap());
  const Image diagonal = rotateImageByDegrees(gradient(40, 30), 45);
  EXPECT_EQ(diagonal.pixelWidth(), 49);  // floor(70 / sqrt 2)
  EXPECT_EQ(diagonal.pixelHeight(), 49);
}

TEST(ResizeImageExact, GivesExactPixelsWhateverTheScale) {
  for (double scale : {1.0, 2.0, 3.0}) {
    const auto resized = resizeImageExact(gradient(50, 70, Orientation::up, scale), 112, 112);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->pixelWidth(), 112);
    EXPECT_EQ(resized->pixelHeight(), 112);
  }
  EXPECT_FALSE(resizeImageExact(Image(), 112, 112));
}

TEST(NormalizeOrientation, RedrawsTurnedImagesUpright) {
  const Image up = gradient(4, 3);
  EXPECT_EQ(normalizeOrientation(up).bitmap(), up.bitmap());
  const Image right = normalizeOrientation(gradient(4, 3, Orientation::right));
  EXPECT_EQ(right.orientation(), Orientation::up);
  EXPECT_EQ(right.pixelWidth(), 3);
  EXPECT_EQ(right.pixelHeight(), 4);
}

TEST(PixelReaders, ScaleChannelsForEachModel) {
  auto bitmap = std::make_shared<Bitmap>(2, 1);
  const std::uint8_t pixels[] = {0, 127, 255, 255, /* transparent */ 0, 0, 0, 0};
  std::copy(std::begin(pixels), std::end(pixels), bitmap->pixels.begin());
  const Image image(bitmap);
  const auto embedding = embeddingPixels(image);
  ASSERT_TRUE(embedding);
  ASSERT_EQ(embedding->size(), 6u);
  EXPECT_FLOAT_EQ((*embedding)[0], 1.0f);                // red 255
  EXPECT_FLOAT_EQ((*embedding)[1], 127 / 127.5f - 1);    // green
  EXPECT_FLOAT_EQ((*embedding)[2], -1.0f);               // blue 0
  EXPECT_FLOAT_EQ((*embedding)[3], -1.0f);               // transparent reads black
  const auto gender = genderPixels(image);
  ASSERT_TRUE(gender);
  ASSERT_EQ(gender->size(), 6 * sizeof(float));
  float red = 0;
  std::memcpy(&red, gender->data(), sizeof(float));
  EXPECT_FLOAT_EQ(red, 1.0f);
  EXPECT_FALSE(embeddingPixels(Image()));
}
