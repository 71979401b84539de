#include <gtest/gtest.h>

#include <random>

#include "platform/graphics/Magnification.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/Path.h"

using namespace dobrelant;

namespace {

// Every pixel different, so any shift in where the drawing samples shows; `translucent` gives
// premultiplied pixels of every alpha.
graphics::Image noise(int width, int height, bool translucent, graphics::Orientation orientation) {
  auto bitmap = std::make_shared<graphics::Bitmap>(width, height);
  std::mt19937 random(static_cast<unsigned>(width * 31 + height));
  std::uniform_int_distribution<int> value(0, 255);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = bitmap->row(y) + x * 4;
      const int alpha = translucent ? value(random) : 255;
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(value(random) * alpha / 255);
      pixel[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return graphics::Image(std::move(bitmap), 1, orientation);
}

struct BackdropCase {
  const char* name;
  int width, height;
  double scale;
  bool translucent;
  graphics::Orientation orientation;
  bool magnifies;  // whether the canvas is drawn by the threaded resampling (a whole factor of 2 or more)
};

class MagnifiedBackdrop : public ::testing::TestWithParam<BackdropCase> {};

// A backdrop drawn by the threaded resampling must give the very pixels of the same image drawn
// first with the ordinary image drawing, marks over it included.
TEST_P(MagnifiedBackdrop, GivesThePixelsOfTheOrdinaryDrawing) {
  const auto& c = GetParam();
  const graphics::Image backdrop = noise(c.width, c.height, c.translucent, c.orientation);
  const graphics::Size size = backdrop.size();
  const auto mark = [&](ui::DrawContext& context) {
    ui::Path path = ui::Path::rect({{size.width * 0.3, size.height * 0.4}, {size.width * 0.25, size.height * 0.2}});
    path.lineWidth = 5;
    context.stroke(path, {1, 0, 0, 1});
    context.fill(path, {1, 0, 0, 1}, ui::BlendMode::normal, 0.3);
  };
  const graphics::Image ordinary = ui::drawImage(size, c.scale, [&](ui::DrawContext& context) {
    context.drawImage(backdrop, {{0, 0}, size});
    mark(context);
  });
  const graphics::Image magnified = ui::drawOverBackdrop(backdrop, c.scale, mark);

  ASSERT_FALSE(ordinary.empty());
  ASSERT_FALSE(magnified.empty());
  EXPECT_EQ(magnified.scale(), ordinary.scale());
  EXPECT_EQ(magnified.orientation(), graphics::Orientation::up);
  const auto& expected = *ordinary.bitmap();
  const auto& actual = *magnified.bitmap();
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  int differing = 0;
  for (int y = 0; y < expected.height; ++y) {
    differing += !std::equal(expected.row(y), expected.row(y) + expected.width * 4, actual.row(y));
  }
  EXPECT_EQ(differing, 0) << "rows that differ";

  EXPECT_EQ(graphics::wholeMagnification(backdrop, expected.width, expected.height) > 1, c.magnifies);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MagnifiedBackdrop,
    ::testing::Values(
        // The scanner's turned 1920 x 1080 frame at screen scale 3: four bands.
        BackdropCase{"ScannerFrameAtThree", 1080, 1920, 3, false, graphics::Orientation::up, true},
        BackdropCase{"LandscapeAtThree", 1920, 1080, 3, false, graphics::Orientation::up, true},
        BackdropCase{"OddSizeTranslucentAtTwo", 1001, 703, 2, true, graphics::Orientation::up, true},
        BackdropCase{"OddRowsAtThree", 641, 479, 3, false, graphics::Orientation::up, true},
        BackdropCase{"SmallAtThree", 37, 23, 3, true, graphics::Orientation::up, true},
        // Drawn the ordinary way: no magnification, none by a whole factor, or a picture to be turned.
        BackdropCase{"OnePixelPerPoint", 640, 480, 1, false, graphics::Orientation::up, false},
        BackdropCase{"ScaleTwoAndAHalf", 101, 77, 2.5, false, graphics::Orientation::up, false},
        BackdropCase{"TaggedRight", 300, 200, 3, false, graphics::Orientation::right, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
