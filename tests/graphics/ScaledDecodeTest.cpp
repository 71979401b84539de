#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/graphics/DecodeScale.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/Orientation.h"
#include "platform/graphics/PixelLayout.h"
#include "tests/graphics/TestImages.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace dobrelant::graphics {
namespace {

using namespace test;
using dobrelant::testing::TempDir;

TEST(DecodeScale, ChoosesTheSmallestExactEighthsThatCover) {
  struct Case {
    const char* name;
    int width, height;
    Size needed;
    int eighths;
  };
  const Case cases[] = {
      {"12 MP photo to an A4 page at 200 dpi", 4032, 3024, {1653, 1240}, 4},
      {"48 MP photo to the same page", 8064, 6048, {1653, 1240}, 2},
      {"3 MP photo to the same page: 7/8 would cover, but the whole one is drawn bilinear", 2048, 1536, {1653, 1240}, 8},
      {"portrait 12 MP photo to the page: the whole one would need the slow filter", 3024, 4032, {1653, 2204}, 5},
      {"the same photo stored sideways with an EXIF turn", 4032, 3024, {2204, 1653}, 5},
      {"portrait 48 MP photo: the half would need the slow filter", 6048, 8064, {1653, 2204}, 3},
      {"a steep shrink from the half, but no smaller exact eighth covers", 1004, 1004, {330, 330}, 4},
      {"a third is not a fast scale, a half is", 900, 900, {300, 300}, 4},
      {"exactly an eighth is enough", 800, 800, {100, 100}, 1},
      {"one pixel more needs the next eighth", 800, 800, {101, 100}, 2},
      {"floating-point dust above a whole side is forgiven", 800, 800, {100.0000001, 100}, 1},
      {"odd sides only shrink whole", 801, 600, {10, 10}, 8},
      {"even sides shrink by halves", 802, 602, {10, 10}, 4},
      {"sides divisible by four shrink by quarters", 804, 604, {10, 10}, 2},
      {"a larger drawing than the picture decodes it whole", 100, 100, {400, 400}, 8},
      {"a drawing of no size still decodes the picture", 80, 80, {0, 0}, 1},
      {"a size that is not a number decodes it whole", 800, 800, {std::nan(""), 10}, 8},
      {"an infinite size decodes it whole", 800, 800, {10, INFINITY}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(coveringEighths(c.width, c.height, c.needed), c.eighths);
  }
}

// A picture decoded for a small drawing keeps what callers see of it (size in points,
// orientation, the colours at each corner) and only holds fewer pixels.
TEST(ScaledDecode, KeepsSizeInPointsAndOrientationForEveryExifValue) {
  const auto plain = encodeJPEG(quadrantImage(64, 48), 0.95);
  for (int exif = 1; exif <= 8; ++exif) {
    SCOPED_TRACE(exif);
    const auto bytes = withExifOrientation(plain, exif, exif % 2 == 0);
    const auto whole = decodeImage(bytes, 2.0);
    ASSERT_TRUE(whole);
    Size askedFor;
    // The drawing asks for a quarter of the upright size in pixels.
    const auto shrunk = decodeImage(bytes, 2.0, [&](Size upright) {
      askedFor = upright;
      return Size{upright.width * 2 / 4, upright.height * 2 / 4};
    });
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(askedFor, whole->size()) << "the caller is told the upright size in points";
    EXPECT_EQ(shrunk->size(), whole->size());
    EXPECT_EQ(shrunk->orientation(), whole->orientation());
    EXPECT_EQ(shrunk->pixelWidth(), 16);
    EXPECT_EQ(shrunk->pixelHeight(), 12);
    EXPECT_DOUBLE_EQ(shrunk->scale(), 0.5);
    const Bitmap wholeUpright = uprightBitmap(*whole->bitmap(), whole->orientation());
    const Bitmap shrunkUpright = uprightBitmap(*shrunk->bitmap(), shrunk->orientation());
    for (int corner = 0; corner < 4; ++corner) {
      EXPECT_EQ(cornerOfColour(quadrantSample(shrunkUpright, Corner(corner))),
                cornerOfColour(quadrantSample(wholeUpright, Corner(corner))));
    }
  }
}

TEST(ScaledDecode, NeverDecodesBelowTheDrawing) {
  const auto bytes = encodeJPEG(quadrantImage(64, 48), 0.95);
  for (const Size needed : {Size{17, 1}, Size{1, 13}, Size{40, 30}, Size{64, 48}, Size{200, 10}}) {
    SCOPED_TRACE(::testing::Message() << needed.width << " x " << needed.height);
    const auto shrunk = decodeImage(bytes, 1.0, [&](Size) { return needed; });
    ASSERT_TRUE(shrunk);
    EXPECT_GE(shrunk->pixelWidth(), std::min(64.0, needed.width));
    EXPECT_GE(shrunk->pixelHeight(), std::min(48.0, needed.height));
  }
}

TEST(ScaledDecode, FilesShrinkAsTheirBytesDoAndPngStaysWhole) {
  TempDir dir;
  writeBytes(dir / "photo.jpg", withExifOrientation(encodeJPEG(quadrantImage(64, 48), 0.9), 6, false));
  writeBytes(dir / "photo.png", encodePNG(quadrantImage(64, 48)));
  const auto quarter = [](Size upright) { return Size{upright.width / 4, upright.height / 4}; };
  const auto jpeg = loadImageFile(dir / "photo.jpg", 1.0, quarter);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->pixelWidth(), 16);
  EXPECT_EQ(jpeg->orientation(), Orientation::right);
  EXPECT_EQ(jpeg->size(), (Size{48, 64}));
  const auto png = loadImageFile(dir / "photo.png", 1.0, quarter);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->pixelWidth(), 64);
  EXPECT_EQ(png->scale(), 1.0);
}

bool sameRows(const Bitmap& a, const Bitmap& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; ++y) {
    if (std::memcmp(a.row(y), b.row(y), static_cast<std::size_t>(a.width) * 4) != 0) return false;
  }
  return true;
}

// A photo turned while it is decoded, a band of rows at a time, holds exactly the pixels of the
// stored decode turned afterwards: whole and shrunk, for every EXIF value, with the last band and
// the last tile of each band only partly filled (72 and 36 rows, 104 and 52 columns).
TEST(ScaledDecode, DecodingUprightGivesTheTurnedPixelsForEveryExifValue) {
  TempDir dir;
  const auto plain = encodeJPEG(quadrantImage(104, 72), 0.95);
  const auto half = [](Size upright) { return Size{upright.width / 2, upright.height / 2}; };
  for (int exif = 1; exif <= 8; ++exif) {
    SCOPED_TRACE(exif);
    const auto file = dir / ("photo" + std::to_string(exif) + ".jpg");
    writeBytes(file, withExifOrientation(plain, exif, exif % 2 == 1));
    for (const bool shrink : {false, true}) {
      SCOPED_TRACE(shrink ? "half" : "whole");
      const DrawnPixelSize drawn = shrink ? DrawnPixelSize(half) : DrawnPixelSize();
      const auto stored = loadImageFile(file, 2.0, drawn, PixelLayout::asStored);
      const auto upright = loadImageFile(file, 2.0, drawn, PixelLayout::upright);
      ASSERT_TRUE(stored && upright);
      EXPECT_EQ(upright->orientation(), Orientation::up);
      EXPECT_EQ(upright->size(), stored->size());
      EXPECT_EQ(upright->scale(), stored->scale());
      EXPECT_TRUE(sameRows(*upright->bitmap(), uprightBitmap(*stored->bitmap(), stored->orientation())));
    }
  }
}

// CMYK scans reach the band through their own row conversion.
TEST(ScaledDecode, DecodingUprightTurnsACmykPhotoToo) {
  if (!dobrelant::testing::haveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  TempDir dir;
  writeBytes(dir / "source.png", encodePNG(quadrantImage(104, 72)));
  const auto cmyk = dir / "cmyk.jpg";
  std::string out;
  ASSERT_EQ(dobrelant::testing::runCommand(
                "convert " + (dir / "source.png").string() + " -colorspace CMYK -quality 95 " + cmyk.string(), &out),
            0)
      << out;
  const auto path = dir / "turned.jpg";
  writeBytes(path, withExifOrientation(readBytes(cmyk), 6, false));
  const auto stored = loadImageFile(path, 1.0, {}, PixelLayout::asStored);
  const auto upright = loadImageFile(path, 1.0, {}, PixelLayout::upright);
  ASSERT_TRUE(stored && upright);
  ASSERT_EQ(stored->orientation(), Orientation::right);
  EXPECT_TRUE(sameRows(*upright->bitmap(), uprightBitmap(*stored->bitmap(), stored->orientation())));
}

TEST(ScaledDecode, ATruncatedTurnedPhotoGivesNothingWhenDecodedUpright) {
  TempDir dir;
  const auto bytes = withExifOrientation(encodeJPEG(quadrantImage(104, 72), 0.95), 6, false);
  writeBytes(dir / "cut.jpg", std::span(bytes).first(bytes.size() * 2 / 3));
  EXPECT_FALSE(loadImageFile(dir / "cut.jpg", 1.0, {}, PixelLayout::upright));
}

}  // namespace
}  // namespace dobrelant::graphics
