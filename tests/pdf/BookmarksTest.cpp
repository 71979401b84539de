#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "native/pdf/i2pdf.h"
#include "native/pdf/pdf_document.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/pdf/fixtures/PdfInspection.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

const i2pdf_bookmark* item(const dlist_node* node) { return reinterpret_cast<const i2pdf_bookmark*>(node); }

std::vector<std::string> titles(const dlist_node* ring) {
  std::vector<std::string> out;
  for (const dlist_node* n = ring->next; n != ring; n = n->next) out.emplace_back(item(n)->title);
  return out;
}

class Bookmarks : public ::testing::Test {
 protected:
  void SetUp() override {
    int code = 0;
    doc = i2pdf_newfile(0, (dir / "out.pdf").c_str(), &code);
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override { EXPECT_EQ(i2pdf_endfile(&doc), 0); }
  void addPages(int count) {
    for (const auto& page : writeJpegPages(dir.path(), pagesOfKinds(std::vector<int>(static_cast<size_t>(count), 3)))) {
      ASSERT_EQ(i2pdf_addjpeg(doc, page.c_str(), 0), 0);
    }
  }
  int add(const std::string& text, int* openLevel = nullptr) {
    writeFile(dir / "marks.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    return i2pdf_addbookmarks(doc, (dir / "marks.txt").c_str(), openLevel);
  }
  TempDir dir;
  i2pdf_doc* doc = nullptr;
};

TEST_F(Bookmarks, BuildsTheTreeAndItsOpenCounts) {
  addPages(5);
  ASSERT_EQ(add("1=Intro\n2=\tPart A\n3=\t\tDetail\n4=\tPart B\n5=End\n"), 0);
  EXPECT_EQ(titles(&doc->bookmarks), (std::vector<std::string>{"Intro", "End"}));
  const i2pdf_bookmark* intro = item(doc->bookmarks.next);
  EXPECT_EQ(titles(&intro->children), (std::vector<std::string>{"Part A", "Part B"}));
  const i2pdf_bookmark* partA = item(intro->children.next);
  EXPECT_EQ(titles(&partA->children), std::vector<std::string>{"Detail"});
  EXPECT_EQ(intro->open_count, 3);
  EXPECT_EQ(partA->open_count, 1);
  EXPECT_EQ(item(partA->children.next)->open_count, 0);
  EXPECT_EQ(item(partA->children.next)->parent, partA);
  EXPECT_EQ(item(doc->bookmarks.prev)->page, 5);
}

TEST_F(Bookmarks, OpenLevelLimitsWhatCountsAsOpen) {
  addPages(3);
  int level = 2;
  ASSERT_EQ(add("1=A\n2=\tB\n3=\t\tC\n", &level), 0);
  const i2pdf_bookmark* a = item(doc->bookmarks.next);
  EXPECT_EQ(a->open_count, 1);
  EXPECT_EQ(item(a->children.next)->open_count, 1);
}

TEST_F(Bookmarks, RefusesBadFilesWithTheirCodes) {
  EXPECT_EQ(add("1=Intro\n"), I2PDF_ERR_BOOKMARK_NO_PAGES);
  addPages(2);
  EXPECT_EQ(i2pdf_addbookmarks(doc, nullptr, nullptr), I2PDF_ERR_INVALID);
  EXPECT_EQ(i2pdf_addbookmarks(doc, (dir / "missing.txt").c_str(), nullptr), I2PDF_ERR_OPEN);
  EXPECT_EQ(add("1=\tIndented first\n"), I2PDF_ERR_BOOKMARK_NESTING);
  EXPECT_EQ(static_cast<std::uint32_t>(i2pdf_last_error(doc) >> 32), static_cast<std::uint32_t>(I2PDF_STEP_ADD_BOOKMARKS));
  EXPECT_EQ(add("1=Top\n2=\t\tToo deep\n"), I2PDF_ERR_BOOKMARK_NESTING);
  EXPECT_EQ(add("3=Past the end\n"), I2PDF_ERR_BOOKMARK_PAGE);
  // Items read before a failure stay in the outline.
  EXPECT_EQ(titles(&doc->bookmarks), std::vector<std::string>{"Top"});
}

// A FIFO would wait for a writer and a device may never end; neither is a bookmark file.
TEST_F(Bookmarks, RefusesABookmarkPathThatIsNoRegularFile) {
  addPages(1);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zeros");
  for (const char* name : {"fifo", "zeros"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(i2pdf_addbookmarks(doc, (dir / name).c_str(), nullptr), I2PDF_ERR_OPEN);
    EXPECT_EQ(static_cast<std::uint32_t>(i2pdf_last_error(doc) >> 32), static_cast<std::uint32_t>(I2PDF_STEP_ADD_BOOKMARKS));
  }
}

TEST_F(Bookmarks, SkipsUnusableLines) {
  addPages(2);
  const std::string overLong = "1=" + std::string(1100, 'x') + "\n";
  ASSERT_EQ(add("no equals sign\n1=\n\n" + overLong + "2=Kept\n1=No line end"), 0);
  EXPECT_EQ(titles(&doc->bookmarks), std::vector<std::string>{"Kept"});
}

TEST_F(Bookmarks, AnItemWithoutAPageFailsWhenWritten) {
  addPages(1);
  ASSERT_EQ(add("abc=Not a number\n"), 0);
  EXPECT_EQ(item(doc->bookmarks.next)->page, 0);
  EXPECT_EQ(i2pdf_makefile(doc), I2PDF_ERR_BOOKMARK_PAGE);
  EXPECT_EQ(static_cast<std::uint32_t>(i2pdf_last_error(doc) >> 32), static_cast<std::uint32_t>(I2PDF_STEP_OUTLINE_ITEMS));
}

TEST_F(Bookmarks, EscapesParenthesesAndBackslashesInTitles) {
  addPages(1);
  ASSERT_EQ(add("1=Chapter (one) \\ two\n"), 0);
  ASSERT_EQ(i2pdf_makefile(doc), 0);
  const auto pdf = PdfInspection::read(dir / "out.pdf");
  EXPECT_NE(pdf.bytes.find("/Title (Chapter \\(one\\) \\\\ two)"), std::string::npos);
  std::string report;
  if (checkWith("qpdf", "--check " + (dir / "out.pdf").string(), &report) >= 0) {
    EXPECT_NE(report.find("No syntax or stream encoding errors"), std::string::npos) << report;
  }
}

TEST(BookmarkLines, ParsePageLevelAndTitle) {
  struct Case {
    const char* line;
    const char* title;
    int page, level;
  };
  const std::vector<Case> cases = {
      {"12=\t\tDeep\n", "Deep", 12, 2}, {"7=Top\n", "Top", 7, 0},   {"x=Named\n", "Named", 0, 0},
      {"-3=Negative\n", "Negative", -3, 0}, {"4=\n", nullptr, 4, 0}, {"4=Title", nullptr, 0, 0},
      {"", nullptr, 0, 0}, {"no sign\n", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    char line[64];
    std::snprintf(line, sizeof line, "%s", c.line);
    int page = -1, level = -1;
    const char* title = parse_bookmark_line(line, &page, &level);
    if (c.title == nullptr) {
      EXPECT_EQ(title, nullptr) << c.line;
    } else {
      ASSERT_NE(title, nullptr) << c.line;
      EXPECT_STREQ(title, c.title);
      EXPECT_EQ(page, c.page);
      EXPECT_EQ(level, c.level);
    }
  }
}

}  // namespace
