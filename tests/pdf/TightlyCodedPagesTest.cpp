#include <gtest/gtest.h>

#include <string>

#include "native/pdf/i2pdf.h"
#include "tests/pdf/fixtures/JpegFixtures.h"
#include "tests/pdf/fixtures/SoundPdf.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

// White pages in the fewest progressive scans: their scans hold barely more than the bit a block
// that proves their coefficient store (over the 32 MiB taken unproven), so the proof must count
// every byte of them, the bytes of a file's last short read among them. One file is read whole in
// the first read libjpeg makes; the other ends in a short read after full ones.
TEST(PdfTightlyCodedPages, ProgressivePagesCodedAtABitABlockAreTakenAndTheDocumentChecksClean) {
  struct Case {
    const char* name;
    JpegToMake picture;
  };
  const Case cases[] = {
      {"3400 x 3400, smaller than one read",
       {.width = 3400, .height = 3400, .quality = 75, .dcThenAcScans = true, .pixels = JpegToMake::Pixels::flat}},
      {"5000 x 5000, ending in a short read",
       {.width = 5000, .height = 5000, .quality = 75, .dcThenAcScans = true, .pixels = JpegToMake::Pixels::flat}},
  };
  TempDir dir;
  int code = -1;
  i2pdf_doc* doc = i2pdf_newfile(0, (dir / "out.pdf").c_str(), &code);
  ASSERT_NE(doc, nullptr);
  int pages = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto page = dir / ("page" + std::to_string(pages) + ".jpg");
    writeFile(page, makeJpeg(c.picture));
    EXPECT_EQ(i2pdf_addjpeg(doc, page.c_str(), 0), 0);
    ++pages;
  }
  ASSERT_EQ(i2pdf_makefile(doc), 0);
  ASSERT_EQ(i2pdf_endfile(&doc), 0);
  expectSoundPdf(dir / "out.pdf", pages);
}

}  // namespace
