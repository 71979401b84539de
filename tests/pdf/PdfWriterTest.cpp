#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <thread>

#include "native/pdf/i2pdf.h"
#include "native/pdf/pdf_document.h"
#include "tests/pdf/fixtures/DamagedJpegs.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/pdf/fixtures/TiffFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

const i2pdf_page* lastPage(const i2pdf_doc* doc) { return reinterpret_cast<const i2pdf_page*>(doc->pages.prev); }

int countList(const dlist_node* head) {
  int n = 0;
  for (const dlist_node* node = head->next; node != head; node = node->next) ++n;
  return n;
}

std::uint32_t codeOf(std::uint64_t error) { return static_cast<std::uint32_t>(error); }
std::uint32_t stepOf(std::uint64_t error) { return static_cast<std::uint32_t>(error >> 32); }

class PdfWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    int code = -1;
    doc = i2pdf_newfile(0, (dir / "out.pdf").c_str(), &code);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(code, 0);
  }
  void TearDown() override {
    if (doc != nullptr) {
      EXPECT_EQ(i2pdf_endfile(&doc), 0);
    }
  }
  std::string jpeg(const JpegToMake& picture, const std::string& name = "page.jpg") {
    const auto path = dir / name;
    writeFile(path, makeJpeg(picture));
    return path.string();
  }
  TempDir dir;
  i2pdf_doc* doc = nullptr;
};

TEST_F(PdfWriter, SizesPagesByTheirDensity) {
  struct Case {
    int xDensity, yDensity, defaultResolution, width, height;
  };
  const std::vector<Case> cases = {
      {200, 200, 0, 59508, 84168}, {72, 72, 0, 165300, 233800}, {0, 0, 0, 39672, 56112},
      {50, 50, 0, 39672, 56112},   {300, 50, 0, 39672, 56112},  {0, 0, 150, 79344, 112224},
  };
  for (const Case& c : cases) {
    if (c.defaultResolution != 0) {
      ASSERT_EQ(i2pdf_set_jpeg_resolution(doc, c.defaultResolution), 0);
    }
    JpegToMake picture;
    picture.width = 1653;
    picture.height = 2338;
    picture.components = 1;
    picture.xDensity = c.xDensity;
    picture.yDensity = c.yDensity;
    const auto path = jpeg(picture, "p" + std::to_string(c.xDensity) + "_" + std::to_string(c.defaultResolution) + ".jpg");
    ASSERT_EQ(i2pdf_addjpeg(doc, path.c_str(), 0), 0);
    EXPECT_EQ(lastPage(doc)->width_cpt, c.width) << c.xDensity;
    EXPECT_EQ(lastPage(doc)->height_cpt, c.height) << c.xDensity;
    EXPECT_EQ(lastPage(doc)->type, I2PDF_PAGE_JPEG_GRAY);
  }
  EXPECT_EQ(doc->page_count, static_cast<int>(cases.size()));
}

TEST_F(PdfWriter, RefusesUnusablePagesWithCodeAndStep) {
  JpegToMake exif;
  exif.jfif = false;
  const auto exifPath = jpeg(exif, "exif.jpg");
  EXPECT_EQ(i2pdf_addjpeg(doc, exifPath.c_str(), 0), I2PDF_ERR_INVALID);
  EXPECT_EQ(codeOf(i2pdf_last_error(doc)), static_cast<std::uint32_t>(I2PDF_ERR_INVALID));
  EXPECT_EQ(stepOf(i2pdf_last_error(doc)), static_cast<std::uint32_t>(I2PDF_STEP_ADD_JPEG));

  EXPECT_EQ(i2pdf_addjpeg(doc, (dir / "missing.jpg").c_str(), 0), I2PDF_ERR_OPEN);
  EXPECT_EQ(stepOf(i2pdf_last_error(doc)), static_cast<std::uint32_t>(I2PDF_STEP_ADD_JPEG));

  const auto truncated = dir / "truncated.jpg";
  auto bytes = makeJpeg(JpegToMake{});
  bytes.resize(100);
  writeFile(truncated, bytes);
  EXPECT_EQ(i2pdf_addjpeg(doc, truncated.c_str(), 0), I2PDF_ERR_INVALID);

  EXPECT_EQ(i2pdf_addjpeg(doc, nullptr, 0), I2PDF_ERR_INVALID);
  EXPECT_EQ(stepOf(i2pdf_last_error(doc)), static_cast<std::uint32_t>(I2PDF_STEP_ADD_ARGUMENTS));

  JpegToMake zeroDefault;
  zeroDefault.xDensity = zeroDefault.yDensity = 0;
  ASSERT_EQ(i2pdf_set_jpeg_resolution(doc, 0), 0);
  EXPECT_EQ(i2pdf_addjpeg(doc, jpeg(zeroDefault, "zero.jpg").c_str(), 0), I2PDF_ERR_INVALID);
  EXPECT_EQ(doc->page_count, 0);
  EXPECT_EQ(i2pdf_makefile(doc), I2PDF_ERR_NO_PAGES);
  EXPECT_EQ(stepOf(i2pdf_last_error(doc)), static_cast<std::uint32_t>(I2PDF_STEP_MAKE));
}

TEST_F(PdfWriter, RefusesPagesThatDoNotDecodeWholeOrCannotBeShownInTheirColours) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  for (const auto& damage : damagesOnlyADecodeFinds()) {
    auto bytes = makeJpeg(JpegToMake{.width = 160, .height = 120});
    damage.apply(bytes);
    cases.push_back({damage.name, bytes});
  }
  cases.push_back({"CMYK", makeJpeg(JpegToMake{.components = 4})});
  cases.push_back({"YCCK", makeJpeg(JpegToMake{.components = 4, .ycck = true})});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir / "bad.jpg", c.bytes);
    EXPECT_EQ(i2pdf_addjpeg(doc, (dir / "bad.jpg").c_str(), 0), I2PDF_ERR_INVALID);
    EXPECT_EQ(stepOf(i2pdf_last_error(doc)), static_cast<std::uint32_t>(I2PDF_STEP_ADD_JPEG));
  }
  EXPECT_EQ(doc->page_count, 0);
  // The decode reads through the scrambled reader as well.
  auto good = makeJpeg(JpegToMake{.width = 160, .height = 120, .progressive = true});
  for (int i = 0; i < PF_HEADER_LENGTH; ++i) good[i] = static_cast<std::uint8_t>(~good[i]);
  writeFile(dir / "scrambled.jpg", good);
  EXPECT_EQ(i2pdf_addjpeg(doc, (dir / "scrambled.jpg").c_str(), 1), 0);
}

TEST_F(PdfWriter, ASuccessfulCallClearsTheLastError) {
  EXPECT_EQ(i2pdf_addjpeg(doc, (dir / "missing.jpg").c_str(), 0), I2PDF_ERR_OPEN);
  EXPECT_EQ(i2pdf_addjpeg(doc, jpeg(JpegToMake{}).c_str(), 0), 0);
  EXPECT_EQ(i2pdf_last_error(doc), 0U);
}

TEST_F(PdfWriter, SharesAnEntryOnlyForTheSameFile) {
  const auto path = jpeg(JpegToMake{}, "Page1.jpg");
  ASSERT_EQ(i2pdf_addjpeg(doc, path.c_str(), 0), 0);
  ASSERT_EQ(i2pdf_addjpeg(doc, path.c_str(), 0), 0);
  EXPECT_EQ(countList(&doc->inputs), 1);
  // On a file system where case matters these are two files and must stay two entries.
  JpegToMake other;
  other.width = 90;
  const auto otherPath = jpeg(other, "page1.JPG");
  ASSERT_EQ(i2pdf_addjpeg(doc, otherPath.c_str(), 0), 0);
  EXPECT_EQ(countList(&doc->inputs), 2);
  EXPECT_EQ(lastPage(doc)->width, 90);
  // A failing re-open of a file that already gave a page keeps its entry.
  std::filesystem::rename(path, dir / "moved.jpg");
  EXPECT_EQ(i2pdf_addjpeg(doc, path.c_str(), 0), I2PDF_ERR_OPEN);
  EXPECT_EQ(countList(&doc->inputs), 2);
  std::filesystem::rename(dir / "moved.jpg", path);
  EXPECT_EQ(i2pdf_addjpeg(doc, path.c_str(), 1), I2PDF_ERR_INVALID);  // the other reader
  EXPECT_EQ(i2pdf_makefile(doc), 0);
}

TEST_F(PdfWriter, ReadsScrambledJpegs) {
  auto bytes = makeJpeg(JpegToMake{});
  for (int i = 0; i < 60; ++i) bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
  writeFile(dir / "scrambled.jpg", bytes);
  ASSERT_EQ(i2pdf_addjpeg(doc, (dir / "scrambled.jpg").c_str(), 1), 0);
  ASSERT_EQ(i2pdf_makefile(doc), 0);
  ASSERT_EQ(i2pdf_endfile(&doc), 0);
  // The image stream holds the plain JPEG: it starts FF D8 FF E0.
  const std::string pdf = readText(dir / "out.pdf");
  const size_t stream = pdf.find("/DCTDecode");
  ASSERT_NE(stream, std::string::npos);
  const size_t data = pdf.find("stream\n", stream) + 7;
  EXPECT_EQ(static_cast<unsigned char>(pdf[data]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(pdf[data + 3]), 0xE0);
}

TEST_F(PdfWriter, SelectsTiffPageRanges) {
  std::vector<TiffPageToWrite> five(5);
  for (int i = 0; i < 5; ++i) five[static_cast<size_t>(i)].width = 100 + i;
  for (auto& p : five) p.compression = COMPRESSION_JPEG;
  writeTiff(dir / "five.tif", five);
  const std::string five_path = (dir / "five.tif").string();
  const char* path = five_path.c_str();
  EXPECT_EQ(i2pdf_addpages(doc, path, 3, 2, 0), I2PDF_ERR_INVALID);
  EXPECT_EQ(stepOf(i2pdf_last_error(doc)), static_cast<std::uint32_t>(I2PDF_STEP_ADD_ARGUMENTS));
  EXPECT_EQ(i2pdf_addpages(doc, path, 0, 0, 0), 0);
  EXPECT_EQ(doc->page_count, 5);
  EXPECT_EQ(i2pdf_addpages(doc, path, 2, 99, 0), 0);
  EXPECT_EQ(doc->page_count, 9);
  EXPECT_EQ(lastPage(doc)->page_number, 5);
  EXPECT_EQ(lastPage(doc)->width, 104);
  EXPECT_EQ(lastPage(doc)->type, I2PDF_PAGE_TIFF_JPEG_GRAY);
  EXPECT_EQ(i2pdf_addpages(doc, path, 6, 0, 0), I2PDF_ERR_INVALID);
  EXPECT_EQ(countList(&doc->inputs), 1);
}

TEST_F(PdfWriter, RefusesUnsupportedTiffPages) {
  TiffPageToWrite lzw;
  lzw.compression = COMPRESSION_LZW;
  writeTiff(dir / "lzw.tif", {lzw});
  EXPECT_EQ(i2pdf_addpages(doc, (dir / "lzw.tif").c_str(), 0, 0, 0), I2PDF_ERR_UNSUPPORTED);
  TiffPageToWrite packbits;
  packbits.bitsPerSample = 1;
  packbits.compression = COMPRESSION_PACKBITS;
  writeTiff(dir / "bits.tif", {packbits});
  EXPECT_EQ(i2pdf_addpages(doc, (dir / "bits.tif").c_str(), 0, 0, 0), I2PDF_ERR_UNSUPPORTED);
  auto wrongOrder = readFile(dir / "lzw.tif");
  wrongOrder[0] = wrongOrder[1] = 'X';
  writeFile(dir / "xx.tif", wrongOrder);
  EXPECT_EQ(i2pdf_addpages(doc, (dir / "xx.tif").c_str(), 0, 0, 0), I2PDF_ERR_INVALID);
  EXPECT_EQ(doc->page_count, 0);
}

TEST_F(PdfWriter, EndingTwiceIsRefusedAndBadHandlesChangeNothing) {
  i2pdf_doc* other = nullptr;
  EXPECT_EQ(i2pdf_endfile(&other), I2PDF_ERR_INVALID);
  EXPECT_EQ(i2pdf_addjpeg(nullptr, "x", 0), I2PDF_ERR_INVALID);
  EXPECT_EQ(i2pdf_makefile(nullptr), I2PDF_ERR_INVALID);
  EXPECT_EQ(i2pdf_setcallback(doc, this, nullptr), 0);
  EXPECT_EQ(doc->caller_values[0], this);
  ASSERT_EQ(i2pdf_endfile(&doc), 0);
  EXPECT_EQ(doc, nullptr);
  EXPECT_EQ(i2pdf_endfile(&doc), I2PDF_ERR_INVALID);
}

TEST(PdfWriterCreation, ReportsAnOutputThatCannotBeOpened) {
  int code = 0;
  EXPECT_EQ(i2pdf_newfile(0, "/nonexistent-folder/out.pdf", &code), nullptr);
  EXPECT_EQ(code, I2PDF_ERR_OPEN);
  EXPECT_EQ(i2pdf_newfile(0, "/tmp/x.pdf", nullptr), nullptr);
}

TEST_F(PdfWriter, MakesTheFileOnlyOnce) {
  ASSERT_EQ(i2pdf_addjpeg(doc, jpeg(JpegToMake{}).c_str(), 0), 0);
  ASSERT_EQ(i2pdf_makefile(doc), 0);
  const auto size = std::filesystem::file_size(dir / "out.pdf");
  EXPECT_EQ(i2pdf_makefile(doc), I2PDF_ERR_INVALID);
  EXPECT_EQ(std::filesystem::file_size(dir / "out.pdf"), size);
}

// Every image stream holds its page byte for byte, whether the pages reach the output through
// the kernel (a file) or through this process (a pipe, which has no position to copy to).
std::string documentThrough(int fd, const std::vector<std::string>& pages, int readEnd) {
  int code = -1;
  i2pdf_doc* doc = i2pdf_newfile_descriptor(0, fd, &code);
  EXPECT_NE(doc, nullptr);
  if (doc == nullptr) return "";
  for (const auto& page : pages) EXPECT_EQ(i2pdf_addjpeg(doc, page.c_str(), 0), 0);
  std::string piped;
  std::thread reader;
  if (readEnd >= 0) {
    reader = std::thread([&] {
      char buffer[4096];
      for (ssize_t n; (n = read(readEnd, buffer, sizeof buffer)) > 0;) piped.append(buffer, static_cast<size_t>(n));
    });
  }
  EXPECT_EQ(i2pdf_makefile(doc), 0);
  EXPECT_EQ(i2pdf_endfile(&doc), 0);
  close(fd);
  if (reader.joinable()) reader.join();
  return piped;
}

void expectPagesWhole(const std::string& pdf, const std::vector<std::string>& pages) {
  size_t from = 0;
  for (const auto& page : pages) {
    const auto bytes = readFile(page);
    from = pdf.find("/DCTDecode", from);
    ASSERT_NE(from, std::string::npos);
    const size_t data = pdf.find("stream\n", from) + 7;
    EXPECT_EQ(pdf.compare(data, bytes.size(), std::string(bytes.begin(), bytes.end())), 0);
    from = data + bytes.size();
  }
}

class PdfWriterCopy : public ::testing::Test {
 protected:
  TempDir dir;
  // One page larger than a copy's buffer.
  const std::vector<std::string> pages = writeJpegPages(
      dir.path(),
      {JpegToMake{}, JpegToMake{.width = 900, .height = 700, .commentBytes = 60000}, JpegToMake{.components = 1}});
};

// Written into a file that already holds other bytes: each cross-reference entry (a 20-byte
// line, one per object number) points at "<number> 0 obj" in the file.
TEST_F(PdfWriterCopy, FileGetsPagesWholeAndObjectsWhereTheTableSays) {
  const auto path = dir / "out.pdf";
  const std::string lead = "bytes the file held before the document\n";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, lead.data(), lead.size()), static_cast<ssize_t>(lead.size()));
  documentThrough(fd, pages, -1);
  const std::string pdf = readText(path);
  ASSERT_EQ(pdf.compare(0, lead.size(), lead), 0);
  expectPagesWhole(pdf, pages);
  const size_t table = pdf.rfind("\nxref\n") + 1;  // not the "startxref" below it
  ASSERT_NE(table, 0U);
  const size_t first = pdf.find('\n', pdf.find('\n', table) + 1) + 1;
  const int count = std::stoi(pdf.substr(table + 7));
  ASSERT_GT(count, 3 * static_cast<int>(pages.size()));
  for (int number = 1; number < count; ++number) {
    const size_t offset = std::stoull(pdf.substr(first + 20 * static_cast<size_t>(number), 10));
    EXPECT_EQ(pdf.substr(offset, std::to_string(number).size() + 6), std::to_string(number) + " 0 obj") << number;
  }
}

TEST_F(PdfWriterCopy, PipeGetsPagesWhole) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string pdf = documentThrough(ends[1], pages, ends[0]);
  close(ends[0]);
  ASSERT_EQ(pdf.compare(0, 8, "%PDF-1.4"), 0);
  expectPagesWhole(pdf, pages);
}

TEST(PdfWriterOutput, ReportsAFullDisk) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  writeFile(dir / "page.jpg", makeJpeg(JpegToMake{}));
  int code = 0;
  i2pdf_doc* doc = i2pdf_newfile_descriptor(0, full, &code);
  close(full);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(i2pdf_addjpeg(doc, (dir / "page.jpg").c_str(), 0), 0);
  EXPECT_EQ(i2pdf_makefile(doc), I2PDF_ERR_WRITE);
  EXPECT_EQ(i2pdf_endfile(&doc), 0);
}

}  // namespace
