#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/JpegRowReader.h"
#include "tests/graphics/TestImages.h"
#include "tests/pdf/fixtures/DamagedJpegs.h"
#include "tests/pdf/fixtures/JpegFixtures.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

namespace dobrelant::graphics {
namespace {

using dobrelant::testing::ChildOutcome;
using dobrelant::testing::runBoundedChild;
using dobrelant::testing::TempDir;

// Far longer than any refusal takes; a reader that waits for a writer never gets there.
constexpr std::size_t kChildMemory = std::size_t{1} << 30;

// Each road a JPEG file is decoded by: whole from memory, whole from the file, and row by row.
struct Road {
  const char* name;
  std::optional<Bitmap> (*decode)(const std::filesystem::path&);
};

std::optional<Bitmap> wholeFromMemory(const std::filesystem::path& path) {
  const auto image = decodeImage(test::readBytes(path), 1.0);
  return image ? std::optional<Bitmap>(*image->bitmap()) : std::nullopt;
}

std::optional<Bitmap> wholeFromFile(const std::filesystem::path& path) {
  const auto image = loadImageFile(path);
  return image ? std::optional<Bitmap>(*image->bitmap()) : std::nullopt;
}

std::optional<Bitmap> rowByRow(const std::filesystem::path& path) {
  const auto reader = JpegRowReader::open(path, 1.0, {});
  if (!reader) return std::nullopt;
  Bitmap rows(reader->width(), reader->height());
  if (!reader->read(rows, 0, rows.height) || !reader->finish()) return std::nullopt;
  return rows;
}

const Road kRoads[] = {{"whole from memory", wholeFromMemory},
                       {"whole from the file", wholeFromFile},
                       {"row by row", rowByRow}};

// Each road asked only whether it takes the file, holding no more of the picture than the road
// itself does: the row reader's caller holds a row at a time.
struct Refusal {
  const char* name;
  bool (*refuses)(const std::filesystem::path&);
};

bool rowReaderRefuses(const std::filesystem::path& path) {
  const auto reader = JpegRowReader::open(path, 1.0, {});
  if (!reader) return true;
  Bitmap row(reader->width(), 1);
  for (int y = 0; y < reader->height(); ++y) {
    if (!reader->read(row, 0, 1)) return true;
  }
  return !reader->finish();
}

const Refusal kRefusals[] = {{"whole from memory", [](const auto& path) { return !wholeFromMemory(path); }},
                             {"whole from the file", [](const auto& path) { return !wholeFromFile(path); }},
                             {"a row at a time", rowReaderRefuses}};

TEST(JpegFileSafety, PaddedFilesDecodeToThePixelsOfTheFileWithoutPadding) {
  TempDir dir;
  for (const bool progressive : {false, true}) {
    const auto intact = testing::makeJpeg({.width = 160, .height = 120, .progressive = progressive});
    testing::writeFile(dir / "intact.jpg", intact);
    for (const auto& road : kRoads) {
      SCOPED_TRACE(std::string(road.name) + (progressive ? ", progressive" : ", baseline"));
      const auto expected = road.decode(dir / "intact.jpg");
      ASSERT_TRUE(expected);
      for (const auto& padding : testing::paddingsThatChangeNoPixel()) {
        SCOPED_TRACE(padding.name);
        auto padded = intact;
        padding.apply(padded);
        testing::writeFile(dir / "padded.jpg", padded);
        const auto decoded = road.decode(dir / "padded.jpg");
        ASSERT_TRUE(decoded);
        EXPECT_EQ(test::differenceOf(*decoded, *expected).largest, 0);
      }
    }
  }
}

TEST(JpegFileSafety, DamagedFilesAreStillRefused) {
  TempDir dir;
  for (const auto& damage : testing::damagesOnlyADecodeFinds()) {
    auto damaged = testing::makeJpeg({.width = 160, .height = 120});
    damage.apply(damaged);
    testing::writeFile(dir / "damaged.jpg", damaged);
    for (const auto& road : kRoads) {
      SCOPED_TRACE(std::string(damage.name) + ", " + road.name);
      EXPECT_FALSE(road.decode(dir / "damaged.jpg"));
    }
  }
}

// A few hundred bytes that declare 14000 x 14000 pixels, bare or padded to 1.3 MB, are refused
// before libjpeg takes memory for the coefficients or the decoder for the pixels: a picture in
// several scans from its header, one in a single scan at its first damaged row. The child may grow
// by no more than a twentieth of the coefficients.
TEST(JpegFileSafety, APictureFarLargerThanItsDataCouldHoldIsRefusedBeforeItsMemoryIsTaken) {
  TempDir dir;
  constexpr std::size_t kGrowth = std::size_t{58} << 20;
  for (const auto& huge : testing::hugeDeclaredPictures()) {
    testing::writeFile(dir / "huge.jpg", huge.bytes);
    for (const auto& road : kRefusals) {
      SCOPED_TRACE(huge.name + ", " + road.name);
      const ChildOutcome outcome = runBoundedChild(
          [&] {
            const std::size_t start = testing::ownResidentBytes();
            if (!road.refuses(dir / "huge.jpg")) return 1;
            return testing::peakResidentBytes() - start <= kGrowth ? 0 : 2;
          },
          dobrelant::testing::hangBound(), testing::ownResidentBytes() + kGrowth);
      EXPECT_TRUE(outcome.exitedWith(0)) << describe(outcome);
    }
  }
}

// The bounds at the other end: flat pictures, which code to the fewest bytes a sound file can have,
// decode on every road. In several Huffman-coded scans at full colour resolution, the scans vouch
// for the coefficients at a bit a block; a 12-megapixel sheet in one arithmetic-coded scan is a
// file of a few hundred bytes, which vouches for nothing and needs not to; in several
// arithmetic-coded scans, a 5-megapixel sheet's coefficients are within what is taken unproven.
TEST(JpegFileSafety, FlatPicturesDecodeOnEveryRoad) {
  TempDir dir;
  const testing::JpegToMake flats[] = {
      {.width = 2600, .height = 2000, .quality = 90, .progressive = true, .fullColour = true,
       .pixels = testing::JpegToMake::Pixels::flat},
      {.width = 4000, .height = 3000, .quality = 80, .arithmetic = true, .pixels = testing::JpegToMake::Pixels::flat},
      {.width = 2600,
       .height = 2000,
       .quality = 80,
       .progressive = true,
       .arithmetic = true,
       .pixels = testing::JpegToMake::Pixels::flat},
  };
  for (const auto& flat : flats) {
    testing::writeFile(dir / "flat.jpg", testing::makeJpeg(flat));
    for (const auto& road : kRoads) {
      SCOPED_TRACE(std::string(road.name) + (flat.progressive ? ", progressive" : ", one scan") +
                   (flat.arithmetic ? ", arithmetic" : ", Huffman"));
      const auto decoded = road.decode(dir / "flat.jpg");
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->width, flat.width);
      EXPECT_EQ(decoded->row(flat.height - 1)[0], 128);
    }
  }
}

// One APP1 segment of the largest size, holding XMP-like data rather than EXIF.
std::vector<std::uint8_t> largeXmpSegment() {
  constexpr std::size_t kLength = 0xFFFF;  // counts the two length bytes
  std::vector<std::uint8_t> segment = {0xFF, 0xE1, kLength >> 8, kLength & 0xFF};
  const std::string name = "http://ns.adobe.com/xap/1.0/";
  segment.insert(segment.end(), name.begin(), name.end());
  segment.resize(2 + kLength, 0);
  return segment;
}

// A small picture behind 98 MB of APP1 segments, one before its EXIF segment and the rest after it,
// loads on both of the roads that read a file, with the EXIF orientation, while the child grows by
// less than a quarter of the segments: the segments are stepped over, not kept.
TEST(JpegFileSafety, APictureBehindManyApplicationSegmentsLoadsWithoutHoldingThem) {
  constexpr std::size_t kSegmentsAfterExif = 1500;
  constexpr std::size_t kGrowth = std::size_t{24} << 20;
  const auto withExif = test::withExifOrientation(encodeJPEG(test::quadrantImage(300, 200), 0.9), 6, false);
  const std::size_t exifEnd = 4 + (std::size_t{withExif[4]} << 8 | withExif[5]);
  const auto xmp = largeXmpSegment();
  std::vector<std::uint8_t> bytes(withExif.begin(), withExif.begin() + 2);
  bytes.insert(bytes.end(), xmp.begin(), xmp.end());
  bytes.insert(bytes.end(), withExif.begin() + 2, withExif.begin() + static_cast<std::ptrdiff_t>(exifEnd));
  for (std::size_t i = 0; i < kSegmentsAfterExif; ++i) bytes.insert(bytes.end(), xmp.begin(), xmp.end());
  bytes.insert(bytes.end(), withExif.begin() + static_cast<std::ptrdiff_t>(exifEnd), withExif.end());
  TempDir dir;
  testing::writeFile(dir / "behind.jpg", bytes);
  bytes = {};
  struct Loader {
    const char* name;
    std::optional<Orientation> (*load)(const std::filesystem::path&);
  };
  const Loader loaders[] = {
      {"whole picture",
       [](const auto& path) {
         const auto image = loadImageFile(path);
         return image ? std::optional(image->orientation()) : std::nullopt;
       }},
      {"row by row",
       [](const auto& path) {
         const auto reader = JpegRowReader::open(path, 1.0, {});
         if (!reader) return std::optional<Orientation>();
         Bitmap rows(reader->width(), reader->height());
         if (!reader->read(rows, 0, rows.height) || !reader->finish()) return std::optional<Orientation>();
         return std::optional(reader->orientation());
       }},
  };
  for (const auto& loader : loaders) {
    SCOPED_TRACE(loader.name);
    const ChildOutcome outcome = runBoundedChild(
        [&] {
          const std::size_t start = testing::ownResidentBytes();
          const auto orientation = loader.load(dir / "behind.jpg");
          if (orientation != Orientation::right) return 1;
          return testing::peakResidentBytes() - start <= kGrowth ? 0 : 2;
        },
        dobrelant::testing::hangBound(), testing::ownResidentBytes() + kChildMemory);
    EXPECT_TRUE(outcome.exitedWith(0)) << describe(outcome);
  }
}

TEST(JpegFileSafety, AFifoGivenAsAPhotoIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const auto fifo = dir / "photo.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Opener {
    const char* name;
    bool (*opens)(const std::filesystem::path&);
  };
  const Opener openers[] = {
      {"row reader", [](const auto& path) { return JpegRowReader::open(path, 1.0, {}) != nullptr; }},
      {"whole picture", [](const auto& path) { return loadImageFile(path).has_value(); }},
  };
  for (const auto& opener : openers) {
    SCOPED_TRACE(opener.name);
    const ChildOutcome outcome =
        runBoundedChild([&] { return opener.opens(fifo) ? 1 : 0; }, dobrelant::testing::hangBound(), kChildMemory);
    EXPECT_TRUE(outcome.exitedWith(0)) << describe(outcome);
  }
}

}  // namespace
}  // namespace dobrelant::graphics
