#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/graphics/ImageCodec.h"
#include "services/imghelper/DirectTurn.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/transforms/Pictures.h"

namespace dobrelant::services {
namespace {

// What rotateImage gives by drawing the picture turned and taking it back through PNG.
graphics::Image drawnAndRoundTripped(const graphics::Image& image, std::int64_t degrees) {
  const graphics::Image drawn = ImgHelper::shared().rotateByRadians(image, static_cast<float>(degrees) * 3.1415925f / 180.0f);
  return *graphics::decodeImage(graphics::encodePNG(drawn));
}

// Opaque noise: every pixel differs from its neighbours, so a pixel moved or blended shows.
graphics::Image noisePicture(int width, int height, unsigned seed) {
  auto bitmap = std::make_shared<graphics::Bitmap>(width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap->row(y) + x * 4;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(random());
      p[3] = 255;
    }
  }
  return graphics::Image(bitmap);
}

struct TurnCase {
  const char* name;
  graphics::Image picture;
};

TEST(DirectTurn, GivesThePixelsOfTheDrawingAndItsPngRoundTrip) {
  const TurnCase cases[] = {
      {"a camera frame", noisePicture(1920, 1080, 1)},
      {"odd sides", noisePicture(241, 137, 2)},
      {"one row", noisePicture(57, 1, 3)},
      {"positions", testing::positionPicture(300, 517)},
  };
  for (const auto& c : cases) {
    for (const std::int64_t degrees : {90, -90, 180}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(degrees) + " degrees");
      const auto direct = turnWithoutRedraw(c.picture, degrees, false);
      ASSERT_TRUE(direct);
      const graphics::Image expected = drawnAndRoundTripped(c.picture, degrees);
      ASSERT_EQ(direct->pixelWidth(), expected.pixelWidth());
      ASSERT_EQ(direct->pixelHeight(), expected.pixelHeight());
      EXPECT_EQ(direct->scale(), expected.scale());
      EXPECT_EQ(direct->orientation(), expected.orientation());
      EXPECT_EQ(direct->bitmap()->pixels, expected.bitmap()->pixels);
    }
  }
}

// The scanner turns its last frame by RotateBitmap with `right`, the review screen by rotateImage
// with 90 degrees: both now take the direct turn, with the same pixels as before.
TEST(DirectTurn, TheScannersAndTheReviewScreensTurnsGiveTheSamePixels) {
  const graphics::Image frame = noisePicture(1920, 1080, 4);
  const graphics::Image expected = drawnAndRoundTripped(frame, 90);
  EXPECT_EQ(ImgHelper::shared().RotateBitmap(frame, ImageOrientation::right).bitmap()->pixels,
            expected.bitmap()->pixels);
  EXPECT_EQ(ImgHelper::shared().rotateImage(frame, 90, false).bitmap()->pixels, expected.bitmap()->pixels);
}

// Where the drawing blends or PNG would change pixels, the turn is left to the drawing.
TEST(DirectTurn, LeavesToTheDrawingWhatItWouldNotGiveExactly) {
  graphics::Bitmap translucent = *noisePicture(20, 10, 5).bitmap();
  translucent.row(3)[7 * 4 + 3] = 128;
  const graphics::Image opaque = noisePicture(20, 10, 6);
  struct Case {
    const char* name;
    graphics::Image picture;
    std::int64_t degrees;
    bool mirror;
  };
  const Case cases[] = {
      {"a see-through pixel", graphics::Image(std::make_shared<const graphics::Bitmap>(translucent)), 90, false},
      {"two pixels per point", opaque.withScale(2), 90, false},
      {"a tagged picture", opaque.withOrientation(graphics::Orientation::left), 90, false},
      {"mirrored", opaque, 90, true},
      {"no turn", opaque, 0, false},
      {"an oblique turn", opaque, 45, false},
      {"no pixels", graphics::Image(), 90, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(turnWithoutRedraw(c.picture, c.degrees, c.mirror));
  }
}

}  // namespace
}  // namespace dobrelant::services
