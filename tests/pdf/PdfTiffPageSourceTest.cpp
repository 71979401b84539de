#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <filesystem>
#include <random>
#include <regex>

#include "native/pdf/i2pdf.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/pdf/fixtures/TiffFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;
namespace fs = std::filesystem;

// The TIFF pages the writer converts while it makes the document, reading their file again then:
// pages of JPEG strips are rebuilt into one stream, bilevel pages of several strips are merged.
struct TiffKind {
  const char* name;
  TiffPageToWrite (*page)(int width, int height);
};

TiffPageToWrite jpegStrips(int width, int height) {
  TiffPageToWrite page;
  page.width = width;
  page.height = height;
  page.compression = COMPRESSION_JPEG;
  page.rowsPerStrip = 16;
  return page;
}

TiffPageToWrite colourJpegStrips(int width, int height) {
  TiffPageToWrite page = jpegStrips(width, height);
  page.samples = 3;
  page.photometric = PHOTOMETRIC_YCBCR;
  return page;
}

TiffPageToWrite bilevelStrips(int width, int height) {
  TiffPageToWrite page;
  page.width = width;
  page.height = height;
  page.bitsPerSample = 1;
  page.compression = COMPRESSION_CCITTFAX4;
  page.photometric = PHOTOMETRIC_MINISWHITE;
  page.rowsPerStrip = 16;
  return page;
}

const TiffKind kConvertedKinds[] = {{"JPEG strips", jpegStrips}, {"bilevel strips", bilevelStrips}};

class PdfTiffPageSource : public ::testing::Test {
 protected:
  // A new document over the same output, the last one ended first.
  void startDocument() {
    endDocument();
    int code = -1;
    doc = i2pdf_newfile(0, (dir / "out.pdf").c_str(), &code);
    ASSERT_NE(doc, nullptr);
  }
  void endDocument() {
    if (doc != nullptr) {
      EXPECT_EQ(i2pdf_endfile(&doc), 0);
    }
  }
  void TearDown() override { endDocument(); }
  TempDir dir;
  i2pdf_doc* doc = nullptr;
};

TEST_F(PdfTiffPageSource, AConvertedPageReplacedAfterItsAddIsRefused) {
  struct Replacement {
    const char* name;
    void (*put)(const fs::path& path, const TiffKind& kind);
  };
  const Replacement replacements[] = {
      {"by a larger page", [](const fs::path& path, const TiffKind& kind) {
         writeTiff(path.string() + ".next", {kind.page(320, 240)});
         fs::rename(path.string() + ".next", path);
       }},
      // Opening it would wait for a writer that never comes.
      {"by a FIFO", [](const fs::path& path, const TiffKind&) {
         ASSERT_EQ(mkfifo((path.string() + ".next").c_str(), 0600), 0);
         fs::rename(path.string() + ".next", path);
       }},
  };
  for (const TiffKind& kind : kConvertedKinds) {
    for (const Replacement& replacement : replacements) {
      SCOPED_TRACE(std::string(kind.name) + " replaced " + replacement.name);
      startDocument();
      const fs::path path = dir / "page.tif";
      fs::remove(path);
      writeTiff(path, {kind.page(64, 48)});
      ASSERT_EQ(i2pdf_addpages(doc, path.c_str(), 0, 0, 0), 0);
      replacement.put(path, kind);
      EXPECT_EQ(i2pdf_makefile(doc), I2PDF_ERR_OPEN);
      EXPECT_EQ(static_cast<std::uint32_t>(i2pdf_last_error(doc) >> 32), static_cast<std::uint32_t>(I2PDF_STEP_MAKE));
    }
  }
}

// Overwrites 400 bytes in the middle of the page's largest strip.
void damageLargestStrip(const fs::path& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  uint64_t* offsets = nullptr;
  uint64_t* counts = nullptr;
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts));
  uint32_t largest = 0;
  for (uint32_t s = 1; s < TIFFNumberOfStrips(tif); ++s) {
    if (counts[s] > counts[largest]) largest = s;
  }
  const uint64_t offset = offsets[largest];
  const uint64_t count = counts[largest];
  TIFFClose(tif);
  ASSERT_GT(count, 1000U);
  auto bytes = readFile(path);
  std::mt19937 noise(7);
  for (uint64_t i = offset + count / 2 - 200; i < offset + count / 2 + 200; ++i) {
    bytes[i] = static_cast<std::uint8_t>(noise());
  }
  writeFile(path, bytes);
}

TEST_F(PdfTiffPageSource, APageOfDamagedJpegStripsIsRefused) {
  startDocument();
  writeTiff(dir / "page.tif", {jpegStrips(640, 480)});
  damageLargestStrip(dir / "page.tif");
  ASSERT_EQ(i2pdf_addpages(doc, (dir / "page.tif").c_str(), 0, 0, 0), 0);
  EXPECT_EQ(i2pdf_makefile(doc), I2PDF_ERR_EXTRACT);
  EXPECT_EQ(static_cast<std::uint32_t>(i2pdf_last_error(doc) >> 32), static_cast<std::uint32_t>(I2PDF_STEP_MAKE));
}

// The checks above must pass every intact page of each kind; other tools read the result.
TEST_F(PdfTiffPageSource, IntactConvertedPagesBuild) {
  startDocument();
  writeTiff(dir / "pages.tif", {jpegStrips(640, 480), colourJpegStrips(320, 240), bilevelStrips(200, 100),
                                bilevelStrips(200, 16)});
  ASSERT_EQ(i2pdf_addpages(doc, (dir / "pages.tif").c_str(), 0, 0, 0), 0);
  ASSERT_EQ(i2pdf_makefile(doc), 0);
  endDocument();
  const std::string out = (dir / "out.pdf").string();
  std::string report;
  if (checkWith("qpdf", "--check " + out, &report) >= 0) {
    EXPECT_NE(report.find("No syntax or stream encoding errors"), std::string::npos) << report;
  }
  if (checkWith("pdfinfo", out, &report) >= 0) {
    EXPECT_TRUE(std::regex_search(report, std::regex("Pages: +4\n"))) << report;
  }
}

}  // namespace
