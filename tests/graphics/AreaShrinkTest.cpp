#include <gtest/gtest.h>

#include <random>

#include "platform/graphics/AreaShrink.h"
#include "platform/graphics/CairoDrawing.h"
#include "tests/graphics/TestImages.h"

namespace dobrelant::graphics {
namespace {

// Noise, every pixel different, so that any shift in where a pixel samples shows; with `opaque`
// false, a third of the pixels are see-through to some degree (premultiplied, as Cairo keeps them).
Bitmap noise(int width, int height, bool opaque) {
  Bitmap bitmap(width, height);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> value(0, 255);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = bitmap.row(y) + x * 4;
      const int alpha = opaque || x % 3 ? 255 : value(random);
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(value(random) * alpha / 255);
      pixel[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return bitmap;
}

struct ShrinkCase {
  const char* name;
  double sx;  // device pixels per source pixel
  double sy;
  Rect rect;  // where the picture lands, in device pixels
  bool opaque;
};

// A canvas of grey, so that see-through pixels show what they are laid over.
CairoCanvas greyCanvas(int width, int height) {
  CairoCanvas canvas = makeCanvas(width, height);
  cairo_set_source_rgb(canvas.context.get(), 0.3, 0.5, 0.7);
  cairo_paint(canvas.context.get());
  return canvas;
}

// What Cairo alone draws: the picture through its good filter, edges padded.
Bitmap drawnByCairo(const Bitmap& picture, const ShrinkCase& c, int width, int height) {
  CairoCanvas canvas = greyCanvas(width, height);
  cairo_t* context = canvas.context.get();
  const CairoSurface source(cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(picture.pixels.data()),
                                                                CAIRO_FORMAT_ARGB32, picture.width, picture.height,
                                                                picture.stride));
  cairo_rectangle(context, c.rect.minX(), c.rect.minY(), c.rect.width(), c.rect.height());
  cairo_translate(context, c.rect.minX(), c.rect.minY());
  cairo_scale(context, c.sx, c.sy);
  cairo_set_source_surface(context, source.get(), 0, 0);
  cairo_pattern_set_extend(cairo_get_source(context), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(context), CAIRO_FILTER_GOOD);
  cairo_fill(context);
  return *std::move(canvas).release().bitmap();
}

Bitmap drawnByPaintBitmap(const Bitmap& picture, const ShrinkCase& c, int width, int height) {
  CairoCanvas canvas = greyCanvas(width, height);
  paintBitmap(canvas.context.get(), picture, c.rect, {c.sx, 0, 0, c.sy, c.rect.minX(), c.rect.minY()});
  return *std::move(canvas).release().bitmap();
}

class AreaShrinking : public ::testing::TestWithParam<ShrinkCase> {};

// The two passes average the same footprints as Cairo's one, so they differ from it only in the
// last rounding of a channel, or by a level more where Cairo's fixed-point transform puts a
// sample on the other side of a boundary between pixman's filter phases (1/128 of a pixel apart);
// the partly covered edges that Cairo still draws are its own pixels.
TEST_P(AreaShrinking, DrawsCairosPixels) {
  const ShrinkCase& c = GetParam();
  const Bitmap picture = noise(230, 170, c.opaque);
  const int width = static_cast<int>(c.rect.maxX()) + 3;
  const int height = static_cast<int>(c.rect.maxY()) + 3;
  const auto difference =
      test::differenceOf(drawnByCairo(picture, c, width, height), drawnByPaintBitmap(picture, c, width, height));
  EXPECT_LE(difference.largest, 2);
  EXPECT_LT(difference.mean, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Shrinks, AreaShrinking,
    ::testing::Values(ShrinkCase{"JustUnderThreeQuarters", 0.729, 0.729, {{0, 0}, {230 * 0.729, 170 * 0.729}}, true},
                      ShrinkCase{"HalfAtAFractionalPlace", 0.5, 0.5, {{3.25, 2.5}, {115, 85}}, true},
                      ShrinkCase{"StretchedUnevenly", 0.6, 0.3, {{1, 1}, {138, 51}}, true},
                      ShrinkCase{"ToATenth", 0.1, 0.1, {{2, 2}, {23, 17}}, true},
                      ShrinkCase{"SeeThrough", 0.65, 0.65, {{0.5, 0.5}, {230 * 0.65, 170 * 0.65}}, false},
                      ShrinkCase{"Mirrored", -0.7, 0.7, {{-161, 1}, {161, 119}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AreaShrinkingChoice, TakesOnlyShrinksUnderThreeQuartersWithoutTurns) {
  const Bitmap picture = noise(40, 40, true);
  CairoCanvas canvas = makeCanvas(40, 40);
  cairo_t* context = canvas.context.get();
  const cairo_matrix_t identity{1, 0, 0, 1, 0, 0};
  const Rect rect{{0, 0}, {20, 20}};
  const auto shrinkBy = [&](const cairo_matrix_t& pixelToDevice) {
    return shrinkByArea(context, picture, rect, identity, pixelToDevice);
  };
  const auto drawn = shrinkBy({0.5, 0, 0, 0.5, 0, 0});
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->x1 - drawn->x0, 20);
  EXPECT_EQ(drawn->y1 - drawn->y0, 20);
  EXPECT_FALSE(shrinkBy({0.8, 0, 0, 0.5, 0, 0}));   // drawn bilinearly along x
  EXPECT_FALSE(shrinkBy({0, 0.5, 0.5, 0, 0, 0}));   // a quarter turn
  EXPECT_FALSE(shrinkBy({0.05, 0, 0, 0.05, 0, 0}));  // beyond Cairo's largest footprint
  cairo_arc(context, 10, 10, 5, 0, 6.3);
  cairo_clip(context);
  EXPECT_FALSE(shrinkBy({0.5, 0, 0, 0.5, 0, 0}));   // a round clip
}

}  // namespace
}  // namespace dobrelant::graphics
