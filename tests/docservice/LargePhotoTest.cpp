#include <gtest/gtest.h>

#include <cstdlib>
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

// The largest photo a camera or an editor commonly saves: 48 megapixels of grain over broad shades,
// progressive, every colour at full resolution (libjpeg holds 288 MB of coefficients for it),
// quality 90. Made once for every road, since making it takes seconds.
const std::vector<std::uint8_t>& largePhoto() {
  static const auto bytes = testing::makeJpeg({.width = kWidth,
                                               .height = kHeight,
                                               .quality = 90,
                                               .progressive = true,
                                               .fullColour = true,
                                               .pixels = testing::JpegSpec::Pixels::noise});
  return bytes;
}

bool checkedByQpdf(const fs::path& pdf) {
  return !testing::haveProgram("qpdf") || testing::runCommand("qpdf --check '" + pdf.string() + "' >/dev/null") == 0;
}

class LargePhoto : public ::testing::Test {
 protected:
  // A fresh copy on every road: the document service re-compresses its pages in place.
  std::string photo() {
    const fs::path path = folder / "photo.jpg";
    testing::writeFile(path, largePhoto());
    return path.string();
  }

  dobrelant::testing::TempDir folder;
};

TEST_F(LargePhoto, LoadsWhole) {
  const auto image = graphics::loadImageFile(photo());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->bitmap()->width, kWidth);
  EXPECT_EQ(image->bitmap()->height, kHeight);
}

TEST_F(LargePhoto, BecomesAPdfAndATiffThroughTheDocumentService) {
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
TEST_F(LargePhoto, IsAPageOfBothBuildersAsItIs) {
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

}  // namespace
}  // namespace dobrelant::services
