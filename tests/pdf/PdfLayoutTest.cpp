#include <gtest/gtest.h>

#include <regex>

#include "native/pdf/i2pdf.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/pdf/fixtures/PdfInspection.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace {

using namespace dobrelant::testing;

class PdfLayout : public ::testing::Test {
 protected:
  // Writes the pages into one PDF and reads it back by its cross-reference table.
  PdfInspection build(const std::vector<JpegToMake>& pictures, const std::string& bookmarks = {}) {
    const auto pages = writeJpegPages(dir.path(), pictures);
    int code = 0;
    i2pdf_doc* doc = i2pdf_newfile(0, output().c_str(), &code);
    EXPECT_NE(doc, nullptr);
    for (const auto& page : pages) EXPECT_EQ(i2pdf_addjpeg(doc, page.c_str(), 0), 0);
    if (!bookmarks.empty()) {
      writeFile(dir / "bookmarks.txt", std::vector<std::uint8_t>(bookmarks.begin(), bookmarks.end()));
      EXPECT_EQ(i2pdf_addbookmarks(doc, (dir / "bookmarks.txt").c_str(), nullptr), 0);
    }
    EXPECT_EQ(i2pdf_makefile(doc), 0);
    EXPECT_EQ(i2pdf_endfile(&doc), 0);
    PdfInspection pdf = PdfInspection::read(output());
    EXPECT_EQ(pdf.error, "");
    EXPECT_TRUE(pdf.offsetsPointAtObjects());
    return pdf;
  }
  std::filesystem::path output() const { return dir / "out.pdf"; }
  void expectIndependentChecksPass(int pages) {
    std::string report;
    const int qpdf = checkWith("qpdf", "--check " + output().string(), &report);
    if (qpdf >= 0) {
      EXPECT_EQ(qpdf, 0) << report;
    }
    const int info = checkWith("pdfinfo", output().string(), &report);
    if (info >= 0) {
      EXPECT_EQ(info, 0) << report;
      EXPECT_TRUE(std::regex_search(report, std::regex("Pages:\\s+" + std::to_string(pages) + "\\n"))) << report;
      EXPECT_TRUE(std::regex_search(report, std::regex("PDF version:\\s+1.4"))) << report;
    }
  }
  TempDir dir;
};

TEST_F(PdfLayout, OneColourPage) {
  const auto pdf = build(pagesOfKinds({3}));
  EXPECT_EQ(pdf.declaredEntries, 10);
  EXPECT_NE(pdf.trailer.find("<</Size 10/Info 3 0 R/Root 1 0 R /ID [<"), std::string::npos);
  EXPECT_EQ(pdf.object(1), "1 0 obj\n<</Type/Catalog/Pages 2 0 R/Metadata 4 0 R>>\nendobj");
  EXPECT_EQ(pdf.object(2), "2 0 obj\n<</Type/Pages/Kids [ 7 0 R ] /Count 1>>\nendobj");
  EXPECT_EQ(pdf.object(5), "5 0 obj\n[/ICCBased 6 0 R]\nendobj");
  EXPECT_EQ(pdf.object(6).rfind("6 0 obj\n<</Length ", 0), 0U);
  EXPECT_NE(pdf.object(6).find("/Filter/FlateDecode/N 3/Alternate/DeviceRGB>>\nstream\n"), std::string::npos);
  EXPECT_NE(pdf.object(7).find("/ColorSpace<</CS0 5 0 R>>/ProcSet[/PDF/ImageC]>>/Contents 8 0 R>>"), std::string::npos);
  EXPECT_NE(pdf.object(9).find("/ColorSpace 5 0 R/Length"), std::string::npos);
  EXPECT_EQ(pdf.bytes.find("OutputIntent"), std::string::npos);
  EXPECT_EQ(pdf.bytes.substr(0, 15), "%PDF-1.4\n%\xD2\xD3\xE2\xE3\n");
  EXPECT_EQ(pdf.bytes.substr(pdf.bytes.size() - 6), "\n%%EOF");
  expectIndependentChecksPass(1);
}

TEST_F(PdfLayout, OneGreyPageCarriesTheOutputIntent) {
  const auto pdf = build(pagesOfKinds({1}));
  EXPECT_EQ(pdf.declaredEntries, 10);
  EXPECT_EQ(pdf.object(1), "1 0 obj\n<</Type/Catalog/Pages 2 0 R/Metadata 4 0 R/OutputIntents[6 0 R]>>\nendobj");
  EXPECT_EQ(pdf.object(6),
            "6 0 obj\n<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(Apple RGB)/Info(Apple "
            "RGB)/DestOutputProfile 5 0 R>>\nendobj");
  EXPECT_EQ(pdf.object(5).rfind("5 0 obj\n<</N 3/Length ", 0), 0U);
  EXPECT_NE(pdf.object(7).find("/ProcSet [/PDF/ImageB]"), std::string::npos);
  EXPECT_NE(pdf.object(9).find("/ColorSpace /DeviceGray/Length"), std::string::npos);
  EXPECT_EQ(pdf.bytes.find("ICCBased"), std::string::npos);
  expectIndependentChecksPass(1);
}

TEST_F(PdfLayout, GreyThenColourNumbersBothKindsOfObjects) {
  const auto pdf = build(pagesOfKinds({1, 3}));
  EXPECT_EQ(pdf.declaredEntries, 15);
  EXPECT_NE(pdf.trailer.find("/Size 15/"), std::string::npos);
  EXPECT_NE(pdf.object(6).find("/Type/OutputIntent"), std::string::npos);
  EXPECT_EQ(pdf.object(7), "7 0 obj\n[/ICCBased 8 0 R]\nendobj");
  EXPECT_NE(pdf.object(9).find("/Type/Page/"), std::string::npos);
  EXPECT_NE(pdf.object(12).find("/CS0 7 0 R"), std::string::npos);
  EXPECT_EQ(pdf.object(2), "2 0 obj\n<</Type/Pages/Kids [ 9 0 R 12 0 R ] /Count 2>>\nendobj");
  expectIndependentChecksPass(2);
}

TEST_F(PdfLayout, SevenPagesGetTwoLeaves) {
  const auto pdf = build(pagesOfKinds(std::vector<int>(7, 3)));
  EXPECT_EQ(pdf.declaredEntries, 30);
  EXPECT_EQ(pdf.object(2), "2 0 obj\n<</Type/Pages/Kids [ 28 0 R 29 0 R ] /Count 7>>\nendobj");
  EXPECT_EQ(pdf.object(28), "28 0 obj\n<</Type/Pages/Parent 2 0 R/Kids [ 7 0 R 10 0 R 13 0 R 16 0 R 19 0 R 22 0 R ] /Count 6>>\nendobj");
  EXPECT_EQ(pdf.object(29), "29 0 obj\n<</Type/Pages/Parent 2 0 R/Kids [ 25 0 R ] /Count 1>>\nendobj");
  EXPECT_NE(pdf.object(25).find("/Parent 29 0 R"), std::string::npos);
  expectIndependentChecksPass(7);
}

TEST_F(PdfLayout, ThirtySevenPagesGetTwoLevelsUnderTheRoot) {
  const auto pdf = build(pagesOfKinds(std::vector<int>(37, 1)));
  // Objects 5 and 6 output intent, 7..117 pages, 118..124 leaves, 125 and 126 the second level.
  EXPECT_EQ(pdf.declaredEntries, 127);
  EXPECT_EQ(pdf.object(2), "2 0 obj\n<</Type/Pages/Kids [ 125 0 R 126 0 R ] /Count 37>>\nendobj");
  EXPECT_EQ(pdf.object(125),
            "125 0 obj\n<</Type/Pages/Parent 2 0 R/Kids [ 118 0 R 119 0 R 120 0 R 121 0 R 122 0 R 123 0 R ] /Count 36>>\nendobj");
  EXPECT_EQ(pdf.object(126), "126 0 obj\n<</Type/Pages/Parent 2 0 R/Kids [ 124 0 R ] /Count 1>>\nendobj");
  EXPECT_NE(pdf.object(124).find("/Parent 126 0 R/Kids [ 115 0 R ] /Count 1"), std::string::npos);
  EXPECT_NE(pdf.object(118).find("/Parent 125 0 R"), std::string::npos);
  expectIndependentChecksPass(37);
}

TEST_F(PdfLayout, PageSizeComesFromTheDensity) {
  JpegToMake a4;
  a4.width = 1653;
  a4.height = 2338;
  a4.xDensity = a4.yDensity = 200;
  const auto pdf = build({a4});
  EXPECT_NE(pdf.object(7).find("/MediaBox[ 0 0 595.08 841.68 ]"), std::string::npos);
  EXPECT_EQ(pdf.object(8), "8 0 obj\n<</Length 36>>\nstream\nq\n595.08 0 0 841.68 0 0 cm\n/Im1 Do\nQ\nendstream\nendobj");
  EXPECT_NE(pdf.object(9).find("/Width 1653/Height 2338/BitsPerComponent 8/Filter/DCTDecode"), std::string::npos);
  const auto image = readFile(dir / "page1.jpg");
  EXPECT_NE(pdf.object(9).find("/Length " + std::to_string(image.size()) + ">>\nstream\n"), std::string::npos);
  expectIndependentChecksPass(1);
}

TEST_F(PdfLayout, PagesRenderAtTheirPixelSize) {
  JpegToMake grey;
  grey.width = 400;
  grey.height = 300;
  grey.components = 1;
  JpegToMake colour = grey;
  colour.components = 3;
  colour.width = 300;
  colour.height = 200;
  build({grey, colour});
  std::string report;
  const int status = checkWith("pdftoppm", "-r 200 -png " + output().string() + " " + (dir / "page").string(), &report);
  if (status < 0) GTEST_SKIP() << "pdftoppm is not installed";
  ASSERT_EQ(status, 0) << report;
  EXPECT_EQ(pngSize(dir / "page-1.png"), std::make_pair(400, 300));
  EXPECT_EQ(pngSize(dir / "page-2.png"), std::make_pair(300, 200));
}

TEST_F(PdfLayout, OutlineObjectsAreNumberedAfterTheIntent) {
  const auto pdf = build(pagesOfKinds({1, 3, 3, 3, 3}), "1=Intro\n2=\tPart A\n3=\t\tDetail\n4=\tPart B\n5=End\n");
  // 5 and 6 output intent, 7 Outlines, 8..12 items, 13 and 14 colour space, pages from 15.
  EXPECT_EQ(pdf.declaredEntries, 15 + 15);
  EXPECT_EQ(pdf.object(1),
            "1 0 obj<</Type/Catalog/Pages 2 0 R/Metadata 4 0 R/OutputIntents[6 0 R]/Outlines 7 0 "
            "R/PageMode/UseOutlines>>\nendobj");
  EXPECT_EQ(pdf.object(7), "7 0 obj<</Count 5/First 8 0 R/Last 12 0 R>>\nendobj");
  EXPECT_EQ(pdf.object(8),
            "8 0 obj<</Title (Intro)/Parent 7 0 R/Dest [15 0 R /XYZ null null null]/Count 3/Next 12 0 R/First 9 0 "
            "R/Last 11 0 R>>\nendobj");
  EXPECT_EQ(pdf.object(9),
            "9 0 obj<</Title (Part A)/Parent 8 0 R/Dest [18 0 R /XYZ null null null]/Count 1/Next 11 0 R/First 10 0 "
            "R/Last 10 0 R>>\nendobj");
  EXPECT_EQ(pdf.object(10), "10 0 obj<</Title (Detail)/Parent 9 0 R/Dest [21 0 R /XYZ null null null]/Count 0>>\nendobj");
  EXPECT_EQ(pdf.object(11), "11 0 obj<</Title (Part B)/Parent 8 0 R/Dest [24 0 R /XYZ null null null]/Count 0/Prev 9 0 R>>\nendobj");
  EXPECT_EQ(pdf.object(12), "12 0 obj<</Title (End)/Parent 7 0 R/Dest [27 0 R /XYZ null null null]/Count 0/Prev 8 0 R>>\nendobj");
  EXPECT_EQ(pdf.object(13), "13 0 obj\n[/ICCBased 14 0 R]\nendobj");
  expectIndependentChecksPass(5);
}

}  // namespace
