#include <gtest/gtest.h>

#include <tiffio.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>

#include "native/pdf/i2pdf.h"
#include "native/pdf/pdf_document.h"
#include "tests/pdf/fixtures/JpegFixtures.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/pdf/fixtures/TiffFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

const i2pdf_page* lastPage(const i2pdf_doc* doc) { return reinterpret_cast<const i2pdf_page*>(doc->pages.prev); }

struct PageSize {
  int widthCpt, heightCpt;  // hundredths of a point
};

// Makes a one-page document at `output` from the page that `add` adds, and answers the page's size
// as the writer recorded it; nothing when the add was refused (its code in `refusal`).
std::optional<PageSize> makeOnePage(const std::filesystem::path& output, const std::function<int(i2pdf_doc*)>& add,
                                    int* refusal = nullptr) {
  int code = -1;
  i2pdf_doc* doc = i2pdf_newfile(0, output.c_str(), &code);
  EXPECT_NE(doc, nullptr);
  if (doc == nullptr) return std::nullopt;
  const int added = add(doc);
  if (refusal != nullptr) *refusal = added;
  std::optional<PageSize> size;
  if (added == 0) {
    size = PageSize{lastPage(doc)->width_cpt, lastPage(doc)->height_cpt};
    EXPECT_EQ(i2pdf_makefile(doc), 0);
  } else {
    EXPECT_EQ(i2pdf_makefile(doc), I2PDF_ERR_NO_PAGES);
  }
  EXPECT_EQ(i2pdf_endfile(&doc), 0);
  return size;
}

// qpdf finds the file sound and pdfinfo reads the page at the recorded size (when they are installed).
void expectReadersShow(const std::filesystem::path& pdf, PageSize size) {
  std::string report;
  if (checkWith("qpdf", "--check '" + pdf.string() + "'", &report) >= 0) {
    EXPECT_NE(report.find("No syntax or stream encoding errors"), std::string::npos) << report;
  }
  if (checkWith("pdfinfo", "'" + pdf.string() + "'", &report) >= 0) {
    const size_t at = report.find("Page size:");
    ASSERT_NE(at, std::string::npos) << report;
    double width = 0, height = 0;
    ASSERT_EQ(sscanf(report.c_str() + at, "Page size: %lf x %lf pts", &width, &height), 2) << report;
    EXPECT_NEAR(width, size.widthCpt / 100.0, 0.006) << report;
    EXPECT_NEAR(height, size.heightCpt / 100.0, 0.006) << report;
  }
}

// Makes a one-page document over an earlier file at `pdf` and checks the outcome: a page of the
// expected size that the readers show, or a refusal that leaves the earlier file as it was.
void expectPageOrRefusal(const std::filesystem::path& pdf, const std::function<int(i2pdf_doc*)>& add,
                         const std::optional<PageSize>& expected) {
  const std::vector<std::uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  writeFile(pdf, earlier);
  int refusal = -1;
  const auto size = makeOnePage(pdf, add, &refusal);
  if (!expected) {
    EXPECT_FALSE(size);
    EXPECT_EQ(refusal, I2PDF_ERR_INVALID);
    EXPECT_EQ(readFile(pdf), earlier);
    return;
  }
  ASSERT_TRUE(size);
  EXPECT_EQ(size->widthCpt, expected->widthCpt);
  EXPECT_EQ(size->heightCpt, expected->heightCpt);
  expectReadersShow(pdf, *size);
}

// 79 dots per centimetre are 200.66 dots per inch: 800 x 600 pixels make a page of 287 x 215 points,
// whether a JPEG's JFIF density (unit 2) or a TIFF page's resolution (unit 3) says so. Without a
// unit, or in inches, the density stays dots per inch.
TEST(PdfPageSize, DensityCountsDotsPerItsUnit) {
  struct Case {
    bool tiff;
    int unit;
    PageSize expected;
  };
  const PageSize inInches{72911, 54683}, inCentimetres{28705, 21528};
  const Case cases[] = {{false, 0, inInches}, {false, 1, inInches}, {false, 2, inCentimetres},
                        {true, 1, inInches},  {true, 2, inInches},  {true, 3, inCentimetres}};
  TempDir dir;
  for (const Case& c : cases) {
    const std::string name = std::string(c.tiff ? "tiff" : "jpeg") + "unit" + std::to_string(c.unit);
    SCOPED_TRACE(name);
    const auto page = dir / (name + (c.tiff ? ".tif" : ".jpg"));
    if (c.tiff) {
      writeTiff(page, {TiffPageToWrite{.width = 800, .height = 600, .compression = COMPRESSION_JPEG, .xResolution = 79,
                                    .yResolution = 79, .resolutionUnit = c.unit}});
    } else {
      writeFile(page, makeJpeg({.width = 800, .height = 600, .xDensity = 79, .yDensity = 79, .densityUnit = c.unit}));
    }
    const auto pdf = dir / (name + ".pdf");
    const auto size = makeOnePage(pdf, [&](i2pdf_doc* doc) {
      return c.tiff ? i2pdf_addpages(doc, page.c_str(), 1, 1, 0) : i2pdf_addjpeg(doc, page.c_str(), 0);
    });
    ASSERT_TRUE(size);
    EXPECT_EQ(size->widthCpt, c.expected.widthCpt);
    EXPECT_EQ(size->heightCpt, c.expected.heightCpt);
    expectReadersShow(pdf, *size);
  }
}

// Dots per centimetre below the 72 dots per inch that count as a real density (28 per centimetre
// is 71.1 per inch) give way to the default resolution, as such densities in inches do; 29 per
// centimetre (73.7 per inch) are the page's own.
TEST(PdfPageSize, CentimetreDensitiesCountAsUsableByTheirDotsPerInch) {
  struct Case {
    int density;
    PageSize expected;
  };
  const Case cases[] = {{28, {800 * 7200 / I2PDF_DEFAULT_RESOLUTION, 600 * 7200 / I2PDF_DEFAULT_RESOLUTION}},
                        {29, {78197, 58647}}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.density) + " dots per centimetre");
    const auto page = dir / "page.jpg";
    writeFile(page,
              makeJpeg({.width = 800, .height = 600, .xDensity = c.density, .yDensity = c.density, .densityUnit = 2}));
    const auto size =
        makeOnePage(dir / "page.pdf", [&](i2pdf_doc* doc) { return i2pdf_addjpeg(doc, page.c_str(), 0); });
    ASSERT_TRUE(size);
    EXPECT_EQ(size->widthCpt, c.expected.widthCpt);
    EXPECT_EQ(size->heightCpt, c.expected.heightCpt);
  }
}

// Any default resolution is taken, but a page it would make smaller than 3 points a side (one of no
// area at INT_MAX) is refused like a resolution below 1, and the output the document would have
// replaced keeps what it held. Large pages stay: 1 dot per inch makes a page 72 times the pixels.
TEST(PdfPageSize, RefusesPagesBelowTheSmallestSideWhateverTheDefaultResolution) {
  struct Case {
    int resolution;
    std::optional<PageSize> expected;
  };
  // 64 pixels at 64 x 24 = 1536 dots per inch are exactly 3 points.
  const Case cases[] = {{INT_MAX, std::nullopt},
                        {1537, std::nullopt},
                        {1536, PageSize{300, 300}},
                        {1, PageSize{460800, 460800}},
                        {0, std::nullopt}};
  TempDir dir;
  const auto page = dir / "page.jpg";
  writeFile(page, makeJpeg({.width = 64, .height = 64, .xDensity = 0, .yDensity = 0}));
  for (const Case& c : cases) {
    SCOPED_TRACE("default resolution " + std::to_string(c.resolution));
    expectPageOrRefusal(
        dir / ("at" + std::to_string(c.resolution) + ".pdf"),
        [&](i2pdf_doc* doc) {
          EXPECT_EQ(i2pdf_set_jpeg_resolution(doc, c.resolution), 0);
          return i2pdf_addjpeg(doc, page.c_str(), 0);
        },
        c.expected);
  }
}

// The smallest side holds whichever density made the page: the JPEG's own, 200 dots per inch.
TEST(PdfPageSize, RefusesAPageItsOwnDensityMakesTooSmall) {
  TempDir dir;
  const auto narrow = dir / "narrow.jpg";
  writeFile(narrow, makeJpeg({.width = 8, .height = 64, .xDensity = 200, .yDensity = 200}));
  int refusal = -1;
  EXPECT_FALSE(makeOnePage(
      dir / "narrow.pdf", [&](i2pdf_doc* doc) { return i2pdf_addjpeg(doc, narrow.c_str(), 0); }, &refusal));
  EXPECT_EQ(refusal, I2PDF_ERR_INVALID);
}

// Every kind of page lies within the 3 to 14400 points a side that PDF allows, or is refused as
// one below 3 points is, and the output the document would have replaced keeps what it held. The
// sides at both ends are in the file as recorded; a side whose size in hundredths of a point is
// beyond 32 bits (300000 pixels at 1 dot per inch) is refused too, not wrapped around.
TEST(PdfPageSize, EveryKindOfPageLiesWithinTheSidesPdfAllows) {
  enum class Kind { jpeg, tiffJpeg, bilevel, bilevelStrips };
  struct Case {
    int width, height, resolution;
    std::optional<PageSize> expected;
  };
  const Case cases[] = {
      {200, 8, 1, PageSize{1440000, 57600}},  // 14400 points wide
      {201, 8, 1, std::nullopt},
      {8, 200, 1, PageSize{57600, 1440000}},
      {8, 201, 1, std::nullopt},
      {16, 64, 384, PageSize{300, 1200}},  // 3 points wide
      {16, 64, 385, std::nullopt},
      {16, 16, 1000, std::nullopt},  // 1.15 points a side
      {800, 600, 1, std::nullopt},   // 57600 points wide
      {300000, 8, 1, std::nullopt},  // 2.16e9 hundredths of a point wide
  };
  const std::pair<Kind, const char*> kinds[] = {{Kind::jpeg, "jpeg"},
                                                {Kind::tiffJpeg, "tiff jpeg"},
                                                {Kind::bilevel, "bilevel"},
                                                {Kind::bilevelStrips, "bilevel in strips"}};
  TempDir dir;
  for (const auto& [kind, kindName] : kinds) {
    for (const Case& c : cases) {
      // JPEG cannot hold a side above 65535 pixels.
      const bool bilevel = kind == Kind::bilevel || kind == Kind::bilevelStrips;
      if (!bilevel && c.width > 65535) continue;
      const std::string name = std::string(kindName) + " " + std::to_string(c.width) + "x" +
                               std::to_string(c.height) + " at " + std::to_string(c.resolution) + " dpi";
      SCOPED_TRACE(name);
      const auto page = dir / (kind == Kind::jpeg ? "page.jpg" : "page.tif");
      const auto resolution = static_cast<float>(c.resolution);
      if (kind == Kind::jpeg) {
        // No density of its own: the page takes the document's default resolution.
        writeFile(page, makeJpeg({.width = c.width, .height = c.height, .components = 1, .xDensity = 0, .yDensity = 0}));
      } else {
        writeTiff(page, {{.width = c.width,
                          .height = c.height,
                          .bitsPerSample = bilevel ? 1 : 8,
                          .compression = bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_JPEG,
                          .photometric = bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK,
                          .rowsPerStrip = kind == Kind::bilevelStrips ? 4 : 0,
                          .xResolution = resolution,
                          .yResolution = resolution}});
      }
      expectPageOrRefusal(
          dir / "page.pdf",
          [&](i2pdf_doc* doc) {
            if (kind != Kind::jpeg) return i2pdf_addpages(doc, page.c_str(), 1, 1, 0);
            EXPECT_EQ(i2pdf_set_jpeg_resolution(doc, c.resolution), 0);
            return i2pdf_addjpeg(doc, page.c_str(), 0);
          },
          c.expected);
    }
  }
}

}  // namespace
