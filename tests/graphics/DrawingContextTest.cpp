#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/graphics/Orientation.h"
#include "tests/graphics/TestImages.h"

namespace dobrelant::graphics {
namespace {

using namespace test;
constexpr double pi = std::numbers::pi;

bool samePixels(const Bitmap& a, const Bitmap& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (!near(pixelAt(a, x, y), pixelAt(b, x, y), tolerance)) return false;
  return true;
}

// The orientation repair as the page pipeline writes it for a y-up bitmap context: the transform
// that turns the stored pixels upright, then the bitmap drawn into a rectangle of its own size.
Image repairedOrientation(const Image& image) {
  const double w = image.size().width;
  const double h = image.size().height;
  const Orientation o = image.orientation();
  AffineTransform t;
  if (o == Orientation::down || o == Orientation::downMirrored) t = t.translated(w, h).rotated(pi);
  if (o == Orientation::left || o == Orientation::leftMirrored) t = t.translated(w, 0).rotated(pi / 2);
  if (o == Orientation::right || o == Orientation::rightMirrored) t = t.translated(0, h).rotated(-pi / 2);
  if (o == Orientation::upMirrored || o == Orientation::downMirrored) t = t.translated(w, 0).scaled(-1, 1);
  if (o == Orientation::leftMirrored || o == Orientation::rightMirrored) t = t.translated(h, 0).scaled(-1, 1);
  auto context = BitmapContext::make(static_cast<int>(w), static_cast<int>(h));
  context->concatenate(t);
  context->drawBitmap(*image.bitmap(), image.swapsAxes() ? Rect{{0, 0}, {h, w}} : Rect{{0, 0}, {w, h}});
  return context->makeImage();
}

// A picture with no symmetry at all: every pixel differs from its turned and mirrored positions.
Bitmap gradientBitmap(int width, int height) {
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap.row(y) + x * 4;
      p[0] = static_cast<std::uint8_t>(x * 4);
      p[1] = static_cast<std::uint8_t>(y * 4);
      p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
      p[3] = 255;
    }
  return bitmap;
}

// The same with premultiplied see-through pixels of varied alpha.
Bitmap translucentGradientBitmap(int width, int height) {
  Bitmap bitmap = gradientBitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap.row(y) + x * 4;
      p[3] = static_cast<std::uint8_t>(60 + (x * 5 + y * 3) % 190);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(p[c] * p[3] / 255);
    }
  }
  return bitmap;
}

TEST(AffineTransform, AppendedOperationsApplyBeforeEarlierOnes) {
  const AffineTransform t = AffineTransform::identity().translated(10, 0).rotated(pi / 2);
  const Point p = t.apply(Point{1, 0});  // rotated to (0, 1), then moved by (10, 0)
  EXPECT_NEAR(p.x, 10, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);

  const AffineTransform scaleThenMove = AffineTransform{}.scaled(2, 3).concatenated(AffineTransform{}.translated(5, 7));
  EXPECT_EQ(scaleThenMove.apply(Point{1, 1}), (Point{7, 10}));
}

TEST(AffineTransform, BoundingBoxOfARotatedRectangle) {
  const Rect box = AffineTransform{}.rotated(90 * 3.1415925f / 180).apply(Rect{{0, 0}, {3024, 4032}});
  EXPECT_EQ(std::floor(box.width()), 4032);
  EXPECT_EQ(std::floor(box.height()), 3024);
  const Rect diagonal = AffineTransform{}.rotated(pi / 4).apply(Rect{{0, 0}, {10, 10}});
  EXPECT_NEAR(diagonal.width(), 10 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(diagonal.minX(), -10 / std::sqrt(2.0), 1e-9);
}

TEST(AffineTransform, TheInverseUndoesTheTransformAndASingularOneIsKept) {
  const AffineTransform t = AffineTransform{}.translated(5, -3).rotated(pi / 2).scaled(2, -4);
  const Point back = t.inverted().apply(t.apply(Point{7, 11}));
  EXPECT_NEAR(back.x, 7, 1e-12);
  EXPECT_NEAR(back.y, 11, 1e-12);
  const AffineTransform flat{1, 2, 2, 4, 3, 3};
  EXPECT_EQ(flat.inverted().apply(Point{1, 1}), flat.apply(Point{1, 1}));
}

TEST(BitmapContext, OriginIsBottomLeftAndBitmapsDrawUpright) {
  auto context = BitmapContext::make(40, 20);
  ASSERT_TRUE(context);
  context->drawBitmap(quadrantBitmap(40, 20), Rect{{0, 0}, {40, 20}});
  context->fill(Rect{{0, 0}, {4, 2}}, Color::white());
  const Image image = context->makeImage();
  ASSERT_EQ(image.pixelWidth(), 40);
  EXPECT_EQ(image.orientation(), Orientation::up);
  EXPECT_TRUE(samePixels(*image.bitmap(), [] {
    Bitmap expected = quadrantBitmap(40, 20);
    for (int y = 18; y < 20; ++y)
      for (int x = 0; x < 4; ++x) std::fill_n(expected.row(y) + x * 4, 4, 255);
    return expected;
  }(), 0)) << "the picture shows upright and the rectangle at y 0 fills the bottom rows";
}

TEST(BitmapContext, RefusesSizesWithoutPixelsOrTooLarge) {
  EXPECT_FALSE(BitmapContext::make(0, 10));
  EXPECT_FALSE(BitmapContext::make(10, -1));
  EXPECT_FALSE(BitmapContext::make(100000, 100000));
}

// The repair at one pixel per point moves every pixel whole, exactly as uprightBitmap does, for
// see-through pixels too; the page pipeline relies on this to turn such photos without a redraw.
TEST(BitmapContext, OrientationRepairShowsEveryOrientationUpright) {
  for (const Bitmap& stored : {gradientBitmap(48, 30), translucentGradientBitmap(48, 30)}) {
    for (int o = 0; o <= 7; ++o) {
      const auto orientation = static_cast<Orientation>(o);
      SCOPED_TRACE("orientation " + std::to_string(o));
      const Image image(std::make_shared<const Bitmap>(stored), 1, orientation);
      const Image repaired = repairedOrientation(image);
      EXPECT_TRUE(samePixels(*repaired.bitmap(), uprightBitmap(stored, orientation), 0));
    }
  }
}

TEST(BitmapContext, OrientationRepairOfALeftPhotoMatchesItsJpegViewedUpright) {
  // The camera's landscape pixels tagged as shown turned: what a viewer shows is the reference.
  const auto jpeg = withExifOrientation(encodeJPEG(quadrantImage(80, 60), 0.95), 8, false);
  const auto photo = decodeImage(jpeg);
  ASSERT_TRUE(photo);
  ASSERT_EQ(photo->orientation(), Orientation::left);
  const Image repaired = repairedOrientation(*photo);
  EXPECT_EQ(repaired.pixelWidth(), 60);
  EXPECT_EQ(repaired.pixelHeight(), 80);
  // EXIF 8: the first stored row is the picture's left side, the first stored column its bottom.
  EXPECT_EQ(cornerOfColour(quadrantSample(*repaired.bitmap(), bottomLeft)), topLeft);
  EXPECT_EQ(cornerOfColour(quadrantSample(*repaired.bitmap(), topLeft)), topRight);
  EXPECT_EQ(cornerOfColour(quadrantSample(*repaired.bitmap(), topRight)), bottomRight);
}

TEST(BitmapContext, ScaleTwoImageComesBackWithItsSizeInPointsAsPixels) {
  const Image image = quadrantImage(80, 40, 2, Orientation::down);
  const Image repaired = repairedOrientation(image);
  EXPECT_EQ(repaired.pixelWidth(), 40);
  EXPECT_EQ(repaired.pixelHeight(), 20);
  EXPECT_EQ(repaired.scale(), 1);
  EXPECT_EQ(cornerOfColour(quadrantSample(*repaired.bitmap(), topLeft)), bottomRight);
}

class ImageRendererTest : public ::testing::Test {
 protected:
  void TearDown() override { setMainScreenScale(1); }
};

TEST_F(ImageRendererTest, PixelSizeIsPointsTimesScaleRoundedUp) {
  struct Case { Size points; double scale; int width; int height; };
  for (const Case c : {Case{{100, 50}, 1, 100, 50}, Case{{100, 50}, 2, 200, 100}, Case{{100.2, 50.5}, 1, 101, 51},
                       Case{{1653, 2338}, 1, 1653, 2338}, Case{{0.1 * 3, 10}, 10, 3, 100}}) {
    const Image image = ImageRenderer(c.points, {c.scale, false}).image([](RendererContext&) {});
    EXPECT_EQ(image.pixelWidth(), c.width);
    EXPECT_EQ(image.pixelHeight(), c.height);
    EXPECT_EQ(image.scale(), c.scale);
  }
}

TEST_F(ImageRendererTest, DefaultScaleIsTheMainScreenSetting) {
  EXPECT_EQ(mainScreenScale(), 1);
  EXPECT_EQ(ImageRenderer(Size{10, 10}).image([](RendererContext&) {}).pixelWidth(), 10);
  setMainScreenScale(3);
  EXPECT_EQ(ImageRenderer(Size{10, 10}).image([](RendererContext&) {}).pixelWidth(), 30);
  setMainScreenScale(0);
  EXPECT_EQ(mainScreenScale(), 3) << "a scale without pixels is refused";
}

TEST_F(ImageRendererTest, UntouchedPixelsAreClearOrBlack) {
  const auto draw = [](RendererContext& c) { c.fill(Rect{{0, 0}, {5, 10}}, Color::white()); };
  const Image clear = ImageRenderer(Size{10, 10}, {1, false}).image(draw);
  const Image opaque = ImageRenderer(Size{10, 10}, {1, true}).image(draw);
  EXPECT_EQ(pixelAt(*clear.bitmap(), 8, 5), (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(pixelAt(*opaque.bitmap(), 8, 5), (Bgra{0, 0, 0, 255}));
  EXPECT_EQ(pixelAt(*opaque.bitmap(), 2, 5), (Bgra{255, 255, 255, 255}));
}

TEST_F(ImageRendererTest, EmptyWhenTheSizeHasNoPixels) {
  EXPECT_TRUE(ImageRenderer(Size{0, 10}, {1, false}).image([](RendererContext&) {}).empty());
  EXPECT_TRUE(ImageRenderer(Size{NAN, 10}, {1, false}).image([](RendererContext&) {}).empty());
  EXPECT_TRUE(ImageRenderer(Size{1e6, 1e6}, {1, false}).image([](RendererContext&) {}).empty());
}

// Drawn pixel to pixel, at any scale and for see-through pixels too, an image shows exactly its
// turned pixels; the face service relies on this to turn photos without a redraw.
TEST_F(ImageRendererTest, DrawingHonoursTheOrientationTag) {
  for (const Bitmap& stored : {gradientBitmap(30, 20), translucentGradientBitmap(30, 20)}) {
    for (const double scale : {1.0, 2.0}) {
      for (int o = 0; o <= 7; ++o) {
        const Image image(std::make_shared<const Bitmap>(stored), scale, static_cast<Orientation>(o));
        const Size size = image.size();
        const Image drawn = ImageRenderer(size, {scale, false}).image([&](RendererContext& c) {
          c.draw(image, Rect{{0, 0}, size});
        });
        EXPECT_TRUE(samePixels(*drawn.bitmap(), uprightBitmap(stored, image.orientation()), 0))
            << "orientation " << o << ", scale " << scale;
      }
    }
  }
}

TEST_F(ImageRendererTest, OriginIsTopLeftAndScaleTwoDoublesThePixels) {
  const Image image = quadrantImage(20, 10);
  const Image drawn = ImageRenderer(Size{20, 20}, {2, false}).image([&](RendererContext& c) {
    c.draw(image, Rect{{0, 0}, {20, 10}});
  });
  ASSERT_EQ(drawn.pixelWidth(), 40);
  EXPECT_EQ(cornerOfColour(pixelAt(*drawn.bitmap(), 2, 2)), topLeft);
  EXPECT_EQ(cornerOfColour(pixelAt(*drawn.bitmap(), 37, 17)), bottomRight);
  EXPECT_EQ(pixelAt(*drawn.bitmap(), 20, 30)[3], 0) << "the lower half was not drawn";
}

TEST_F(ImageRendererTest, QuarterTurnAboutTheCentreTurnsThePictureClockwise) {
  const Image image = quadrantImage(60, 40);
  const Rect box = AffineTransform{}.rotated(pi / 2).apply(Rect{{0, 0}, image.size()});
  const Size turned{std::floor(box.width() + 1e-9), std::floor(box.height() + 1e-9)};
  const Image drawn = ImageRenderer(turned, {1, false}).image([&](RendererContext& c) {
    c.translate(turned.width * 0.5, turned.height * 0.5);
    c.rotate(pi / 2);
    c.draw(image, Rect{{-30, -20}, {60, 40}});
  });
  ASSERT_EQ(drawn.pixelWidth(), 40);
  ASSERT_EQ(drawn.pixelHeight(), 60);
  EXPECT_EQ(cornerOfColour(quadrantSample(*drawn.bitmap(), topRight)), topLeft);
  EXPECT_EQ(cornerOfColour(quadrantSample(*drawn.bitmap(), bottomRight)), topRight);
  EXPECT_EQ(cornerOfColour(quadrantSample(*drawn.bitmap(), topLeft)), bottomLeft);
}

TEST_F(ImageRendererTest, ScaledContextStretchesTheImageOverTheCanvas) {
  const Image image = quadrantImage(40, 40);
  const double sx = 2.5, sy = 0.5;
  const Image drawn = ImageRenderer(Size{40 * sx, 40 * sy}).image([&](RendererContext& c) {
    c.scale(sx, sy);
    c.draw(image, Rect{{0, 0}, image.size()});
  });
  ASSERT_EQ(drawn.pixelWidth(), 100);
  ASSERT_EQ(drawn.pixelHeight(), 20);
  for (int corner = 0; corner < 4; ++corner)
    EXPECT_EQ(cornerOfColour(quadrantSample(*drawn.bitmap(), Corner(corner)), 2), corner);
  EXPECT_EQ(pixelAt(*drawn.bitmap(), 0, 0), kRed) << "edges are not faded by the scaling";
  EXPECT_EQ(pixelAt(*drawn.bitmap(), 99, 19), kBlue);
}

TEST_F(ImageRendererTest, WhiteCanvasWithCentredPicture) {
  const Image image = quadrantImage(20, 10);
  const Image drawn = ImageRenderer(Size{30, 30}, {1, false}).image([&](RendererContext& c) {
    c.fill(Rect{{0, 0}, {30, 30}}, Color::white());
    c.draw(image, Rect{{5, 10}, {20, 10}});
  });
  EXPECT_EQ(pixelAt(*drawn.bitmap(), 15, 5), (Bgra{255, 255, 255, 255}));
  EXPECT_EQ(pixelAt(*drawn.bitmap(), 5, 10), kRed);
  EXPECT_EQ(pixelAt(*drawn.bitmap(), 24, 19), kBlue);
  EXPECT_EQ(pixelAt(*drawn.bitmap(), 15, 25), (Bgra{255, 255, 255, 255}));
}

}  // namespace
}  // namespace dobrelant::graphics
