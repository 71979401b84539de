#include "platform/graphics/ImageCodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <zlib.h>

#include "tests/graphics/TestImages.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace dobrelant::graphics {
namespace {

using namespace test;
using dobrelant::testing::haveProgram;
using dobrelant::testing::runCommand;
using dobrelant::testing::TempDir;

unsigned be16(std::span<const std::uint8_t> b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }

// The segment of the given marker (its payload after the length), or an empty span.
std::span<const std::uint8_t> jpegSegment(std::span<const std::uint8_t> jpeg, std::uint8_t marker) {
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const unsigned length = be16(jpeg, at + 2);
    if (jpeg[at + 1] == marker) return jpeg.subspan(at + 4, length - 2);
    if (jpeg[at + 1] == 0xDA) break;
    at += 2 + length;
  }
  return {};
}

TEST(ImageCodec, JpegRoundTripKeepsSizeAndColours) {
  const Image image = quadrantImage(64, 48);
  const auto bytes = encodeJPEG(image, 0.9);
  ASSERT_FALSE(bytes.empty());
  const auto decoded = decodeImage(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixelWidth(), 64);
  EXPECT_EQ(decoded->pixelHeight(), 48);
  EXPECT_EQ(decoded->orientation(), Orientation::up);
  for (int corner = 0; corner < 4; ++corner)
    EXPECT_EQ(cornerOfColour(quadrantSample(*decoded->bitmap(), Corner(corner))), corner);
}

TEST(ImageCodec, JpegStartsWithJfifRecordingScaleAsDotsPerInch) {
  struct Case { double scale; unsigned dpi; };
  for (const Case c : {Case{1, 72}, Case{2, 144}, Case{200.0 / 72, 200}, Case{300.0 / 72, 300}, Case{600.0 / 72, 600}}) {
    const auto bytes = encodeJPEG(quadrantImage(32, 32, c.scale), 0.7);
    ASSERT_GT(bytes.size(), 20u);
    // SOI, then APP0 "JFIF" as the very first segment.
    EXPECT_EQ(be16(bytes, 0), 0xFFD8u);
    EXPECT_EQ(be16(bytes, 2), 0xFFE0u);
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 11), std::string("JFIF\0", 5));
    EXPECT_EQ(bytes[13], 1) << "density unit must be dots per inch";
    EXPECT_EQ(be16(bytes, 14), c.dpi);
    EXPECT_EQ(be16(bytes, 16), c.dpi);
  }
}

TEST(ImageCodec, JpegIsBaselineWithHalvedChroma) {
  const auto bytes = encodeJPEG(quadrantImage(32, 32), 0.7);
  const auto sof0 = jpegSegment(bytes, 0xC0);
  ASSERT_EQ(sof0.size(), 6u + 3 * 3) << "expected a baseline frame of three components";
  EXPECT_EQ(sof0[7], 0x22) << "luma sampled 2x2, chroma once per 2x2 block";
  EXPECT_EQ(sof0[10], 0x11);
  EXPECT_EQ(sof0[13], 0x11);
}

TEST(ImageCodec, IndependentReaderSeesDensityAndQuality) {
  if (!haveProgram("identify")) GTEST_SKIP() << "identify is not installed";
  TempDir dir;
  struct Case { double quality; int expected; };
  for (const Case c : {Case{0.70, 70}, Case{0.40, 40}, Case{0.20, 20}, Case{0.0, 1}, Case{1.5, 100}}) {
    const auto path = dir / ("q" + std::to_string(c.expected) + ".jpg");
    writeBytes(path, encodeJPEG(quadrantImage(40, 30, 200.0 / 72), c.quality));
    std::string out;
    ASSERT_EQ(runCommand("identify -format '%x %y %U %Q %w %h' " + path.string(), &out), 0) << out;
    EXPECT_EQ(out, "200 200 PixelsPerInch " + std::to_string(c.expected) + " 40 30");
  }
}

TEST(ImageCodec, GreyJpegDecodesToGreyPixels) {
  const auto decoded = decodeImage(greyJPEG(16, 8, 77));
  ASSERT_TRUE(decoded);
  const Bgra p = pixelAt(*decoded->bitmap(), 5, 5);
  EXPECT_NEAR(p[0], 77, 1);
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
  EXPECT_EQ(p[3], 255);
}

// Where the stored top-left and top-right pixels show in the upright picture, straight from the
// EXIF definition of each orientation value (which side row 0 and column 0 are shown on).
struct ExifCase {
  int exif;
  Orientation tag;
  Corner storedTopLeftShowsAt;
  Corner storedTopRightShowsAt;
};
constexpr ExifCase kExifCases[] = {
    {1, Orientation::up, topLeft, topRight},           {2, Orientation::upMirrored, topRight, topLeft},
    {3, Orientation::down, bottomRight, bottomLeft},   {4, Orientation::downMirrored, bottomLeft, bottomRight},
    {5, Orientation::leftMirrored, topLeft, bottomLeft}, {6, Orientation::right, topRight, bottomRight},
    {7, Orientation::rightMirrored, bottomRight, topRight}, {8, Orientation::left, bottomLeft, topLeft},
};

TEST(ImageCodec, ExifOrientationBecomesTagAndUprightEncodingShowsThePicture) {
  const auto plain = encodeJPEG(quadrantImage(60, 40), 0.95);
  for (const ExifCase& c : kExifCases) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE("EXIF " + std::to_string(c.exif) + (bigEndian ? " MM" : " II"));
      const auto decoded = decodeImage(withExifOrientation(plain, c.exif, bigEndian), 2.0);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->orientation(), c.tag);
      EXPECT_EQ(decoded->pixelWidth(), 60) << "the stored pixels are kept as they are";
      EXPECT_EQ(decoded->scale(), 2.0);
      const bool swaps = c.exif >= 5;
      EXPECT_EQ(decoded->size(), swaps ? (Size{20, 30}) : (Size{30, 20}));

      const auto upright = decodeImage(encodePNG(*decoded));
      ASSERT_TRUE(upright);
      EXPECT_EQ(upright->pixelWidth(), swaps ? 40 : 60);
      EXPECT_EQ(cornerOfColour(quadrantSample(*upright->bitmap(), c.storedTopLeftShowsAt)), topLeft);
      EXPECT_EQ(cornerOfColour(quadrantSample(*upright->bitmap(), c.storedTopRightShowsAt)), topRight);
    }
  }
}

TEST(ImageCodec, ExifOrientationWrittenByExiftoolIsRead) {
  if (!haveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  TempDir dir;
  const auto path = dir / "photo.jpg";
  for (const ExifCase& c : kExifCases) {
    writeBytes(path, encodeJPEG(quadrantImage(20, 10), 0.8));
    std::string out;
    ASSERT_EQ(runCommand("exiftool -q -overwrite_original -Orientation#=" + std::to_string(c.exif) + " " +
                         path.string(), &out), 0) << out;
    const auto decoded = loadImageFile(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->orientation(), c.tag) << "EXIF " << c.exif;
  }
}

TEST(ImageCodec, UprightPixelsMatchImageMagickAutoOrient) {
  if (!haveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  TempDir dir;
  const auto plain = encodeJPEG(quadrantImage(60, 40), 0.95);
  for (const ExifCase& c : kExifCases) {
    const auto tagged = dir / "tagged.jpg";
    const auto reference = dir / "reference.png";
    writeBytes(tagged, withExifOrientation(plain, c.exif, false));
    std::string out;
    ASSERT_EQ(runCommand("convert " + tagged.string() + " -auto-orient " + reference.string(), &out), 0) << out;
    const auto theirs = loadImageFile(reference);
    const auto ours = decodeImage(encodePNG(*decodeImage(readBytes(tagged))));
    ASSERT_TRUE(theirs && ours);
    ASSERT_EQ(theirs->pixelWidth(), ours->pixelWidth()) << "EXIF " << c.exif;
    for (int corner = 0; corner < 4; ++corner)
      EXPECT_TRUE(near(quadrantSample(*theirs->bitmap(), Corner(corner)),
                       quadrantSample(*ours->bitmap(), Corner(corner)), 8)) << "EXIF " << c.exif;
  }
}

TEST(ImageCodec, DecodesJpegVariantsOtherEncodersWrite) {
  if (!haveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  TempDir dir;
  writeBytes(dir / "source.png", encodePNG(quadrantImage(64, 48)));
  struct Case { const char* name; const char* options; };
  const Case cases[] = {
      {"progressive", "-interlace JPEG"},
      {"CMYK with Adobe marker", "-colorspace CMYK"},
      {"4:4:4 chroma", "-sampling-factor 1x1"},
      {"restart markers", "-define jpeg:restart-interval=1"},
  };
  for (const Case& c : cases) {
    const auto path = dir / "variant.jpg";
    std::string out;
    ASSERT_EQ(runCommand("convert " + (dir / "source.png").string() + " " + c.options + " -quality 95 " + path.string(), &out), 0) << out;
    const auto decoded = loadImageFile(path);
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_EQ(decoded->pixelWidth(), 64) << c.name;
    for (int corner = 0; corner < 4; ++corner)
      EXPECT_EQ(cornerOfColour(quadrantSample(*decoded->bitmap(), Corner(corner)), 60), corner) << c.name;
  }
}

TEST(ImageCodec, UnusualExifOrientationValuesCountAsUp) {
  const auto plain = encodeJPEG(quadrantImage(8, 8), 0.8);
  for (int value : {0, 9, 0xFFFF}) {
    const auto decoded = decodeImage(withExifOrientation(plain, value, false));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->orientation(), Orientation::up);
  }
}

std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// A PNG whose IHDR declares the given size, with a correct CRC so only the size is wrong.
std::vector<std::uint8_t> pngDeclaring(std::vector<std::uint8_t> png, std::uint32_t width, std::uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = std::uint8_t(width >> (24 - 8 * i));
    png[20 + i] = std::uint8_t(height >> (24 - 8 * i));
  }
  const std::uint32_t crc = crc32(crc32(0, nullptr, 0), png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
  return png;
}

// A JPEG whose frame header declares the given size.
std::vector<std::uint8_t> jpegDeclaring(std::vector<std::uint8_t> jpeg, unsigned width, unsigned height) {
  const auto sof = jpegSegment(jpeg, 0xC0);
  const std::size_t at = static_cast<std::size_t>(sof.data() - jpeg.data());
  jpeg[at + 1] = std::uint8_t(height >> 8);
  jpeg[at + 2] = std::uint8_t(height);
  jpeg[at + 3] = std::uint8_t(width >> 8);
  jpeg[at + 4] = std::uint8_t(width);
  return jpeg;
}

TEST(ImageCodec, DamagedDataGivesNothing) {
  const auto jpeg = encodeJPEG(quadrantImage(64, 64), 0.9);
  const auto png = encodePNG(quadrantImage(64, 64));
  struct Case { const char* name; std::vector<std::uint8_t> bytes; };
  const Case cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"JPEG signature only", {0xFF, 0xD8, 0xFF}},
      {"JPEG cut in its headers", truncated(jpeg, 100)},
      {"JPEG cut in its scan", truncated(jpeg, jpeg.size() / 2)},
      {"JPEG without its end marker and last bytes", truncated(jpeg, jpeg.size() - 8)},
      {"JPEG declaring 65000 x 65000 pixels", jpegDeclaring(jpeg, 65000, 65000)},
      {"JPEG declaring zero width", jpegDeclaring(jpeg, 0, 64)},
      {"PNG signature only", truncated(png, 8)},
      {"PNG cut in its header", truncated(png, 20)},
      {"PNG cut in its data", truncated(png, png.size() / 2)},
      {"PNG cut in its last data bytes", truncated(png, png.size() - 20)},
      {"PNG declaring 100000 x 100000 pixels", pngDeclaring(png, 100000, 100000)},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decodeImage(c.bytes));
    // A JPEG file is decoded as it is read: damage found part-way must still give nothing.
    writeBytes(dir / "damaged", c.bytes);
    EXPECT_FALSE(loadImageFile(dir / "damaged"));
    EXPECT_FALSE(loadImageFile(dir / "damaged", 1.0, [](Size) { return Size{8, 8}; }));
  }
}

TEST(ImageCodec, PngKeepsAlphaThroughPremultipliedPixels) {
  Bitmap bitmap(2, 1);
  // Half-transparent pure red, premultiplied: red 128 of alpha 128; then fully transparent.
  const std::uint8_t pixels[] = {0, 0, 128, 128, 0, 0, 0, 0};
  std::copy(std::begin(pixels), std::end(pixels), bitmap.pixels.begin());
  const auto bytes = encodePNG(Image(std::make_shared<const Bitmap>(bitmap)));
  const auto decoded = decodeImage(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(near(pixelAt(*decoded->bitmap(), 0, 0), Bgra{0, 0, 128, 128}, 1));
  EXPECT_EQ(pixelAt(*decoded->bitmap(), 1, 0), (Bgra{0, 0, 0, 0}));
  if (haveProgram("convert")) {
    TempDir dir;
    writeBytes(dir / "alpha.png", bytes);
    std::string out;
    ASSERT_EQ(runCommand("convert " + (dir / "alpha.png").string() + "[1x1+0+0] -format '%[fx:int(255*r)] %[fx:int(255*a+0.5)]' info:", &out), 0);
    EXPECT_EQ(out, "255 128") << "PNG stores straight (unpremultiplied) colour";
  }
}

TEST(ImageCodec, EncodingNonUpImageWritesItUpright) {
  const Image left = quadrantImage(60, 40, 1, Orientation::left);
  const auto decoded = decodeImage(encodeJPEG(left, 0.95));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixelWidth(), 40);
  EXPECT_EQ(decoded->pixelHeight(), 60);
  EXPECT_EQ(decoded->orientation(), Orientation::up);
  EXPECT_EQ(cornerOfColour(quadrantSample(*decoded->bitmap(), bottomLeft)), topLeft);
}

TEST(ImageCodec, RowsWithPaddingEncodeAsTheirPixels) {
  const Bitmap tight = quadrantBitmap(30, 20);
  Bitmap padded;
  padded.width = 30;
  padded.height = 20;
  padded.stride = 30 * 4 + 16;
  padded.pixels.assign(static_cast<std::size_t>(padded.stride) * 20, 0x5A);
  for (int y = 0; y < 20; ++y) std::copy_n(tight.row(y), 30 * 4, padded.row(y));
  for (const auto& bytes : {encodePNG(Image(std::make_shared<const Bitmap>(padded))),
                            encodeJPEG(Image(std::make_shared<const Bitmap>(padded)), 0.95)}) {
    const auto decoded = decodeImage(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 30);
    for (int corner = 0; corner < 4; ++corner)
      EXPECT_EQ(cornerOfColour(quadrantSample(*decoded->bitmap(), Corner(corner))), corner);
  }
}

TEST(ImageCodec, EmptyImagesEncodeToNothing) {
  EXPECT_TRUE(encodeJPEG(Image(), 0.5).empty());
  EXPECT_TRUE(encodePNG(Image()).empty());
  auto inconsistent = std::make_shared<Bitmap>(10, 10);
  inconsistent->pixels.resize(10);
  EXPECT_TRUE(encodeJPEG(Image(inconsistent), 0.5).empty());
}

TEST(ImageCodec, LoadImageFileRefusesMissingFoldersAndOtherFiles) {
  TempDir dir;
  EXPECT_FALSE(loadImageFile(dir / "missing.jpg"));
  EXPECT_FALSE(loadImageFile(dir.path()));
  writeBytes(dir / "notes.txt", std::vector<std::uint8_t>{'a', 'b'});
  EXPECT_FALSE(loadImageFile(dir / "notes.txt"));
  writeBytes(dir / "page.jpg", encodeJPEG(quadrantImage(10, 20), 0.5));
  const auto loaded = loadImageFile(dir / "page.jpg", 3.0);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->scale(), 3.0);
  EXPECT_EQ(loaded->pixelHeight(), 20);
}

// The system would read the path only up to the NUL and load another file.
TEST(ImageCodec, LoadImageFileRefusesAPathHoldingANulByte) {
  TempDir dir;
  writeBytes(dir / "page", encodeJPEG(quadrantImage(10, 20), 0.5));
  writeBytes(dir / "picture", encodePNG(quadrantImage(10, 20)));
  for (const char* name : {"page", "picture"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(loadImageFile(dir / name));
    EXPECT_FALSE(loadImageFile(dir / (std::string(name) + std::string(1, '\0') + ".jpg")));
  }
}

}  // namespace
}  // namespace dobrelant::graphics
