#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageRenderer.h"
#include "tests/graphics/TestImages.h"

namespace dobrelant::graphics {
namespace {

// A noisy photo: every pixel different, so any shift in where the drawing samples it shows.
Image noisyPhoto(int width, int height, Orientation orientation = Orientation::up) {
  auto bitmap = std::make_shared<Bitmap>(width, height);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(0, 255);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = bitmap->row(y) + x * 4;
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(value(random));
      pixel[3] = 255;
    }
  }
  return Image(std::move(bitmap), 1, orientation);
}

struct BandCase {
  const char* name;
  Size page;         // points
  double scale;      // renderer scale, 0 for the screen's
  bool padded;       // white page with the photo centred, as the padded resize mode draws
  Orientation orientation;
};

class BandRendering : public ::testing::TestWithParam<BandCase> {
 protected:
  // The picture drawn whole, and drawn in bands whose rows are put back together.
  void drawBothWays(const BandCase& c, Image& whole, Bitmap& joined, int& bandCount) {
    const Image photo = noisyPhoto(301, 211, c.orientation);
    const ImageRenderer renderer(c.page, {.scale = c.scale});
    const auto draw = [&](RendererContext& context) {
      if (c.padded) context.fill({{0, 0}, c.page}, Color::white());
      const Size size = photo.size();
      const double fit = std::min(c.page.width / size.width, c.page.height / size.height);
      const Size drawn{size.width * fit, size.height * fit};
      context.draw(photo, {{(c.page.width - drawn.width) / 2, (c.page.height - drawn.height) / 2}, drawn});
    };
    whole = renderer.image(draw);
    joined = Bitmap(renderer.pixelWidth(), renderer.pixelHeight());
    int next = 0;
    bandCount = 0;
    ASSERT_TRUE(renderer.bands(draw, [&](const Bitmap& band, int rows) {
      EXPECT_EQ(band.width, joined.width);
      for (int y = 0; y < rows; ++y) std::copy_n(band.row(y), band.width * 4, joined.row(next + y));
      next += rows;
      ++bandCount;
      return true;
    }));
    EXPECT_EQ(next, joined.height);
  }
};

// Bands sample the photo where the whole canvas does, up to the rounding of the drawing's
// fixed-point transform, which Cairo settles around the middle of what it draws: a band's samples
// may sit a few hundredths of a pixel away. On noise, the worst case for that, a channel moves by
// a few levels at most and by far less on average.
TEST_P(BandRendering, DrawTheSamePixelsAsTheWholeCanvas) {
  const BandCase& c = GetParam();
  Image whole;
  Bitmap joined;
  int bands = 0;
  drawBothWays(c, whole, joined, bands);
  ASSERT_EQ(whole.pixelWidth(), joined.width);
  ASSERT_EQ(whole.pixelHeight(), joined.height);
  EXPECT_GT(bands, 1);
  const auto difference = test::differenceOf(*whole.bitmap(), joined);
  EXPECT_LE(difference.largest, 4);
  EXPECT_LT(difference.mean, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BandRendering,
    ::testing::Values(BandCase{"shrunk", {165, 233}, 1, false, Orientation::up},
                      BandCase{"padded", {200, 400}, 1, true, Orientation::up},
                      BandCase{"turned", {165, 233}, 1, false, Orientation::right},
                      BandCase{"enlarged_at_screen_scale", {500, 700}, 0, true, Orientation::up},
                      BandCase{"one_band_short", {64, 33}, 1, false, Orientation::up}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BandRenderingFailure, StopsWhenTheTakerRefusesAndRefusesAnEmptyPicture) {
  const ImageRenderer renderer({100, 100}, {.scale = 1});
  int calls = 0;
  EXPECT_FALSE(renderer.bands([](RendererContext&) {}, [&](const Bitmap&, int) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(ImageRenderer({0, 10}, {.scale = 1}).bands([](RendererContext&) {}, [](const Bitmap&, int) {
    return true;
  }));
  EXPECT_TRUE(encodeJPEG(ImageRenderer({0, 10}, {.scale = 1}), [](RendererContext&) {}, 1, 0.4).empty());
}

// The JPEG drawn in bands is the file encodeJPEG makes of the whole picture at that scale: the
// same size and resolution, and pixels that differ only where the bands' one level did.
TEST(BandRenderingJpeg, MatchesTheJpegOfTheWholePicture) {
  const Image photo = test::quadrantImage(300, 400);
  const ImageRenderer renderer({165, 220}, {.scale = 1});
  const auto draw = [&](RendererContext& context) { context.draw(photo, {{0, 0}, {165, 220}}); };
  const auto banded = encodeJPEG(renderer, draw, 200.0 / 72, 0.4);
  const auto whole = encodeJPEG(renderer.image(draw).withScale(200.0 / 72), 0.4);
  ASSERT_FALSE(banded.empty());
  EXPECT_EQ(banded, whole);  // flat quadrants: no sample falls between two values
  const auto decoded = decodeImage(banded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixelWidth(), 165);
  EXPECT_EQ(decoded->pixelHeight(), 220);
  EXPECT_EQ(test::cornerOfColour(test::quadrantSample(*decoded->bitmap(), test::bottomRight)), test::bottomRight);
}

}  // namespace
}  // namespace dobrelant::graphics
