#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "native/pdf/i2pdf.h"
#include "native/pdf/pdf_document.h"
#include "tests/pdf/fixtures/JpegFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

// Past 4 GiB by a mebibyte: a length or offset kept in 32 bits comes out a mebibyte.
constexpr std::uint64_t kPageBytes = (std::uint64_t{1} << 32) + (std::uint64_t{1} << 20);

// Writes as the document's own sink does, but passes over chunks of zero bytes, leaving holes: a
// page of gigabytes of zeros then takes no disk, in its file or in the document.
size_t writeLeavingHoles(PDFFileWriter* sink, const void* data, size_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  const bool zeros = length > 0 && bytes[0] == 0 && std::memcmp(bytes, bytes + 1, length - 1) == 0;
  if (!zeros || fseeko(sink->file, static_cast<off_t>(length), SEEK_CUR) != 0) return PDFWriteFile(sink, data, length);
  sink->offset += static_cast<long long>(length);
  return length;
}

std::string bytesAt(const std::filesystem::path& path, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd < 0 ? -1 : ::pread(fd, bytes.data(), count, static_cast<off_t>(offset));
  if (fd >= 0) ::close(fd);
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

// The page's file where it has bytes and zero bytes past its end: the data of a page whose
// end-of-image marker is followed by zeros out past 4 GiB (a page the writer takes whole), without
// a file of that size to read through twice for its checksums.
size_t readWithZerosPastTheEnd(FILE* file, void* buffer, long long offset, size_t length) {
  clearerr(file);
  const size_t got = read_from_file(file, buffer, offset, length);
  std::memset(static_cast<unsigned char*>(buffer) + got, 0, length - got);
  return length;
}

// A page past 4 GiB: its image stream declares its whole length, and every object after it lies
// where the cross-reference table says.
TEST(PdfPageOver4GiB, IsWrittenWithItsWholeLengthAndEveryObjectWhereTheTableSays) {
  TempDir dir;
  const auto page = dir / "page.jpg";
  writeFile(page, makeJpeg(JpegToMake{.width = 300, .height = 200}));
  const auto out = dir / "out.pdf";
  int code = -1;
  i2pdf_doc* doc = i2pdf_newfile(0, out.c_str(), &code);
  ASSERT_NE(doc, nullptr);
  doc->write = writeLeavingHoles;
  ASSERT_EQ(i2pdf_addjpeg(doc, page.c_str(), 0), 0);
  auto* added = reinterpret_cast<i2pdf_page*>(doc->pages.next);
  added->input->read = readWithZerosPastTheEnd;
  added->data_length = static_cast<long long>(kPageBytes);
  ASSERT_EQ(i2pdf_makefile(doc), 0);
  ASSERT_EQ(i2pdf_endfile(&doc), 0);

  const std::uint64_t size = std::filesystem::file_size(out);
  ASSERT_GT(size, kPageBytes);
  const std::string tail = bytesAt(out, size - 64, 64);
  const size_t startxref = tail.rfind("startxref\n");
  ASSERT_NE(startxref, std::string::npos) << tail;
  const std::uint64_t xref = std::stoull(tail.substr(startxref + 10));
  const std::string table = bytesAt(out, xref, static_cast<std::size_t>(size - xref));
  ASSERT_EQ(table.rfind("xref\n0 ", 0), 0U) << table;
  const int entries = std::stoi(table.substr(7));
  size_t at = table.find('\n', 5) + 1 + 20;  // past the free entry
  bool sawImage = false;
  for (int object = 1; object < entries; ++object, at += 20) {
    SCOPED_TRACE("object " + std::to_string(object));
    const std::uint64_t offset = std::stoull(table.substr(at, 10));
    const std::string head = bytesAt(out, offset, 512);
    ASSERT_EQ(head.rfind(std::to_string(object) + " 0 obj", 0), 0U) << head;
    const size_t stream = head.find("stream\n");
    const std::string dictionary = head.substr(0, std::min(stream, head.find("endobj")));
    if (dictionary.find("/Subtype/Image") == std::string::npos) continue;
    sawImage = true;
    const size_t length = dictionary.find("/Length ");
    ASSERT_NE(length, std::string::npos) << dictionary;
    EXPECT_EQ(std::stoull(dictionary.substr(length + 8)), kPageBytes) << dictionary;
    const std::uint64_t data = offset + stream + 7;
    EXPECT_EQ(bytesAt(out, data, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(bytesAt(out, data + kPageBytes, 10), "\nendstream");
  }
  EXPECT_TRUE(sawImage);
}

// A cross-reference entry has ten digits for its offset; an object further in is refused as a
// failed write rather than entered with eleven, which no reader could find it by.
TEST(PdfPageOver4GiB, AnOffsetPastTenDigitsIsAFailedWriteNotACorruptTable) {
  TempDir dir;
  int code = -1;
  i2pdf_doc* doc = i2pdf_newfile(0, (dir / "out.pdf").c_str(), &code);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(write_xref_entry(doc, I2PDF_STEP_XREF, 9'999'999'999), 0);
  EXPECT_EQ(write_xref_entry(doc, I2PDF_STEP_XREF, 10'000'000'000), I2PDF_ERR_WRITE);
  EXPECT_EQ(i2pdf_last_error(doc), (std::uint64_t{I2PDF_STEP_XREF} << 32) | I2PDF_ERR_WRITE);
  EXPECT_EQ(doc->tell(doc->sink), 20);
  ASSERT_EQ(i2pdf_endfile(&doc), 0);
}

}  // namespace
