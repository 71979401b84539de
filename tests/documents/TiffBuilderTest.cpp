#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdlib>
#include <regex>

#include "native/bridge/IImageHelper.h"
#include "native/imagehelper/ImageHelper.h"
#include "native/imagehelper/TiffBuilder.h"
#include "platform/graphics/ImageCodec.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/pdf/fixtures/TiffFixtures.h"
#include "tests/documents/BuilderFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

struct PageTags {
  uint32_t width = 0, height = 0;
  uint16_t compression = 0, planar = 0, orientation = 0, bits = 0, samples = 0, photometric = 0;
  float x = 0, y = 0;
};

std::vector<PageTags> readPages(const std::filesystem::path& path) {
  std::vector<PageTags> pages;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return pages;
  do {
    PageTags t;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.compression);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &t.planar);
    TIFFGetField(tif, TIFFTAG_ORIENTATION, &t.orientation);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &t.x);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &t.y);
    pages.push_back(t);
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return pages;
}

// The mean difference per sample between the first page of the TIFF, as libtiff's own RGBA reader
// gives it, and `expected`; -1 when the page cannot be read or differs in size.
double meanDifferenceOfFirstPage(const std::filesystem::path& path, const dobrelant::graphics::Bitmap& expected) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return -1;
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
  const bool read = width == static_cast<uint32_t>(expected.width) && height == static_cast<uint32_t>(expected.height) &&
                    TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
  TIFFClose(tif);
  if (!read) return -1;
  double total = 0;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* bgra = expected.row(static_cast<int>(y));
    for (uint32_t x = 0; x < width; ++x, bgra += 4) {
      const uint32_t pixel = raster[static_cast<size_t>(y) * width + x];
      total += std::abs(static_cast<int>(TIFFGetR(pixel)) - bgra[2]) + std::abs(static_cast<int>(TIFFGetG(pixel)) - bgra[1]) +
               std::abs(static_cast<int>(TIFFGetB(pixel)) - bgra[0]);
    }
  }
  return total / (3.0 * width * height);
}

class TiffBuilder : public BuilderFixture<ImageHelper_CreateTiffFileFromJpegArray> {
 protected:
  TiffBuilder() : BuilderFixture("out.tif") {}
};

TEST_F(TiffBuilder, WritesOneJpegDirectoryPerPageInOrder) {
  auto pictures = pagesOfKinds({1, 3, 1});
  pictures[1].width = 120;
  pictures[1].height = 90;
  ASSERT_EQ(build(writeJpegPages(dir.path(), pictures), 300, 150), 0);
  const auto pages = readPages(output());
  ASSERT_EQ(pages.size(), 3U);
  for (size_t i = 0; i < pages.size(); ++i) {
    const bool colour = pictures[i].components == 3;
    EXPECT_EQ(pages[i].width, static_cast<uint32_t>(pictures[i].width));
    EXPECT_EQ(pages[i].height, static_cast<uint32_t>(pictures[i].height));
    EXPECT_EQ(pages[i].compression, COMPRESSION_JPEG);
    EXPECT_EQ(pages[i].planar, PLANARCONFIG_CONTIG);
    EXPECT_EQ(pages[i].orientation, ORIENTATION_TOPLEFT);
    EXPECT_EQ(pages[i].bits, 8);
    EXPECT_EQ(pages[i].samples, colour ? 3 : 1);
    EXPECT_EQ(pages[i].photometric, colour ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_MINISBLACK);
    EXPECT_FLOAT_EQ(pages[i].x, 300.0F);
    EXPECT_FLOAT_EQ(pages[i].y, 150.0F);
  }
  std::string report;
  if (checkWith("tiffinfo", "-D " + output().string(), &report) >= 0) {
    EXPECT_EQ(report.find("Error"), std::string::npos) << report;
    const std::regex jpegPage("Compression Scheme: JPEG");
    EXPECT_EQ(std::distance(std::sregex_iterator(report.begin(), report.end(), jpegPage), std::sregex_iterator()), 3)
        << report;
  }
  if (checkWith("tiffdump", output().string(), &report) >= 0) {
    EXPECT_NE(report.find("Photometric (262) SHORT (3) 1<6>"), std::string::npos) << report;
  }
}

// Colour pages are stored with their colour at half resolution; a page one row high is shorter
// than one such block, and libtiff must still read it back.
TEST_F(TiffBuilder, PagesOfOneRowReadBack) {
  struct Size {
    int width, height, components;
  };
  const Size sizes[] = {{1, 1, 3}, {64, 1, 3}, {65, 1, 3}, {1, 1, 1}, {64, 1, 1}, {1, 48, 3}, {3, 3, 3}, {64, 48, 3}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + " with " +
                 std::to_string(size.components) + " components");
    const auto page = writeJpegPages(
        dir.path(), {JpegToMake{.width = size.width, .height = size.height, .components = size.components}});
    ASSERT_EQ(build(page), 0);
    const auto pages = readPages(output());
    ASSERT_EQ(pages.size(), 1U);
    EXPECT_EQ(pages[0].width, static_cast<uint32_t>(size.width));
    EXPECT_EQ(pages[0].height, static_cast<uint32_t>(size.height));
    EXPECT_TRUE(everyTiffStripReadsBack(output()));
    std::string report;
    EXPECT_LE(checkWith("tiffinfo", "-D " + output().string() + " 2>&1", &report), 0) << report;
  }
}

// Pages stored in inks (CMYK, and YCCK as Adobe's encoders write it) become colour pages, in the
// colours the library's own decoder gives them on every other road.
TEST_F(TiffBuilder, TakesPagesStoredInInksAsColourPages) {
  const JpegToMake inks[] = {{.width = 96, .height = 64, .components = 4},
                             {.width = 96, .height = 64, .components = 4, .ycck = true}};
  for (const auto& picture : inks) {
    SCOPED_TRACE(picture.ycck ? "YCCK" : "CMYK");
    const auto pages = writeJpegPages(dir.path(), {picture});
    ASSERT_EQ(build(pages, 200, 200, 95), 0);
    const auto tags = readPages(output());
    ASSERT_EQ(tags.size(), 1U);
    EXPECT_EQ(tags[0].samples, 3);
    EXPECT_EQ(tags[0].photometric, PHOTOMETRIC_YCBCR);
    const auto expected = dobrelant::graphics::loadImageFile(pages[0]);
    ASSERT_TRUE(expected);
    const double difference = meanDifferenceOfFirstPage(output(), *expected->bitmap());
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 6);
    std::string report;
    EXPECT_LE(checkWith("tiffinfo", "-D " + output().string() + " 2>&1", &report), 0) << report;
  }
}

TEST_F(TiffBuilder, RejectsBadPages) {
  auto pages = writeJpegPages(dir.path(), pagesOfKinds({3, 1}));
  writeFile(dir / "image.png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
  auto truncated = makeJpeg(JpegToMake{});
  truncated.resize(truncated.size() / 3);
  writeFile(dir / "truncated.jpg", truncated);
  writeFile(dir / "header-only.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02});
  for (const std::string bad : {"image.png", "truncated.jpg", "header-only.jpg", "missing.jpg"}) {
    std::vector<std::string> list = pages;
    list.push_back((dir / bad).string());
    EXPECT_NE(build(list), 0) << bad;
    EXPECT_FALSE(std::filesystem::exists(output())) << bad;
  }
}

TEST_F(TiffBuilder, RefusesAFolderItCannotWorkInBeforeTouchingTheOutput) {
  auto pages = writeJpegPages(dir.path(), pagesOfKinds({3}));
  std::vector<char*> pointers = {pages[0].data()};
  const auto missingFolder = dir / "missing";
  EXPECT_NE(ImageHelper_CreateTiffFileFromJpegArray(handle, missingFolder.c_str(), pointers.data(), 1, output().c_str(), 200,
                                                    200, 40),
            0);
  EXPECT_FALSE(std::filesystem::exists(output()));
  EXPECT_NE(ImageHelper_CreateTiffFileFromJpegArray(handle, dir.path().c_str(), pointers.data(), 1,
                                                    (dir / "no-folder" / "out.tif").c_str(), 200, 200, 40),
            0);
  EXPECT_NE(ImageHelper_CreateTiffFileFromJpegArray(nullptr, dir.path().c_str(), pointers.data(), 1, output().c_str(), 200,
                                                    200, 40),
            0);
  std::vector<char*> missingEntry = {nullptr};
  EXPECT_NE(ImageHelper_CreateTiffFileFromJpegArray(handle, dir.path().c_str(), missingEntry.data(), 1, output().c_str(),
                                                    200, 200, 40),
            0);
}

TEST_F(TiffBuilder, TheHelpersReportWhyTheyFailed) {
  char message[TIFF_BUILDER_MESSAGE_SIZE] = {};
  EXPECT_EQ(open_tiff((dir / "no-folder" / "x.tif").c_str(), message), nullptr);
  EXPECT_STREQ(message, "Unable to create tif file descriptor");
  TIFF* tif = open_tiff(output().c_str(), message);
  ASSERT_NE(tif, nullptr);
  writeFile(dir / "image.png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
  FILE* png = fopen((dir / "image.png").c_str(), "rb");
  EXPECT_EQ(appent_jpeg_image(tif, png, 40, message, 200, 200), -1);
  EXPECT_STREQ(message, "Not jpeg file");
  fclose(png);
  close_tiff(tif);
  close_tiff(nullptr);
}

TEST(BilevelConversion, PacksRowsMostSignificantBitFirst) {
  const std::vector<uint8_t> grey = {255, 0, 127, 126, 200, 10, 130, 255, 9, 0};
  uint8_t* bits = convertArgbToBilevel(grey.data(), 1, 10, 1);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(bits[0], 0b10101011);  // the last two pixels fall off the row
  free(bits);
  const std::vector<uint8_t> rgb = {255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  bits = convertArgbToBilevel(rgb.data(), 3, 8, 1);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(bits[0], 0b10100000);  // green is bright enough, red is not
  free(bits);
}

TEST(TiffBridge, TheMessageBuildsThroughTheSharedHandle) {
  TempDir dir;
  dobrelant::native::IImageHelper bridge;
  const auto pages = writeJpegPages(dir.path(), pagesOfKinds({3, 3}));
  EXPECT_EQ(bridge.createTiffFile(dir.path().string(), pages, (dir / "bridge.tif").string(), 200, 200, 40), 0);
  EXPECT_EQ(readPages(dir / "bridge.tif").size(), 2U);
  EXPECT_NE(bridge.createTiffFile((dir / "missing").string(), pages, (dir / "x.tif").string(), 200, 200, 40), 0);
}

}  // namespace

namespace {

TEST_F(TiffBuilder, RefusesNoPagesNoOutputAndResolutionsBelowOne) {
  auto pages = writeJpegPages(dir.path(), pagesOfKinds({3}));
  std::vector<char*> pointers = {pages[0].data()};
  struct Case {
    const char* name;
    int32_t count;
    bool output;
    int32_t x, y;
  };
  const Case cases[] = {
      {"no pages", 0, true, 200, 200},    {"a count of -1", -1, true, 200, 200}, {"no output path", 1, false, 200, 200},
      {"x resolution 0", 1, true, 0, 200}, {"y resolution -1", 1, true, 200, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(ImageHelper_CreateTiffFileFromJpegArray(handle, dir.path().c_str(), pointers.data(), c.count,
                                                      c.output ? output().c_str() : nullptr, c.x, c.y, 40),
              0);
    EXPECT_FALSE(std::filesystem::exists(output()));
  }
}

}  // namespace
