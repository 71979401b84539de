#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "native/imagehelper/DocumentFailure.h"
#include "native/imagehelper/ImageHelper.h"
#include "platform/graphics/ImageCodec.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/pdf/fixtures/JpegFixtures.h"
#include "tests/pdf/fixtures/TiffFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace dobrelant::services {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

// The largest pictures of each coding the roads take in CI, 48 megapixels each, made once for
// every road since making them takes seconds:
// - the largest photo a camera or an editor commonly saves: grain over broad shades, progressive,
//   every colour at full resolution (libjpeg holds 288 MB of coefficients for it), quality 90;
// - a blank page in one arithmetic-coded scan: a file of about 200 bytes, which no size of its data
//   vouches for, decoded a row at a time as its rows come.
struct LargePicture {
  const char* name;
  testing::JpegToMake jpeg;
};

const LargePicture kPictures[] = {
    {"ProgressivePhoto",
     {.width = kWidth, .height = kHeight, .quality = 90, .progressive = true, .fullColour = true,
      .pixels = testing::JpegToMake::Pixels::noise}},
    {"ArithmeticBlankPage",
     {.width = kWidth,
      .height = kHeight,
      .quality = 80,
      .arithmetic = true,
      .pixels = testing::JpegToMake::Pixels::flat}},
};

void PrintTo(const LargePicture& picture, std::ostream* out) { *out << picture.name; }

const std::vector<std::uint8_t>& bytesOf(const LargePicture& picture) {
  static std::map<std::string, std::vector<std::uint8_t>> made;
  auto& bytes = made[picture.name];
  if (bytes.empty()) bytes = testing::makeJpeg(picture.jpeg);
  return bytes;
}

bool checkedByQpdf(const fs::path& pdf) {
  return !testing::haveProgram("qpdf") || testing::runCommand("qpdf --check '" + pdf.string() + "' >/dev/null") == 0;
}

class LargePhoto : public ::testing::TestWithParam<LargePicture> {
 protected:
  // A fresh copy on every road: the document service re-compresses its pages in place.
  std::string photo() {
    const fs::path path = folder / "photo.jpg";
    testing::writeFile(path, bytesOf(GetParam()));
    return path.string();
  }

  dobrelant::testing::TempDir folder;
};

TEST_P(LargePhoto, LoadsWhole) {
  const auto image = graphics::loadImageFile(photo());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->bitmap()->width, kWidth);
  EXPECT_EQ(image->bitmap()->height, kHeight);
}

TEST_P(LargePhoto, BecomesAPdfAndATiffThroughTheDocumentService) {
  setenv("DOBRELANT_DOCUMENTS_DIR", (folder / "documents").c_str(), 1);
  fs::create_directories(folder / "out");
  Config::CaptureSupport::setOutputPath((folder / "out").string());
  ImgHelper& helper = ImgHelper::shared();
  const std::string pdf = (folder / "out" / "d.pdf").string();
  EXPECT_EQ(helper.BuildPdf({photo()}, pdf), "SUCCESS:::" + pdf) << ImgHelper::LastError();
  EXPECT_TRUE(checkedByQpdf(pdf));
  const std::string tiff = (folder / "out" / "d.tiff").string();
  EXPECT_EQ(helper.BuildTiff({photo()}, tiff), "SUCCESS:::" + tiff) << ImgHelper::LastError();
  EXPECT_TRUE(testing::everyTiffStripReadsBack(tiff));
}

// The builders' own page checks, given the photo as it is: the PDF writer proves its data by a
// decode and embeds it, the TIFF builder decodes it whole into its page.
TEST_P(LargePhoto, IsAPageOfBothBuildersAsItIs) {
  const ImageHelperHandle handle = ImageHelper_Init();
  std::string page = photo();
  char* pages[] = {page.data()};
  const fs::path pdf = folder / "out.pdf";
  EXPECT_EQ(ImageHelper_CreatePdfFileFromJpegArray(handle, folder.path().c_str(), pages, 1, pdf.c_str(), 200, 200, 40), 0)
      << native::lastDocumentFailure();
  EXPECT_TRUE(checkedByQpdf(pdf));
  const fs::path tiff = folder / "out.tif";
  EXPECT_EQ(ImageHelper_CreateTiffFileFromJpegArray(handle, folder.path().c_str(), pages, 1, tiff.c_str(), 200, 200, 40),
            0)
      << native::lastDocumentFailure();
  // Its directory, not its 48 megapixels decoded again: the page is the builder's own encode.
  std::string listing;
  if (testing::haveProgram("tiffinfo")) {
    EXPECT_EQ(testing::runCommand("tiffinfo '" + tiff.string() + "'", &listing), 0);
    EXPECT_NE(listing.find("Image Width: 8000 Image Length: 6000"), std::string::npos) << listing;
  }
  ImageHelper_UInit(handle);
}

// A file of `head`, then `holeBytes` zero bytes, then `tail`, the zeros left as a hole in the file
// so that they take no disk space.
void writeWithHole(const fs::path& path, const std::vector<std::uint8_t>& head, std::uint64_t holeBytes,
                   const std::vector<std::uint8_t>& tail) {
  testing::writeFile(path, head);
  const int file = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::pwrite(file, tail.data(), tail.size(), static_cast<off_t>(head.size() + holeBytes)),
            static_cast<ssize_t>(tail.size()));
  ::close(file);
}

// The CRC of `count` zero bytes, built up by doubling rather than read through.
uLong crcOfZeros(std::uint64_t count) {
  const std::uint8_t zero = 0;
  uLong crc = crc32(0, Z_NULL, 0);
  uLong run = crc32(0, &zero, 1);  // of `length` zeros
  for (std::uint64_t length = 1; count != 0; count >>= 1, length *= 2) {
    if (count & 1) crc = crc32_combine(crc, run, static_cast<z_off_t>(length));
    run = crc32_combine(run, run, static_cast<z_off_t>(length));
  }
  return crc;
}

// No file size is refused: a picture is decoded as its file is read, so a file past a gibibyte
// (the 138-megapixel 16-bit PNG a scanner writes, a 182-megapixel CMYK JPEG at quality 100) costs
// the memory of its picture. Here a small picture after a gigabyte and a bit of what its decoder
// passes over: zero bytes between two header segments of a JPEG, an ancillary chunk of a PNG.
TEST(LargeFile, APictureInAFileOfMoreThanAGibibyteLoads) {
  constexpr std::uint64_t kPadding = (std::uint64_t{1} << 30) + 4096;
  dobrelant::testing::TempDir folder;
  const auto jpeg = testing::makeJpeg({.width = 320, .height = 240});
  const auto tables = static_cast<std::ptrdiff_t>(testing::markerAt(jpeg, 0xDB));
  writeWithHole(folder / "photo.jpg", {jpeg.begin(), jpeg.begin() + tables}, kPadding,
                {jpeg.begin() + tables, jpeg.end()});

  const auto png = graphics::encodePNG(*graphics::decodeImage(jpeg));
  constexpr std::ptrdiff_t kAfterHeader = 8 + 25;  // the signature and the IHDR chunk
  const std::uint8_t type[] = {'p', 'r', 'V', 't'};
  const uLong crc = crc32_combine(crc32(0, type, sizeof type), crcOfZeros(kPadding), static_cast<z_off_t>(kPadding));
  const auto bigEndian = [](std::uint64_t value) {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                     static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  };
  std::vector<std::uint8_t> head(png.begin(), png.begin() + kAfterHeader);
  const auto length = bigEndian(kPadding);
  head.insert(head.end(), length.begin(), length.end());
  head.insert(head.end(), std::begin(type), std::end(type));
  std::vector<std::uint8_t> tail = bigEndian(crc);
  tail.insert(tail.end(), png.begin() + kAfterHeader, png.end());
  writeWithHole(folder / "scan.png", head, kPadding, tail);

  for (const char* name : {"photo.jpg", "scan.png"}) {
    SCOPED_TRACE(name);
    ASSERT_GT(fs::file_size(folder / name), kPadding);
    const auto image = graphics::loadImageFile(folder / name);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitmap()->width, 320);
    EXPECT_EQ(image->bitmap()->height, 240);
  }
}

// The largest pages the settings describe, 200 megapixels, are made and go into a PDF: a layout of
// more pixels (200 x 200 inches at 100 dpi, A0 at 600 dpi) gives the largest page of its shape
// instead of a page no compression can make. The page is drawn into the encoder a band at a time.
TEST(LargestPage, TheLargestPageTheSettingsDescribeIsMadeAndBuilt) {
  struct Case {
    const char* name;
    ResizeMode mode;
    DPI dpi;
    LayoutType layout;  // custom: 200 x 200 inches
    const char* size;   // as exiftool reads it from the page
    const char* pdfPage;
  };
  const Case cases[] = {
      {"200 x 200 inches at 100 dpi, padded", ResizeMode::aspectFitPadded, DPI::dpi100, LayoutType::custom,
       "14142 14142", "Page size:       10182.2 x 10182.2 pts"},
      {"A0 at 600 dpi, stretched", ResizeMode::stretch, DPI::dpi600, LayoutType::a0, "11893 16815",
       "Page size:       1427.16 x 2017.8 pts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dobrelant::testing::TempDir folder;
    setenv("DOBRELANT_DOCUMENTS_DIR", (folder / "documents").c_str(), 1);
    fs::create_directories(folder / "out");
    Config::CaptureSupport::setOutputPath((folder / "out").string());
    ImgHelper& helper = ImgHelper::shared();
    helper.SetDPI(c.dpi);
    if (c.layout == LayoutType::custom) {
      helper.SetCustomLayOut(200, 200);
    } else {
      helper.SetPageLayout(c.layout);
    }
    helper.SetResizeMode(c.mode);
    const fs::path photo = folder / "photo.jpg";
    testing::writeFile(photo, testing::makeJpeg({.width = 300, .height = 420}));
    const std::string pdf = (folder / "out" / "d.pdf").string();
    EXPECT_EQ(helper.BuildPdf({photo.string()}, pdf), "SUCCESS:::" + pdf) << ImgHelper::LastError();
    EXPECT_TRUE(checkedByQpdf(pdf));
    std::string report;
    if (testing::haveProgram("exiftool")) {
      EXPECT_EQ(testing::runCommand("exiftool -s3 -p '$ImageWidth $ImageHeight' '" + photo.string() + "'", &report), 0);
      EXPECT_EQ(report.substr(0, report.find('\n')), c.size);
    }
    if (testing::haveProgram("pdfinfo")) {
      EXPECT_EQ(testing::runCommand("pdfinfo '" + pdf + "'", &report), 0);
      EXPECT_NE(report.find(c.pdfPage), std::string::npos) << report;
    }
  }
  ImgHelper::shared().SetDPI(DPI::dpi200);
  ImgHelper::shared().SetPageLayout(LayoutType::a4);
  ImgHelper::shared().SetResizeMode(ResizeMode::aspectFit);
}

INSTANTIATE_TEST_SUITE_P(Pictures, LargePhoto, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dobrelant::services
