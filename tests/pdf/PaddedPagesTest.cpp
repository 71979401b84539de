#include <gtest/gtest.h>

#include <string>

#include "native/pdf/i2pdf.h"
#include "tests/pdf/fixtures/DamagedJpegs.h"
#include "tests/pdf/fixtures/JpegFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace {

using namespace dobrelant::testing;

// The writer checks every page by walking its segments and decoding it; padding that changes no
// pixel passes both, while damage beside it is still refused.
TEST(PdfPaddedPages, PaddedPagesAreAddedAndDamagedOnesBesideThemRefused) {
  TempDir dir;
  int code = -1;
  i2pdf_doc* doc = i2pdf_newfile(0, (dir / "out.pdf").c_str(), &code);
  ASSERT_NE(doc, nullptr);
  int pages = 0;
  for (const bool progressive : {false, true}) {
    for (const auto& padding : paddingsThatChangeNoPixel()) {
      SCOPED_TRACE(std::string(padding.name) + (progressive ? ", progressive" : ", baseline"));
      auto bytes = makeJpeg(JpegToMake{.width = 160, .height = 120, .progressive = progressive});
      padding.apply(bytes);
      const auto page = dir / ("padded" + std::to_string(pages) + ".jpg");
      writeFile(page, bytes);
      EXPECT_EQ(i2pdf_addjpeg(doc, page.c_str(), 0), 0);
      ++pages;
    }
  }
  for (const auto& damage : damagesOnlyADecodeFinds()) {
    SCOPED_TRACE(damage.name);
    auto bytes = makeJpeg(JpegToMake{.width = 160, .height = 120});
    damage.apply(bytes);
    writeFile(dir / "damaged.jpg", bytes);
    EXPECT_EQ(i2pdf_addjpeg(doc, (dir / "damaged.jpg").c_str(), 0), I2PDF_ERR_INVALID);
  }
  EXPECT_EQ(i2pdf_makefile(doc), 0);
  EXPECT_EQ(i2pdf_endfile(&doc), 0);
  if (haveProgram("qpdf")) {
    std::string report;
    EXPECT_EQ(runCommand("qpdf --check '" + (dir / "out.pdf").string() + "'", &report), 0) << report;
    EXPECT_NE(report.find("No syntax or stream encoding errors"), std::string::npos) << report;
  }
  if (haveProgram("pdfinfo")) {
    std::string info;
    ASSERT_EQ(runCommand("pdfinfo '" + (dir / "out.pdf").string() + "'", &info), 0);
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(at + 6)), pages) << info;
  }
}

}  // namespace
