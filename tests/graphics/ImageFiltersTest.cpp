#include "platform/graphics/ImageFilters.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/Orientation.h"
#include "tests/graphics/TestImages.h"

namespace dobrelant::graphics {
namespace {

using namespace test;

Image onePixel(Bgra colour, Orientation orientation = Orientation::up) {
  return Image(std::make_shared<const Bitmap>(solidBitmap(1, 1, colour)), 2.0, orientation);
}

TEST(ColorControls, SaturationZeroGivesTheLuminanceOfEachPixel) {
  struct Case { const char* name; Bgra in; int grey; };
  const Case cases[] = {
      {"red", kRed, 54},              // 0.2125 x 255
      {"green", kGreen, 182},         // 0.7154 x 255
      {"blue", kBlue, 18},            // 0.0721 x 255
      {"white", {255, 255, 255, 255}, 255},
      {"black", {0, 0, 0, 255}, 0},
      {"mid", {40, 200, 100, 255}, static_cast<int>(std::lround(0.2125 * 100 + 0.7154 * 200 + 0.0721 * 40))},
  };
  for (const Case& c : cases) {
    const Image grey = colorControls(onePixel(c.in), 0);
    ASSERT_FALSE(grey.empty());
    const Bgra p = pixelAt(*grey.bitmap(), 0, 0);
    EXPECT_EQ(p, (Bgra{std::uint8_t(c.grey), std::uint8_t(c.grey), std::uint8_t(c.grey), 255})) << c.name;
  }
}

TEST(ColorControls, PremultipliedPixelsKeepTheirAlpha) {
  // Half-transparent pure red stored premultiplied: its straight red is 1, luminance 0.2125.
  const Bgra p = pixelAt(*colorControls(onePixel({0, 0, 128, 128}), 0).bitmap(), 0, 0);
  const int grey = static_cast<int>(std::lround(0.2125 * 128));
  EXPECT_TRUE(near(p, Bgra{std::uint8_t(grey), std::uint8_t(grey), std::uint8_t(grey), 128}, 1));
  EXPECT_EQ(pixelAt(*colorControls(onePixel({0, 0, 0, 0}), 0).bitmap(), 0, 0), (Bgra{0, 0, 0, 0}));
}

TEST(ColorControls, BrightnessAddsAndContrastScalesAroundMidGrey) {
  const Bgra grey{100, 100, 100, 255};
  EXPECT_EQ(pixelAt(*colorControls(onePixel(grey), 1, 0.2).bitmap(), 0, 0)[0], 151);  // 100 + 51
  EXPECT_EQ(pixelAt(*colorControls(onePixel(grey), 1, 0, 2).bitmap(), 0, 0)[0], 73);  // (100/255 - .5) x 2 + .5
  EXPECT_EQ(pixelAt(*colorControls(onePixel(grey), 1, 0.9).bitmap(), 0, 0)[0], 255) << "clamped";
  EXPECT_EQ(pixelAt(*colorControls(onePixel(kRed), 1).bitmap(), 0, 0), kRed) << "identity settings";
}

TEST(ColorControls, ResultIsScaleOneUpWithStoredPixels) {
  const Image tagged(std::make_shared<const Bitmap>(quadrantBitmap(20, 10)), 3.0, Orientation::left);
  const Image grey = colorControls(tagged, 0);
  EXPECT_EQ(grey.scale(), 1);
  EXPECT_EQ(grey.orientation(), Orientation::up);
  EXPECT_EQ(grey.pixelWidth(), 20);
  EXPECT_TRUE(colorControls(Image(), 0).empty());
}

TEST(CropBitmap, CutsAndClipsToThePixels) {
  const Bitmap source = quadrantBitmap(400, 300);
  struct Case { Rect rect; int width; int height; };
  const Case cases[] = {
      {{{100, 50}, {200, 200}}, 200, 200},
      {{{-50, -50}, {100, 100}}, 50, 50},
      {{{350, 250}, {100, 100}}, 50, 50},
      {{{10.5, 10.2}, {20, 20}}, 21, 21},   // widened to whole pixels
      {{{875, 0}, {2250, 3000}}, 0, 0},      // entirely outside
      {{{0, 0}, {0, 10}}, 0, 0},
      {{{NAN, 0}, {10, 10}}, 0, 0},
  };
  for (const Case& c : cases) {
    const auto cut = cropBitmap(source, c.rect);
    if (c.width == 0) {
      EXPECT_FALSE(cut) << c.rect.minX() << "," << c.rect.minY();
      continue;
    }
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->width, c.width);
    EXPECT_EQ(cut->height, c.height);
  }
  const auto bottomRightCorner = cropBitmap(source, Rect{{300, 200}, {10, 10}});
  EXPECT_EQ(pixelAt(*bottomRightCorner, 0, 0), kBlue);
}

TEST(Orientation, HorizontalFlipMirrorsThePictureAsShown) {
  const Bitmap stored = quadrantBitmap(30, 20);
  for (int o = 0; o <= 7; ++o) {
    const auto orientation = static_cast<Orientation>(o);
    const Bitmap shown = uprightBitmap(stored, orientation);
    const Bitmap flipped = uprightBitmap(stored, withHorizontallyFlipped(orientation));
    EXPECT_EQ(quadrantSample(shown, topLeft), quadrantSample(flipped, topRight)) << o;
    EXPECT_EQ(quadrantSample(shown, bottomLeft), quadrantSample(flipped, bottomRight)) << o;
    EXPECT_EQ(withHorizontallyFlipped(withHorizontallyFlipped(orientation)), orientation);
  }
}

}  // namespace
}  // namespace dobrelant::graphics
