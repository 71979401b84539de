/*
 * Tests the conversion of TIFF pages that cannot be embedded as they stand: merge_bitonal_strips
 * joins a bilevel page's strips into one, and read_jpeg7 rebuilds a page's JPEG strips into a
 * single JPEG stream that free_jpeg7 releases. Local helpers read the results back as scanlines,
 * decoded sizes, marker counts and pixels, so that results are compared by content rather than by
 * layout. The TiffPagesInPdf fixture builds a whole document through i2pdf_newfile,
 * i2pdf_addpages, i2pdf_makefile and i2pdf_endfile in that order, then checks it with qpdf and
 * pdftoppm when checkWith finds them. Full-disk cases mount small filesystems of their own and
 * skip themselves when they cannot.
 */
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "native/pdf/i2pdf.h"
#include "native/pdf/tiff_page_conversion.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/pdf/fixtures/PdfInspection.h"
#include "tests/pdf/fixtures/TiffFixtures.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/FileEvents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SmallFilesystem.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

// Reads every row through libtiff, so two files with different strip layouts or compression
// compare equal when their pixels match; a file that will not open gives no rows.
std::vector<std::vector<std::uint8_t>> scanlines(const std::filesystem::path& path) {
  std::vector<std::vector<std::uint8_t>> rows;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return rows;
  uint32_t height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<std::uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    TIFFReadScanline(tif, row.data(), y, 0);
    rows.push_back(row);
  }
  TIFFClose(tif);
  return rows;
}

// Decodes a JPEG stream with libjpeg; answers width and height, or 0 and 0.
std::pair<int, int> decodedSize(const std::uint8_t* data, size_t length) {
  // Fatal errors go to the standard libjpeg error manager, which ends the process rather than
  // returning; only warnings, such as corrupt data or a misplaced restart marker, turn the answer
  // into 0 and 0.
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  std::vector<JSAMPLE> row(static_cast<size_t>(info.output_width) * info.output_components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = row.data();
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  const auto size = std::make_pair(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  const int warnings = static_cast<int>(errors.num_warnings);
  jpeg_destroy_decompress(&info);
  return warnings == 0 ? size : std::make_pair(0, 0);
}

// After each match the search resumes one byte further on, so overlapping matches are each
// counted.
size_t countOf(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t> pattern) {
  size_t n = 0;
  for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), pattern.begin(), pattern.end())) != bytes.end(); ++it) ++n;
  return n;
}

class TiffConversion : public ::testing::Test {
 protected:
  TempDir dir;
};

// A 48-row page in two 24-row G4 strips must come out as one 48-row strip with LSB2MSB fill order
// and the same compression. Page numbers start at 1: page 2 of this one-page file is a read error,
// while a missing input is an open error.
TEST_F(TiffConversion, MergesBilevelStripsIntoOneReversedStrip) {
  TiffPageToWrite page;
  page.width = 100;
  page.height = 48;
  page.bitsPerSample = 1;
  page.compression = COMPRESSION_CCITTFAX4;
  page.photometric = PHOTOMETRIC_MINISWHITE;
  page.rowsPerStrip = 24;
  writeTiff(dir / "g4.tif", {page});
  ASSERT_EQ(merge_bitonal_strips((dir / "g4.tif").c_str(), 1, (dir / "merged.tif").c_str()), 0);
  TIFF* tif = TIFFOpen((dir / "merged.tif").c_str(), "r");
  ASSERT_NE(tif, nullptr);
  uint16_t fillOrder = 0, compression = 0;
  uint32_t rows = 0;
  TIFFGetField(tif, TIFFTAG_FILLORDER, &fillOrder);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rows);
  EXPECT_EQ(TIFFNumberOfStrips(tif), 1U);
  EXPECT_EQ(fillOrder, FILLORDER_LSB2MSB);
  EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
  EXPECT_EQ(rows, 48U);
  TIFFClose(tif);
  EXPECT_EQ(scanlines(dir / "merged.tif"), scanlines(dir / "g4.tif"));
  EXPECT_EQ(merge_bitonal_strips((dir / "missing.tif").c_str(), 1, (dir / "x.tif").c_str()), I2PDF_ERR_OPEN);
  EXPECT_EQ(merge_bitonal_strips((dir / "g4.tif").c_str(), 2, (dir / "x.tif").c_str()), I2PDF_ERR_READ);
}

TEST_F(TiffConversion, RebuildsJpegStripsIntoOneStream) {
  struct Case {
    int samples, photometric, width, rowsPerStrip, interval;
  };
  // Grey is sampled 1 by 1 (8-pixel units); colour YCbCr 2 by 2 (16-pixel units).
  for (const Case& c : {Case{1, PHOTOMETRIC_MINISBLACK, 200, 16, 25 * 2}, Case{3, PHOTOMETRIC_YCBCR, 200, 16, 13 * 1}}) {
    TiffPageToWrite page;
    page.width = c.width;
    page.height = 48;
    page.samples = c.samples;
    page.photometric = c.photometric;
    page.compression = COMPRESSION_JPEG;
    page.rowsPerStrip = c.rowsPerStrip;
    writeTiff(dir / "jpeg.tif", {page});
    uint8_t* stream = nullptr;
    size_t length = 0;
    // On success the stream belongs to the caller and must be handed back to free_jpeg7.
    ASSERT_EQ(read_jpeg7((dir / "jpeg.tif").c_str(), 1, &stream, &length), 0);
    const std::vector<std::uint8_t> bytes(stream, stream + length);
    free_jpeg7(stream);
    // The rebuilt stream must open with SOI and close with EOI.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(bytes[length - 2], 0xFF);
    EXPECT_EQ(bytes[length - 1], 0xD9);
    // Only the low byte of the interval is placed in the pattern, which holds because both 50 and
    // 13 fit in one byte.
    EXPECT_EQ(countOf(bytes, {0xFF, 0xDD, 0x00, 0x04, 0x00, static_cast<std::uint8_t>(c.interval)}), 1U) << c.samples;
    EXPECT_EQ(countOf(bytes, {0xFF, 0xD0}), 1U);
    EXPECT_EQ(countOf(bytes, {0xFF, 0xD1}), 1U);
    EXPECT_EQ(decodedSize(bytes.data(), bytes.size()), std::make_pair(c.width, 48)) << c.samples;
  }
}

// JPEG-in-TIFF strips written by hand: shared tables, then each 100-row band an abbreviated image.
void writeHandMadeJpegTiff(const std::filesystem::path& path, int width, int height, int rowsPerStrip) {
  // Tables are written once, into a memory buffer stored as the JPEGTABLES tag, and every strip is
  // then compressed with its tables suppressed, so each strip is an abbreviated stream that
  // decodes only together with that tag.
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  info.image_width = static_cast<JDIMENSION>(width);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  unsigned char* tables = nullptr;
  unsigned long tablesSize = 0;
  info.image_height = static_cast<JDIMENSION>(rowsPerStrip);
  jpeg_mem_dest(&info, &tables, &tablesSize);
  jpeg_write_tables(&info);
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  TIFFSetField(tif, TIFFTAG_JPEGTABLES, static_cast<uint32_t>(tablesSize), tables);
  // Every row is mid-grey 128, so pixel content cannot matter to what the tests check.
  std::vector<JSAMPLE> row(static_cast<size_t>(width), 128);
  for (int strip = 0; strip * rowsPerStrip < height; ++strip) {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &data, &size);
    // The last strip holds only the rows left: with 250 rows in 100-row strips it would be 50 rows
    // high.
    info.image_height = static_cast<JDIMENSION>(std::min(rowsPerStrip, height - strip * rowsPerStrip));
    jpeg_suppress_tables(&info, TRUE);
    jpeg_start_compress(&info, FALSE);
    while (info.next_scanline < info.image_height) {
      JSAMPROW line = row.data();
      jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    TIFFWriteRawStrip(tif, static_cast<uint32_t>(strip), data, static_cast<tmsize_t>(size));
    free(data);
  }
  TIFFWriteDirectory(tif);
  TIFFClose(tif);
  jpeg_destroy_compress(&info);
  free(tables);
}

// A grey page 1700 wide and 300 high in 100-row strips gives three strips, so the rebuilt stream
// needs one interval marker and the two restart markers between strips.
TEST_F(TiffConversion, RestartIntervalCountsTheUnitsOfOneStrip) {
  writeHandMadeJpegTiff(dir / "hand.tif", 1700, 300, 100);
  uint8_t* stream = nullptr;
  size_t length = 0;
  ASSERT_EQ(read_jpeg7((dir / "hand.tif").c_str(), 1, &stream, &length), 0);
  const std::vector<std::uint8_t> bytes(stream, stream + length);
  free_jpeg7(stream);
  // 213 units across times 13 down: 2769 = 0x0AD1.
  EXPECT_EQ(countOf(bytes, {0xFF, 0xDD, 0x00, 0x04, 0x0A, 0xD1}), 1U);
  EXPECT_EQ(countOf(bytes, {0xFF, 0xD0}), 1U);
  EXPECT_EQ(countOf(bytes, {0xFF, 0xD1}), 1U);
  // The frame's height is the page's: 300 = 0x012C.
  const std::vector<std::uint8_t> frameMarker = {0xFF, 0xC0};
  const auto frame = std::search(bytes.begin(), bytes.end(), frameMarker.begin(), frameMarker.end());
  ASSERT_NE(frame, bytes.end());
  // After the SOF0 marker come two length bytes and one precision byte, so the frame height sits
  // at offsets 5 and 6.
  EXPECT_EQ(frame[5], 0x01);
  EXPECT_EQ(frame[6], 0x2C);
}

TEST_F(TiffConversion, RefusesPagesItCannotRebuild) {
  // Both outputs start with non-empty values so that the test sees a failure reset them to null
  // and 0.
  uint8_t* stream = reinterpret_cast<uint8_t*>(1);
  size_t length = 99;
  EXPECT_EQ(read_jpeg7((dir / "missing.tif").c_str(), 1, &stream, &length), I2PDF_ERR_OPEN);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(length, 0U);
  TiffPageToWrite page;
  page.compression = COMPRESSION_JPEG;
  writeTiff(dir / "one.tif", {page});
  // Asking for page 2 of a one-page file is an extraction error here, unlike the read error
  // merge_bitonal_strips gives.
  EXPECT_EQ(read_jpeg7((dir / "one.tif").c_str(), 2, &stream, &length), I2PDF_ERR_EXTRACT);
  // Strips whose bytes are not JPEG segments.
  TiffPageToWrite raw;
  writeTiff(dir / "raw.tif", {raw});
  auto bytes = readFile(dir / "raw.tif");
  // Claim JPEG compression without changing the data.
  TIFF* tif = TIFFOpen((dir / "raw.tif").c_str(), "r+");
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFRewriteDirectory(tif);
  TIFFClose(tif);
  EXPECT_EQ(read_jpeg7((dir / "raw.tif").c_str(), 1, &stream, &length), I2PDF_ERR_EXTRACT);
  EXPECT_EQ(stream, nullptr);
  // A null stream is accepted by free_jpeg7.
  free_jpeg7(nullptr);
}

class TiffPagesInPdf : public TiffConversion {
 protected:
  // Every call writes the same out.pdf; failures are recorded with EXPECT so the inspection is
  // still returned, and qpdf's verdict is checked only when checkWith reports the tool as present.
  PdfInspection write(const std::filesystem::path& tiff) {
    int code = 0;
    i2pdf_doc* doc = i2pdf_newfile(0, (dir / "out.pdf").c_str(), &code);
    EXPECT_EQ(i2pdf_addpages(doc, tiff.c_str(), 0, 0, 0), 0);
    EXPECT_EQ(i2pdf_makefile(doc), 0);
    EXPECT_EQ(i2pdf_endfile(&doc), 0);
    std::string report;
    const int qpdf = checkWith("qpdf", "--check " + (dir / "out.pdf").string(), &report);
    if (qpdf >= 0) {
      EXPECT_EQ(qpdf, 0) << report;
    }
    return PdfInspection::read(dir / "out.pdf");
  }
  // Rendering at 300 dpi is expected to map each image pixel to one rendered pixel; when pdftoppm
  // is absent the check is dropped.
  void expectRendersAt(int width, int height) {
    std::string report;
    const int status = checkWith("pdftoppm", "-r 300 -png " + (dir / "out.pdf").string() + " " + (dir / "page").string(), &report);
    if (status < 0) return;
    ASSERT_EQ(status, 0) << report;
    EXPECT_EQ(pngSize(dir / "page-1.png"), std::make_pair(width, height));
  }
};

// The merged page is written to a file without a name, so not even a writer killed meanwhile
// leaves one behind.
TEST_F(TiffPagesInPdf, MultiStripBilevelPagesLeaveNoTemporaryFile) {
  TempDir temporary;
  // Watching for IN_CREATE shows that no named file appeared in the folder even for a moment,
  // which an empty folder at the end alone could not show.
  const FileEvents namesMade(temporary.path(), IN_CREATE);
  ASSERT_TRUE(namesMade.watching());
  const char* previous = getenv("TMPDIR");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("TMPDIR", temporary.path().c_str(), 1);
  TiffPageToWrite page;
  page.width = 300;
  page.height = 90;
  page.bitsPerSample = 1;
  page.compression = COMPRESSION_CCITTFAX4;
  page.photometric = PHOTOMETRIC_MINISWHITE;
  page.rowsPerStrip = 30;
  // The second page asks for rows per strip 0, so the document holds a multi-strip page followed
  // by another.
  TiffPageToWrite single = page;
  single.rowsPerStrip = 0;
  writeTiff(dir / "g4.tif", {page, single});
  const auto pdf = write(dir / "g4.tif");
  if (previous != nullptr) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
  EXPECT_EQ(namesMade.count(), 0);
  // The first page's resources are expected in object 7 and its image in object 9; K -1 selects
  // Group 4 coding, and BlackIs1 follows from the min-is-white photometric.
  EXPECT_NE(pdf.object(7).find("/ProcSet [/PDF/ImageB]"), std::string::npos);
  EXPECT_NE(pdf.object(9).find("/Filter/CCITTFaxDecode/DecodeParms<</K -1 /Columns 300 /Rows 90 /BlackIs1 true>>"),
            std::string::npos);
  expectRendersAt(300, 90);
}

// A $TMPDIR that names no folder the scratch file can be made in, a missing one or a plain file,
// gives way to /tmp: the page is merged there and the document made.
TEST_F(TiffPagesInPdf, MultiStripBilevelPagesFallBackToTmpWhenTmpdirIsNoFolder) {
  writeFile(dir / "plain", {'x'});
  writeTiff(dir / "g4.tif", {{.width = 300,
                              .height = 90,
                              .bitsPerSample = 1,
                              .compression = COMPRESSION_CCITTFAX4,
                              .photometric = PHOTOMETRIC_MINISWHITE,
                              .rowsPerStrip = 30}});
  // Each pass sets TMPDIR only for its own scope, once to a missing folder and once to a plain
  // file.
  for (const auto& folder : {dir / "missing", dir / "plain"}) {
    SCOPED_TRACE("TMPDIR " + folder.string());
    const ScopedEnvironment temporary("TMPDIR", folder);
    const auto pdf = write(dir / "g4.tif");
    EXPECT_NE(pdf.object(9).find("/Filter/CCITTFaxDecode/DecodeParms<</K -1 /Columns 300 /Rows 90 /BlackIs1 true>>"),
              std::string::npos);
    expectRendersAt(300, 90);
  }
}

// Takes up every byte left in `folder`'s filesystem.
void fillUp(const std::filesystem::path& folder) {
  // Writes 4096-byte blocks until a write fails or writes nothing, which on a full disk leaves no
  // whole block free.
  const int file = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  const std::vector<char> block(4096, 'x');
  while (::write(file, block.data(), block.size()) > 0) {
  }
  ::close(file);
}

// Ninety rows in 30-row strips make three strips, so adding this page takes the merge path and
// needs a scratch file.
const TiffPageToWrite kMultiStripBilevelPage{.width = 300,
                                             .height = 90,
                                             .bitsPerSample = 1,
                                             .compression = COMPRESSION_CCITTFAX4,
                                             .photometric = PHOTOMETRIC_MINISWHITE,
                                             .rowsPerStrip = 30};

// A $TMPDIR on a full disk is a place the scratch file cannot be written, as a missing one is a
// place it cannot be made: the page is merged in /tmp instead, not refused as unmergeable.
TEST_F(TiffPagesInPdf, MultiStripBilevelPagesFallBackToTmpWhenTmpdirIsFull) {
  // The filesystem is filled before TMPDIR points at it, so the scratch file finds no room there.
  const SmallFilesystem full(64 * 1024);
  if (!full.mounted()) GTEST_SKIP() << "needs a filesystem of its own to fill";
  fillUp(full.path());
  writeTiff(dir / "g4.tif", {kMultiStripBilevelPage});
  const ScopedEnvironment temporary("TMPDIR", full.path());
  const auto pdf = write(dir / "g4.tif");
  EXPECT_NE(pdf.object(9).find("/Filter/CCITTFaxDecode/DecodeParms<</K -1 /Columns 300 /Rows 90 /BlackIs1 true>>"),
            std::string::npos);
  expectRendersAt(300, 90);
}

// A merge onto a full disk is a write failure, not a file that cannot be opened: the output opens,
// and not even its header can be written.
TEST_F(TiffConversion, MergingOntoAFullDiskIsAWriteFailure) {
  writeTiff(dir / "g4.tif", {kMultiStripBilevelPage});
  const SmallFilesystem full(64 * 1024);
  if (!full.mounted()) GTEST_SKIP() << "needs a filesystem of its own to fill";
  fillUp(full.path());
  // The output is opened on the full filesystem, so the failure must come from writing it, not
  // from creating it.
  EXPECT_EQ(merge_bitonal_strips((dir / "g4.tif").c_str(), 1, (full / "merged.tif").c_str()), I2PDF_ERR_WRITE);
}

// Where no folder has room for the scratch file, neither $TMPDIR nor /tmp, the document fails as
// any write on a full disk does, and not as a page that cannot be merged. /tmp is filled in a
// mount namespace of a child process of its own, so nothing else on the machine sees it full.
TEST_F(TiffPagesInPdf, MultiStripBilevelPageWithNoRoomAnywhereIsAWriteFailure) {
  writeTiff(dir / "g4.tif", {kMultiStripBilevelPage});
  const SmallFilesystem full(64 * 1024);
  if (!full.mounted()) GTEST_SKIP() << "needs filesystems of its own to fill";
  fillUp(full.path());
  const ScopedEnvironment temporary("TMPDIR", full.path());
  // Values start at 1 so that each outcome is a distinct nonzero exit code of the child.
  enum : int { kWriteFailure = 1, kBitonal, kOther, kNoFullTmp };
  const ChildOutcome outcome = runBoundedChild(
      [&] {
        // The test's folder may lie under /tmp: it is reached through a descriptor opened before
        // /tmp is covered.
        const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // A new mount namespace made recursively private keeps the 64 KiB tmpfs over /tmp from
        // spreading back to the parent, so only this child sees /tmp full.
        if (folder < 0 || ::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", P_tmpdir, "tmpfs", 0, "size=65536") != 0) {
          return static_cast<int>(kNoFullTmp);
        }
        const int filler = ::open(P_tmpdir "/filler", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::vector<char> block(4096, 'x');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        // The test folder is reached through the descriptor's /proc entry, since the new tmpfs may
        // now hide its path.
        const std::string through = "/proc/self/fd/" + std::to_string(folder) + "/";
        int code = 0;
        i2pdf_doc* doc = i2pdf_newfile(0, (through + "out.pdf").c_str(), &code);
        // Adding the page must succeed; only making the file may fail, and the test wants a write
        // failure rather than the bitonal error.
        if (doc == nullptr || i2pdf_addpages(doc, (through + "g4.tif").c_str(), 0, 0, 0) != 0) return static_cast<int>(kOther);
        const int made = i2pdf_makefile(doc);
        i2pdf_endfile(&doc);
        if (made == I2PDF_ERR_WRITE) return static_cast<int>(kWriteFailure);
        return static_cast<int>(made == I2PDF_ERR_BITONAL ? kBitonal : kOther);
      },
      std::chrono::minutes(2), 512u << 20);
  if (outcome.exitedWith(kNoFullTmp)) GTEST_SKIP() << "needs a mount namespace of its own";
  EXPECT_TRUE(outcome.exitedWith(kWriteFailure)) << describe(outcome);
  // A failed document leaves no output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
}

// Three 32-row grey JPEG strips must become one DCTDecode image in the grey colour space.
TEST_F(TiffPagesInPdf, JpegPagesAreRebuiltAndRender) {
  TiffPageToWrite page;
  page.width = 160;
  page.height = 96;
  page.compression = COMPRESSION_JPEG;
  page.rowsPerStrip = 32;
  writeTiff(dir / "jpeg.tif", {page});
  const auto pdf = write(dir / "jpeg.tif");
  EXPECT_NE(pdf.object(9).find("/Filter/DCTDecode/ColorSpace /DeviceGray"), std::string::npos);
  expectRendersAt(160, 96);
}

// Pixel (x, y) of a binary PPM as red, green and blue.
std::array<int, 3> ppmPixel(const std::filesystem::path& path, int x, int y) {
  const auto bytes = readFile(path);
  int width = 0, height = 0, depth = 0, consumed = 0;
  if (std::sscanf(reinterpret_cast<const char*>(bytes.data()), "P6 %d %d %d%n", &width, &height, &depth, &consumed) != 3) return {};
  const size_t at = static_cast<size_t>(consumed) + 1 + (static_cast<size_t>(y) * width + x) * 3;
  if (at + 2 >= bytes.size()) return {};
  return {bytes[at], bytes[at + 1], bytes[at + 2]};
}

std::array<int, 3> tiffPixel(const std::filesystem::path& path, int x, int y) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
  // Top-left orientation puts raster row 0 at the top of the image, matching the rendered PPM's
  // rows.
  TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tif);
  const uint32_t p = raster[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
  return {static_cast<int>(TIFFGetR(p)), static_cast<int>(TIFFGetG(p)), static_cast<int>(TIFFGetB(p))};
}

// RGB strips must be marked ColorTransform 0 and YCbCr strips ColorTransform 1, and three sampled
// pixels of the render must stay within 40 per channel of libtiff's own reading, which leaves room
// for JPEG loss and colour conversion.
TEST_F(TiffPagesInPdf, ColourJpegPagesKeepTheirColours) {
  if (checkWith("pdftoppm", "-v") < 0) GTEST_SKIP() << "pdftoppm is not installed";
  for (int photometric : {PHOTOMETRIC_RGB, PHOTOMETRIC_YCBCR}) {
    TiffPageToWrite page;
    page.width = 160;
    page.height = 64;
    page.samples = 3;
    page.photometric = photometric;
    page.compression = COMPRESSION_JPEG;
    page.rowsPerStrip = 32;
    writeTiff(dir / "colour.tif", {page});
    const auto pdf = write(dir / "colour.tif");
    EXPECT_NE(pdf.object(7).find("/ProcSet [/PDF/ImageC]"), std::string::npos);
    EXPECT_NE(pdf.object(9).find(photometric == PHOTOMETRIC_RGB ? "<</ColorTransform 0>>" : "<</ColorTransform 1>>"),
              std::string::npos);
    std::string report;
    // With -singlefile and no image format named, pdftoppm writes render.ppm.
    ASSERT_EQ(checkWith("pdftoppm", "-r 300 -singlefile " + (dir / "out.pdf").string() + " " + (dir / "render").string(),
                        &report),
              0)
        << report;
    for (const auto& [x, y] : {std::pair{20, 10}, std::pair{100, 40}, std::pair{150, 60}}) {
      const auto expected = tiffPixel(dir / "colour.tif", x, y);
      const auto rendered = ppmPixel(dir / "render.ppm", x, y);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(rendered[c], expected[c], 40) << photometric << " at " << x << "," << y;
    }
  }
}

}  // namespace

namespace hostHandlers {
// Counts every error reaching the handler that plays the host's part; its arguments are ignored.
int errorsSeen = 0;
void countError(const char*, const char*, va_list) { ++errorsSeen; }
}  // namespace hostHandlers

// The host may use libtiff itself: its handlers must stay installed and see none of our errors.
TEST_F(TiffPagesInPdf, TheHostsLibtiffHandlersStayItsOwn) {
  TiffPageToWrite page;
  page.compression = COMPRESSION_JPEG;
  writeTiff(dir / "one.tif", {page});
  // TIFFSetErrorHandler returns the handler it replaces, which is kept to restore afterwards.
  const TIFFErrorHandler before = TIFFSetErrorHandler(hostHandlers::countError);
  hostHandlers::errorsSeen = 0;
  write(dir / "one.tif");
  uint8_t* stream = nullptr;
  size_t length = 0;
  // Page 5 of a one-page file and a missing file both fail inside libtiff, yet the count must stay
  // at zero.
  EXPECT_EQ(read_jpeg7((dir / "one.tif").c_str(), 5, &stream, &length), I2PDF_ERR_EXTRACT);
  EXPECT_EQ(read_jpeg7((dir / "missing.tif").c_str(), 1, &stream, &length), I2PDF_ERR_OPEN);
  EXPECT_EQ(hostHandlers::errorsSeen, 0);
  // Setting the old handler back returns the one still installed, which must be the host's
  // counter.
  EXPECT_EQ(TIFFSetErrorHandler(before), hostHandlers::countError);
}
