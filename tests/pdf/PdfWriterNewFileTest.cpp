#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "native/pdf/i2pdf.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace {

using namespace dobrelant::testing;
namespace fs = std::filesystem;

const std::vector<std::uint8_t> kEarlierDocument = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// The writer driven directly, as a host that links it would: the output path keeps what it held
// until a complete document takes its place.
class PdfWriterNewFile : public ::testing::Test {
 protected:
  i2pdf_doc* open(const fs::path& output, int* code) { return i2pdf_newfile(0, output.c_str(), code); }
  fs::path page() {
    writeFile(dir / "page.jpg", makeJpeg(JpegToMake{}));
    return dir / "page.jpg";
  }
  TempDir dir;
};

TEST_F(PdfWriterNewFile, AnEarlierDocumentStaysUntilTheNewOneIsComplete) {
  const fs::path output = dir / "out.pdf";
  const fs::path pagePath = page();
  writeFile(output, kEarlierDocument);
  int code = -1;

  i2pdf_doc* opened = open(output, &code);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(readFile(output), kEarlierDocument) << "opening the document";
  EXPECT_EQ(i2pdf_endfile(&opened), 0);
  EXPECT_EQ(readFile(output), kEarlierDocument) << "ending it unmade";

  i2pdf_doc* failed = open(output, &code);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(i2pdf_makefile(failed), I2PDF_ERR_NO_PAGES);
  EXPECT_EQ(i2pdf_endfile(&failed), 0);
  EXPECT_EQ(readFile(output), kEarlierDocument) << "a make that failed";

  i2pdf_doc* made = open(output, &code);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(i2pdf_addjpeg(made, pagePath.c_str(), 0), 0);
  ASSERT_EQ(i2pdf_makefile(made), 0);
  EXPECT_EQ(readText(output).compare(0, 8, "%PDF-1.4"), 0);
  EXPECT_EQ(i2pdf_endfile(&made), 0);
  EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"out.pdf", "page.jpg"}));
  std::string report;
  if (checkWith("qpdf", "--check " + output.string(), &report) >= 0) {
    EXPECT_NE(report.find("No syntax or stream encoding errors"), std::string::npos) << report;
  }
}

TEST_F(PdfWriterNewFile, AFifoIsRefusedWithoutWaiting) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader on the FIFO, so that a writer opening it would not wait and the test cannot hang.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  int code = 0;
  i2pdf_doc* doc = open(fifo, &code);
  EXPECT_EQ(doc, nullptr);
  EXPECT_EQ(code, I2PDF_ERR_OPEN);
  if (doc != nullptr) i2pdf_endfile(&doc);
  close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(PdfWriterNewFile, APageThatIsTheOutputIsRefusedAndSurvives) {
  const fs::path pagePath = page();
  const auto original = readFile(pagePath);
  fs::create_symlink(pagePath, dir / "link.pdf");
  for (const fs::path& output : {pagePath, dir / "link.pdf"}) {
    SCOPED_TRACE(output.string());
    int code = -1;
    i2pdf_doc* doc = open(output, &code);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(i2pdf_addjpeg(doc, pagePath.c_str(), 0), I2PDF_ERR_INVALID);
    EXPECT_EQ(static_cast<std::uint32_t>(i2pdf_last_error(doc) >> 32), static_cast<std::uint32_t>(I2PDF_STEP_ADD_JPEG));
    EXPECT_EQ(i2pdf_makefile(doc), I2PDF_ERR_NO_PAGES);
    EXPECT_EQ(i2pdf_endfile(&doc), 0);
    EXPECT_EQ(readFile(pagePath), original);
  }
}

}  // namespace
