#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "native/pdf/i2pdf.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/pdf/fixtures/PdfInspection.h"
#include "tests/pdf/fixtures/FileTimes.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;
namespace fs = std::filesystem;

// A page's header is read when it is added and its data copied when the file is made; another
// writer may replace the page file in between (a service re-compressing the same pages).
class PdfPageSource : public ::testing::Test {
 protected:
  void SetUp() override {
    int code = -1;
    doc = i2pdf_newfile(0, (dir / "out.pdf").c_str(), &code);
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    if (doc != nullptr) {
      EXPECT_EQ(i2pdf_endfile(&doc), 0);
    }
  }
  fs::path addPage(const std::string& name, const JpegToMake& picture) {
    writeFile(dir / name, makeJpeg(picture));
    EXPECT_EQ(i2pdf_addjpeg(doc, (dir / name).c_str(), 0), 0);
    return dir / name;
  }
  // Puts `bytes` in place of `path` as a new file renamed over it, as careful writers do.
  void replaceByRename(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    writeFile(dir / "next.tmp", bytes);
    fs::rename(dir / "next.tmp", path);
  }
  void expectALastPageRewrittenInPlaceRefused(int count);
  // The same page with other bytes in its comment: the same length, and still a whole JPEG.
  static std::vector<std::uint8_t> withAnotherComment(std::vector<std::uint8_t> bytes) {
    std::replace(bytes.begin(), bytes.end(), std::uint8_t{'c'}, std::uint8_t{'d'});
    return bytes;
  }
  TempDir dir;
  i2pdf_doc* doc = nullptr;
};

TEST_F(PdfPageSource, APageReplacedAfterItsAddIsTakenAsItWasAdded) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> (*replacement)(std::vector<std::uint8_t> added);
  };
  const Case cases[] = {
      {"a larger page", [](std::vector<std::uint8_t>) { return makeJpeg(JpegToMake{.width = 300, .height = 200}); }},
      {"a page of the same length",
       [](std::vector<std::uint8_t> added) {
         std::replace(added.begin(), added.end(), std::uint8_t{'c'}, std::uint8_t{'d'});  // the comment's bytes
         return added;
       }},
  };
  std::vector<std::vector<std::uint8_t>> originals;
  for (const Case& c : cases) {
    const fs::path path = addPage(std::string(c.name) + ".jpg", JpegToMake{.commentBytes = 100});
    originals.push_back(readFile(path));
    const auto replacement = c.replacement(originals.back());
    ASSERT_NE(replacement, originals.back());
    replaceByRename(path, replacement);
  }
  ASSERT_EQ(i2pdf_makefile(doc), 0);
  ASSERT_EQ(i2pdf_endfile(&doc), 0);
  const std::string pdf = readText(dir / "out.pdf");
  size_t from = 0;
  for (size_t i = 0; i < originals.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    from = pdf.find("/Width 64/Height 48", from);
    ASSERT_NE(from, std::string::npos);
    const size_t data = pdf.find("stream\n", from) + 7;
    EXPECT_EQ(pdf.compare(data, originals[i].size(), std::string(originals[i].begin(), originals[i].end())), 0);
    from = data;
  }
  std::string report;
  if (checkWith("qpdf", "--check " + (dir / "out.pdf").string(), &report) >= 0) {
    EXPECT_NE(report.find("No syntax or stream encoding errors"), std::string::npos) << report;
  }
}

// Adds `count` pages, rewrites the last in place keeping its length and times, and expects the
// document to refuse it.
void PdfPageSource::expectALastPageRewrittenInPlaceRefused(int count) {
  std::vector<fs::path> pages;
  for (int i = 0; i < count; ++i) {
    pages.push_back(dir / ("page" + std::to_string(i) + ".jpg"));
    writeFile(pages.back(), makeJpeg(JpegToMake{.commentBytes = 100}));
  }
  // Added in a later clock tick than their writing, so that the times alone are trusted.
  waitForTheClockToPassTheChangeOf(pages.back());
  for (const fs::path& page : pages) ASSERT_EQ(i2pdf_addjpeg(doc, page.c_str(), 0), 0);
  rewriteInPlaceKeepingTimes(pages.back(), withAnotherComment(readFile(pages.back())));
  EXPECT_EQ(i2pdf_makefile(doc), I2PDF_ERR_OPEN);
  EXPECT_EQ(static_cast<std::uint32_t>(i2pdf_last_error(doc) >> 32), static_cast<std::uint32_t>(I2PDF_STEP_MAKE));
}

TEST_F(PdfPageSource, AHeldPageRewrittenInPlaceWithItsTimesSetBackIsRefused) {
  expectALastPageRewrittenInPlaceRefused(1);
}

// Pages beyond the files a document holds open are opened again when it is made.
TEST_F(PdfPageSource, AReopenedPageRewrittenInPlaceWithItsTimesSetBackIsRefused) {
  expectALastPageRewrittenInPlaceRefused(40);
}

TEST_F(PdfPageSource, APageRewrittenInPlaceAfterItsAddIsRefused) {
  const fs::path path = addPage("page.jpg", JpegToMake{});
  writeFile(path, makeJpeg(JpegToMake{.width = 300, .height = 200}));  // the same file, truncated and rewritten
  EXPECT_EQ(i2pdf_makefile(doc), I2PDF_ERR_OPEN);
  EXPECT_EQ(static_cast<std::uint32_t>(i2pdf_last_error(doc) >> 32), static_cast<std::uint32_t>(I2PDF_STEP_MAKE));
}

// A long document does not keep every page open; those it reopens must still be the pages added.
TEST_F(PdfPageSource, APageOfALongDocumentReplacedAfterItsAddIsRefused) {
  constexpr int kPages = 100;
  fs::path last;
  for (int i = 0; i < kPages; ++i) last = addPage("page" + std::to_string(i) + ".jpg", JpegToMake{});
  replaceByRename(last, makeJpeg(JpegToMake{.width = 300, .height = 200}));
  EXPECT_EQ(i2pdf_makefile(doc), I2PDF_ERR_OPEN);
}

}  // namespace
