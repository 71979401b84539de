#include <gtest/gtest.h>

#include "native/bridge/IImageHelper.h"
#include "native/imagehelper/DocumentFailure.h"
#include "native/imagehelper/ImageHelper.h"
#include "tests/pdf/fixtures/DamagedJpegs.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/pdf/fixtures/PdfInspection.h"
#include "tests/documents/BuilderFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

class PdfBuilder : public BuilderFixture<ImageHelper_CreatePdfFileFromJpegArray> {
 protected:
  PdfBuilder() : BuilderFixture("out.pdf") {}
};

TEST_F(PdfBuilder, EmbedsEveryPageUnchanged) {
  const auto pages = writeJpegPages(dir.path(), pagesOfKinds({3, 1, 3}));
  ASSERT_EQ(build(pages), 0);
  const auto pdf = PdfInspection::read(output());
  EXPECT_TRUE(pdf.offsetsPointAtObjects());
  for (const auto& page : pages) {
    const auto jpeg = readFile(page);
    EXPECT_NE(pdf.bytes.find(std::string(jpeg.begin(), jpeg.end())), std::string::npos) << page;
  }
  std::string report;
  if (checkWith("qpdf", "--check " + output().string(), &report) >= 0) {
    EXPECT_NE(report.find("No syntax or stream encoding errors"), std::string::npos) << report;
  }
  if (checkWith("pdfinfo", output().string(), &report) >= 0) {
    EXPECT_NE(report.find("Pages:           3"), std::string::npos) << report;
  }
}

TEST_F(PdfBuilder, IgnoresResolutionAndQuality) {
  const auto pages = writeJpegPages(dir.path(), pagesOfKinds({3, 1}));
  ASSERT_EQ(build(pages, 100, 100, 0), 0);
  const auto first = PdfInspection::read(output());
  ASSERT_EQ(build(pages, 600, 600, 2), 0);
  const auto second = PdfInspection::read(output());
  EXPECT_EQ(first.offsets, second.offsets);
  EXPECT_EQ(first.object(7), second.object(7));
}

TEST_F(PdfBuilder, FailsForEveryBadInput) {
  auto pages = writeJpegPages(dir.path(), pagesOfKinds({3}));
  JpegToMake exif;
  exif.jfif = false;
  writeFile(dir / "exif.jpg", makeJpeg(exif));
  writeFile(dir / "image.png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
  for (const std::string bad : {"exif.jpg", "image.png", "missing.jpg"}) {
    EXPECT_NE(build({pages[0], (dir / bad).string()}), 0) << bad;
  }
  EXPECT_NE(build({}), 0);
  std::vector<char*> missingEntry = {nullptr};
  EXPECT_NE(ImageHelper_CreatePdfFileFromJpegArray(handle, dir.path().c_str(), missingEntry.data(), 1, output().c_str(),
                                                   200, 200, 40),
            0);
}

TEST_F(PdfBuilder, SaysWhyAPageThatOpensElsewhereWasRefused) {
  auto damaged = makeJpeg(JpegToMake{.width = 160, .height = 120});
  damagesOnlyADecodeFinds().front().apply(damaged);
  writeFile(dir / "damaged.jpg", damaged);
  writeFile(dir / "cmyk.jpg", makeJpeg(JpegToMake{.components = 4}));
  EXPECT_NE(build({(dir / "damaged.jpg").string()}), 0);
  EXPECT_NE(dobrelant::native::lastDocumentFailure().find("damaged.jpg: its image data is damaged"), std::string::npos)
      << dobrelant::native::lastDocumentFailure();
  EXPECT_NE(build({(dir / "cmyk.jpg").string()}), 0);
  EXPECT_NE(dobrelant::native::lastDocumentFailure().find("cmyk.jpg: its colours are neither grey nor RGB"),
            std::string::npos)
      << dobrelant::native::lastDocumentFailure();
}

TEST_F(PdfBuilder, RefusesAFolderItCannotWorkInBeforeTouchingTheOutput) {
  auto pages = writeJpegPages(dir.path(), pagesOfKinds({3}));
  std::vector<char*> pointers = {pages[0].data()};
  EXPECT_NE(ImageHelper_CreatePdfFileFromJpegArray(handle, (dir / "missing").c_str(), pointers.data(), 1,
                                                   output().c_str(), 200, 200, 40),
            0);
  EXPECT_FALSE(std::filesystem::exists(output()));
  EXPECT_NE(ImageHelper_CreatePdfFileFromJpegArray(handle, dir.path().c_str(), pointers.data(), 1,
                                                   (dir / "no-folder" / "out.pdf").c_str(), 200, 200, 40),
            0);
}

// A page 14400 points wide, PDF's largest, is built; one pixel more refuses the build, and the
// document already at the output stays as it was.
TEST_F(PdfBuilder, TakesPagesUpToTheLargestSidePdfAllows) {
  writeFile(dir / "largest.jpg", makeJpeg({.width = 14400, .height = 16, .components = 1, .xDensity = 72, .yDensity = 72}));
  writeFile(dir / "wider.jpg", makeJpeg({.width = 14401, .height = 16, .components = 1, .xDensity = 72, .yDensity = 72}));
  ASSERT_EQ(build({(dir / "largest.jpg").string()}), 0);
  std::string report;
  if (checkWith("pdfinfo", output().string(), &report) >= 0) {
    EXPECT_NE(report.find("Page size:       14400 x 16 pts"), std::string::npos) << report;
  }
  const auto built = readFile(output());
  EXPECT_NE(build({(dir / "wider.jpg").string()}), 0);
  EXPECT_EQ(readFile(output()), built);
}

// White progressive pages in the fewest scans hold barely more scan data than the bit a block that
// proves their coefficient store; the builder proves its pages on several threads first and then
// adds them, and takes both, a grey one and a colour one, into a document that checks clean.
TEST_F(PdfBuilder, TakesProgressivePagesCodedAtABitABlock) {
  const auto flat = JpegToMake::Pixels::flat;
  const auto pages = writeJpegPages(
      dir.path(), {{.width = 5000, .height = 5000, .components = 1, .quality = 75, .dcThenAcScans = true, .pixels = flat},
                   {.width = 3400, .height = 3400, .quality = 75, .dcThenAcScans = true, .pixels = flat}});
  ASSERT_EQ(build(pages), 0);
  std::string report;
  if (checkWith("qpdf", "--check " + output().string(), &report) >= 0) {
    EXPECT_NE(report.find("No syntax or stream encoding errors"), std::string::npos) << report;
  }
  if (checkWith("pdfinfo", output().string(), &report) >= 0) {
    EXPECT_NE(report.find("Pages:           2"), std::string::npos) << report;
  }
}

TEST(PdfBridge, TheMessageBuildsThroughTheSharedHandle) {
  TempDir dir;
  dobrelant::native::IImageHelper bridge;
  const auto pages = writeJpegPages(dir.path(), pagesOfKinds({1, 3}));
  EXPECT_EQ(bridge.createPDFFile(dir.path().string(), pages, (dir / "bridge.pdf").string(), 200, 200, 40), 0);
  EXPECT_TRUE(PdfInspection::read(dir / "bridge.pdf").offsetsPointAtObjects());
  EXPECT_NE(bridge.createPDFFile(dir.path().string(), {}, (dir / "empty.pdf").string(), 200, 200, 40), 0);
}

}  // namespace
