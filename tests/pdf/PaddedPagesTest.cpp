#include <gtest/gtest.h>

#include <string>

#include "native/pdf/i2pdf.h"
#include "tests/pdf/fixtures/DamagedJpegs.h"
#include "tests/pdf/fixtures/JpegFixtures.h"
#include "tests/pdf/fixtures/SoundPdf.h"
#include "tests/support/TempDir.h"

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
  expectSoundPdf(dir / "out.pdf", pages);
}

}  // namespace
