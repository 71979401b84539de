/*
 * Drives ImgHelper's document builds end to end. Pages written into a temporary folder are
 * re-compressed in place to the configured layout, resolution and resize mode, then gathered into
 * a PDF or a multi-page TIFF. Results come back as "SUCCESS:::path" or "FAILED:::reason", with
 * detail in ImgHelper::LastError and the capture log. Every test shares ImgHelper::shared(), so
 * the fixture resets its settings before each one. Outside tools such as qpdf, pdfinfo and
 * tiffinfo are consulted only when installed.
 */
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tiffio.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/Console.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/runtime/MessageTable.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/pdf/fixtures/DamagedJpegs.h"
#include "tests/pdf/fixtures/JpegFixtures.h"
#include "tests/pdf/fixtures/TiffFixtures.h"
#include "tests/support/BlockedFifoWriter.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/HangBound.h"
#include "tests/support/FewDescriptors.h"
#include "tests/support/FileEvents.h"
#include "tests/support/SmallFilesystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"
#include "tests/transforms/Pictures.h"

namespace dobrelant::services {
namespace {

namespace fs = std::filesystem;
using dobrelant::testing::haveProgram;
using dobrelant::testing::runCommand;

// Reads the file's bytes. A file that cannot be opened leaves the stream failed, and the result is
// an empty string.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Counts TIFF directories, one per page: the first is read on open and each successful
// TIFFReadDirectory adds one. A file that does not open as TIFF gives 0.
int tiffPageCount(const fs::path& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (tiff == nullptr) return 0;
  int pages = 1;
  while (TIFFReadDirectory(tiff)) ++pages;
  TIFFClose(tiff);
  return pages;
}

// Answers the first directory's X resolution as libtiff stores it, a float. It answers 0 when the
// file does not open or the tag is absent.
float tiffXResolution(const fs::path& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  float resolution = 0;
  if (tiff != nullptr) {
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution);
    TIFFClose(tiff);
  }
  return resolution;
}

class DocumentService : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the default documents folder into the test's own folder; the working-folder tests
    // look for DobrelantDemoWorking1 there.
    setenv("DOBRELANT_DOCUMENTS_DIR", (folder / "documents").c_str(), 1);
    fs::create_directories(folder / "out");
    Config::CaptureSupport::setOutputPath((folder / "out").string());
    // These settings persist on the shared helper, so every test starts from A6 at 100 dpi,
    // document quality and aspect-fit.
    helper.SetPageLayout(LayoutType::a6);  // small pages keep the tests quick
    helper.SetDPI(DPI::dpi100);
    helper.SetImageQuality(ImageQuality::documentQuality);
    helper.setCurrentImageResizeMode(rawValue(ResizeMode::aspectFit));
    ImgHelper::setLastError("");
    Config::CaptureSupport::setLastLogInfo("");
    // No last capture, so the last-capture entries start with nothing to build.
    setLastCapturedImagePaths({});
  }
  // One test sets the resize mode to a raw value with no resize rule; putting aspect-fit back
  // keeps later tests from inheriting it.
  void TearDown() override { helper.setCurrentImageResizeMode(rawValue(ResizeMode::aspectFit)); }

  // Writes a JPEG picture with a block at blockX and answers its path as text. Pages given
  // different blockX values differ in content.
  std::string page(const std::string& name, int blockX = 10) {
    const auto path = folder / name;
    const auto bytes = graphics::encodeJPEG(dobrelant::testing::pictureWithBlock(300, 420, blockX, 20, 40), 0.9);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
  }

  // Pages are named page0.JPEG, page1.JPEG and so on. For count 3, the blocks sit at 0, 10 and 20.
  std::vector<std::string> pages(int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(page("page" + std::to_string(i) + ".JPEG", 10 * i));
    return paths;
  }

  // This is a reference to the process-wide helper: settings made through it outlive the test.
  ImgHelper& helper = ImgHelper::shared();
  dobrelant::testing::TempDir folder;
};

TEST_F(DocumentService, BuildPdfWritesADocumentThatQpdfAccepts) {
  const auto paths = pages(3);
  const std::string output = (folder / "out" / "doc.pdf").string();
  ASSERT_EQ(helper.BuildPdf(paths, output), "SUCCESS:::" + output);
  const std::string pdf = readAll(output);
  EXPECT_EQ(pdf.rfind("%PDF-1.4", 0), 0u);
  // "/Count 3" in the page tree shows that all three pages went into the document.
  EXPECT_NE(pdf.find("/Count 3"), std::string::npos);
  if (haveProgram("qpdf")) {
    std::string report;
    EXPECT_EQ(runCommand("qpdf --check '" + output + "'", &report), 0) << report;
  }
  if (haveProgram("pdfinfo")) {
    std::string info;
    ASSERT_EQ(runCommand("pdfinfo '" + output + "'", &info), 0);
    EXPECT_NE(info.find("Pages:"), std::string::npos) << info;
    // The search for " 3" starts after the "Pages:" label, so a 3 elsewhere in the report cannot
    // pass.
    EXPECT_NE(info.find(" 3\n", info.find("Pages:")), std::string::npos) << info;
  }
}

TEST_F(DocumentService, BuildTiffWritesOnePagePerFileAndRecompressesThePages) {
  const auto paths = pages(2);
  const std::string output = (folder / "out" / "doc.tiff").string();
  ASSERT_EQ(helper.BuildTiff(paths, output), "SUCCESS:::" + output);
  EXPECT_EQ(tiffPageCount(output), 2);
  // The X resolution is the 100 dpi set in SetUp.
  EXPECT_FLOAT_EQ(tiffXResolution(output), 100);
  for (const auto& path : paths) {
    const auto reloaded = graphics::loadImageFile(path);
    ASSERT_TRUE(reloaded);
    // GetRequiredWidth is the page width for the current layout and resolution. A page that now
    // has that width was rewritten where it lay.
    EXPECT_EQ(reloaded->pixelWidth(), helper.GetRequiredWidth()) << "the page was re-compressed in place";
  }
  if (haveProgram("tiffinfo")) {
    std::string info;
    EXPECT_EQ(runCommand("tiffinfo '" + output + "'", &info), 0) << info;
    EXPECT_NE(info.find("Compression Scheme: JPEG"), std::string::npos) << info;
  }
}

// Pages are re-compressed and documents written through a file beside the final name, which must
// fit in the folder wherever the final name does.
TEST_F(DocumentService, PagesAndDocumentsWithNamesAsLongAsTheFolderAllowsAreBuilt) {
  // The page name is 245 + 4 = 249 bytes and the output name 246 + 4 = 250 bytes. A file written
  // beside either must therefore not lengthen the name much.
  const std::string name(245, 'p');
  const std::vector<std::string> paths = {page(name + ".jpg")};
  for (const bool pdf : {true, false}) {
    SCOPED_TRACE(pdf ? "pdf" : "tiff");
    // The page is written afresh each round because the previous build re-compressed it in place;
    // page() answers the same path as before.
    page(name + ".jpg");
    const std::string output = (folder / "out" / (std::string(246, 'o') + (pdf ? ".pdf" : ".tif"))).string();
    EXPECT_EQ(pdf ? helper.BuildPdf(paths, output) : helper.BuildTiff(paths, output), "SUCCESS:::" + output)
        << ImgHelper::LastError();
    const auto reloaded = graphics::loadImageFile(paths[0]);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->pixelWidth(), helper.GetRequiredWidth()) << "the page was re-compressed in place";
  }
}

TEST_F(DocumentService, PagesOneRowHighBuildIntoATiffThatReadsBack) {
  const std::string output = (folder / "out" / "doc.tif").string();
  const auto row = graphics::encodeJPEG(dobrelant::testing::pictureWithBlock(600, 1, 10, 0, 1), 0.9);
  std::ofstream(folder / "row.jpg", std::ios::binary).write(reinterpret_cast<const char*>(row.data()), row.size());
  struct Case {
    const char* name;
    int64_t layoutWidth, layoutHeight;  // 0: the A6 page of the fixture
    std::vector<std::string> pages;
  };
  const Case cases[] = {{"a one-row photo", 0, 0, {(folder / "row.jpg").string()}},
                        {"a page of 1 x 1", 1, 1, pages(1)},
                        {"a photo on a page of 2 x 2", 2, 2, pages(1)}};
  // Layouts carry over between cases, so the order matters. The one-row photo comes first to meet
  // the fixture's A6, before the 1 x 1 and 2 x 2 layouts are set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.layoutWidth > 0) helper.SetCustomLayOutInPixels(c.layoutWidth, c.layoutHeight);
    ASSERT_EQ(helper.BuildTiff(c.pages, output), "SUCCESS:::" + output) << ImgHelper::LastError();
    // Every strip must decode, even for a page one row high or a layout of a single pixel.
    EXPECT_TRUE(dobrelant::testing::everyTiffStripReadsBack(output));
    if (haveProgram("tiffinfo")) {
      std::string info;
      // -D makes tiffinfo read the image data too, and 2>&1 brings its complaints into the report
      // shown on failure.
      EXPECT_EQ(runCommand("tiffinfo -D '" + output + "' 2>&1", &info), 0) << info;
    }
  }
}

// The page compression makes no page that the PDF build refuses, so both documents take the same
// pages: a side the fit would make shorter than PDF's 3 points (a long strip of a photo fitted to
// the page, a page layout of a few pixels) gets the fewest pixels that make 3 points at the page's
// resolution, and a layout larger than a page can be (beyond 14400 points, or wider than the 32767
// pixels a page is drawn with) asks for the largest page instead.
TEST_F(DocumentService, BuildPdfTakesEveryPageItsCompressionMakes) {
  struct Case {
    const char* name;
    ResizeMode mode;
    DPI dpi;
    std::int64_t layoutWidth, layoutHeight;  // pixels; 0: A4
    int photoWidth, photoHeight;
    int pageWidth, pageHeight;
  };
  // Page sides follow points = pixels x 72 / dpi. A 20 x 8000 strip fitted to A4's 2338 rows at
  // 200 dpi would be about 5.8 pixels wide, 2.1 points, so it gets 9 pixels, 3.24 points. A 2 x 2
  // layout at 100 dpi is 1.44 points, and 3 points need 4.17 pixels, so the side becomes 5.
  const Case cases[] = {
      // 1653 x 7.85 pixels at 200 dpi would be 2.88 points high; 9 pixels are 3.24.
      {"a long strip fitted to A4", ResizeMode::aspectFit, DPI::dpi200, 0, 0, 8000, 38, 1653, 9},
      {"a tall strip fitted to A4", ResizeMode::aspectFit, DPI::dpi200, 0, 0, 20, 8000, 9, 2338},
      {"a layout of 2 x 2 pixels, stretched", ResizeMode::stretch, DPI::dpi100, 2, 2, 300, 420, 5, 5},
      {"a layout of 2 x 2 pixels, fitted", ResizeMode::aspectFit, DPI::dpi100, 2, 2, 300, 420, 5, 5},
      {"a layout of 2 x 2 pixels, padded", ResizeMode::aspectFitPadded, DPI::dpi100, 2, 2, 300, 420, 5, 5},
      {"a layout of 300 x 3 inches", ResizeMode::stretch, DPI::dpi100, 30000, 300, 300, 420, 20000, 300},
      {"a layout 40000 pixels wide", ResizeMode::aspectFitPadded, DPI::dpi600, 40000, 60, 300, 420, 32767, 60},
  };
  // At 100 dpi, 14400 points are 200 inches, which is 20000 pixels, so the 30000-pixel layout
  // becomes 20000. At 600 dpi the same points would be 120000 pixels, above 32767, so the
  // 40000-pixel layout gets 32767.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resolution, layout and mode carry over from the previous case, so each case sets all three.
    helper.SetDPI(c.dpi);
    if (c.layoutWidth > 0) {
      helper.SetCustomLayOutInPixels(c.layoutWidth, c.layoutHeight);
    } else {
      helper.SetPageLayout(LayoutType::a4);
    }
    helper.SetResizeMode(c.mode);
    const auto photo = folder / "photo.jpg";
    dobrelant::testing::writeFile(photo, dobrelant::testing::makeJpeg({.width = c.photoWidth, .height = c.photoHeight}));
    const std::string pdf = (folder / "out" / "doc.pdf").string();
    EXPECT_EQ(helper.BuildPdf({photo.string()}, pdf), "SUCCESS:::" + pdf) << ImgHelper::LastError();
    // BuildPdf re-compressed the photo in place, so its size now is the page the case expects.
    const auto page = graphics::loadImageFile(photo);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pixelWidth(), c.pageWidth);
    EXPECT_EQ(page->pixelHeight(), c.pageHeight);
    const std::string tiff = (folder / "out" / "doc.tiff").string();
    // The same re-compressed page must also build into a TIFF, since both builds are to take the
    // same pages.
    EXPECT_EQ(helper.BuildTiff({photo.string()}, tiff), "SUCCESS:::" + tiff) << ImgHelper::LastError();
    if (haveProgram("qpdf")) {
      std::string report;
      EXPECT_EQ(runCommand("qpdf --check '" + pdf + "'", &report), 0) << report;
    }
  }
}

TEST_F(DocumentService, TextOperationsCheckTheListBeforeThePath) {
  const std::string untouched = page("keep.JPEG");
  const std::string before = readAll(untouched);
  // With an empty list, the reply concerns images even though the path is empty too.
  EXPECT_EQ(helper.BuildTiff({}, ""), "FAILED:::NO IMAGES AVAILABLE");
  EXPECT_EQ(helper.BuildPdf({}, "x.pdf"), "FAILED:::NO IMAGES AVAILABLE");
  // An empty path is reported with the TIFF wording for the PDF build as well.
  EXPECT_EQ(helper.BuildPdf({untouched}, ""), "FAILED:::TIFF FILE PATH EMPTY");
  EXPECT_EQ(helper.BuildTiff({untouched}, ""), "FAILED:::TIFF FILE PATH EMPTY");
  // Text refusals leave the page's bytes and LastError as they were.
  EXPECT_EQ(readAll(untouched), before);
  EXPECT_EQ(ImgHelper::LastError(), "");
}

TEST_F(DocumentService, LastCaptureOperationsNeedACapture) {
  EXPECT_EQ(helper.GetPDFForLastCapture((folder / "a.pdf").string()), "FAILED:::No captured image found");
  EXPECT_EQ(helper.GetTiffForLastCapture((folder / "a.tiff").string()), "FAILED:::No captured image found");
  // The failure text goes both into LastError and into the capture log.
  EXPECT_EQ(ImgHelper::LastError(), "No captured image found");
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "No captured image found");

  // Once a capture's pages are set, the same call builds.
  setLastCapturedImagePaths(pages(2));
  const std::string output = (folder / "out" / "last.pdf").string();
  EXPECT_EQ(helper.GetPDFForLastCapture(output), "SUCCESS:::" + output);
}

TEST_F(DocumentService, AMissingPageStopsTheBuildAfterEarlierPagesWereRecompressed) {
  const std::string first = page("first.JPEG");
  const std::string missing = (folder / "missing.JPEG").string();
  const std::string output = (folder / "out" / "doc.pdf").string();
  const std::string working = (folder / "out").string();
  const std::vector<std::string> list = {first, missing};
  for (const bool pdf : {true, false}) {
    // The integer entries answer 1 on failure, as here, and 0 on success, as other tests show.
    const std::int32_t result =
        pdf ? helper.createPdfFileFromJpegArray(working, list, output, DPI::dpi100, DPI::dpi100, 40)
            : helper.CreateTiffFileFromJpegArray(working, list, output, DPI::dpi100, DPI::dpi100, 40);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ImgHelper::LastError(), "Input file not found - " + missing);
    EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "Input file not found - " + missing);
    // No document is left, yet the first page, re-compressed before the missing one was reached,
    // is whole and at page width.
    EXPECT_FALSE(fs::exists(output));
    const auto firstPage = graphics::loadImageFile(first);
    ASSERT_TRUE(firstPage) << "the re-compressed page is whole";
    EXPECT_EQ(firstPage->pixelWidth(), helper.GetRequiredWidth());
  }
}

// Black text on a transparent background, as a host saves a page of text: a PNG, whose
// untouched pixels are transparent.
graphics::Image textOnTransparent(int width, int height) {
  // Raises only the fourth byte of each four-byte pixel, in the middle third of rows and columns.
  // The test then expects that part dark and the rest white.
  auto bitmap = std::make_shared<graphics::Bitmap>(graphics::Bitmap::transparent(width, height));
  for (int y = height / 3; y < height * 2 / 3; ++y) {
    for (int x = width / 3; x < width * 2 / 3; ++x) bitmap->row(y)[x * 4 + 3] = 255;
  }
  return graphics::Image(std::move(bitmap));
}

// A JPEG page has no transparency: what shows through the picture must be the paper's white, in
// whichever way the picture is fitted to the page.
TEST_F(DocumentService, ATransparentPageIsDrawnOnWhiteInEveryResizeMode) {
  for (const ResizeMode mode : {ResizeMode::stretch, ResizeMode::aspectFit, ResizeMode::aspectFitPadded}) {
    const fs::path path = folder / "text.png";
    const auto png = graphics::encodePNG(textOnTransparent(300, 420));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    helper.SetResizeMode(mode);
    const std::string output = (folder / "out" / "text.pdf").string();
    ASSERT_EQ(helper.BuildPdf({path.string()}, output), "SUCCESS:::" + output) << rawValue(mode);
    const auto page = graphics::loadImageFile(path);
    ASSERT_TRUE(page) << rawValue(mode);
    const int width = page->pixelWidth();
    const int height = page->pixelHeight();
    // The level is the second byte of a pixel. The background must read above 230 and the text
    // below 25.
    const auto level = [&](int x, int y) { return page->bitmap()->row(y)[x * 4 + 1]; };
    EXPECT_GT(level(width / 10, height / 10), 230) << "the background, mode " << rawValue(mode);
    // The last pixel checks the corner where a fitted or padded picture leaves page showing.
    EXPECT_GT(level(width - 1, height - 1), 230) << "the last pixel, mode " << rawValue(mode);
    EXPECT_LT(level(width / 2, height / 2), 25) << "the text, mode " << rawValue(mode);
  }
}

TEST_F(DocumentService, ADamagedPageIsReportedAndLeftAsItWas) {
  const std::string good = page("good.JPEG");
  const std::string damaged = page("damaged.JPEG");
  // Cut to 200 bytes, the JPEG cannot be loaded, and the build must refuse it.
  fs::resize_file(damaged, 200);
  const std::string before = readAll(damaged);
  EXPECT_EQ(helper.BuildPdf({good, damaged}, (folder / "out" / "d.pdf").string()), "FAILED:::UNABLE TO CREATE PDF FILE");
  // A page that does not load is reported with the same "Input file not found" wording as a
  // missing one.
  EXPECT_EQ(ImgHelper::LastError(), "Input file not found - " + damaged);
  // The damaged page is not rewritten, though the good page before it may be.
  EXPECT_EQ(readAll(damaged), before);
}

TEST_F(DocumentService, APageThatDoesNotDecodeCleanlyFailsBothBuilds) {
  const std::string good = page("good.JPEG");
  // Each damage from the fixture list is applied to a fresh 160 x 120 JPEG. Both builds must
  // refuse it and leave its bytes unchanged.
  for (const auto& damage : testing::damagesOnlyADecodeFinds()) {
    SCOPED_TRACE(damage.name);
    auto bytes = testing::makeJpeg(testing::JpegToMake{.width = 160, .height = 120});
    damage.apply(bytes);
    const auto damaged = folder / "damaged.jpg";
    testing::writeFile(damaged, bytes);
    EXPECT_EQ(helper.BuildPdf({good, damaged.string()}, (folder / "out" / "d.pdf").string()),
              "FAILED:::UNABLE TO CREATE PDF FILE");
    EXPECT_EQ(helper.BuildTiff({good, damaged.string()}, (folder / "out" / "d.tif").string()),
              "FAILED:::UNABLE TO CREATE TIFF FILE");
    EXPECT_EQ(testing::readFile(damaged), bytes);
  }
}

// Builds over the same pages re-compress them in place while others read them, and a settings
// change between two builds changes the re-compressed files' sizes. The TIFF builder reads each
// page once; the PDF builder must take each page's header and data from one and the same file.
TEST_F(DocumentService, BuildsOverSharedPagesSucceedWhileTheSettingsChange) {
  const auto shared = pages(2);
  // There are 16 threads of 8 builds each. A build is TIFF where (t + i) % 4 == 0, so a quarter
  // are TIFF and the rest PDF.
  constexpr int kBuilders = 16;
  constexpr int kBuildsEach = 8;
  std::atomic<bool> building{true};
  std::atomic<int> failed{0};
  // Until the builders are done, this thread flips as fast as it can between 100 dpi A6 and 150
  // dpi A5, so the required page size changes between and during builds.
  std::thread changer([&] {
    for (int i = 0; building; ++i) {
      helper.SetDPI(i % 2 == 0 ? DPI::dpi100 : DPI::dpi150);
      helper.SetPageLayout(i % 2 == 0 ? LayoutType::a6 : LayoutType::a5);
    }
  });
  std::vector<std::thread> builders;
  for (int t = 0; t < kBuilders; ++t) {
    builders.emplace_back([&, t] {
      for (int i = 0; i < kBuildsEach; ++i) {
        const bool pdf = (t + i) % 4 != 0;
        // Each thread writes to outputs of its own, so only the pages are shared.
        const auto output = (folder / "out" / ("d" + std::to_string(t) + (pdf ? ".pdf" : ".tif"))).string();
        const std::string result = pdf ? helper.BuildPdf(shared, output) : helper.BuildTiff(shared, output);
        if (result != "SUCCESS:::" + output) ++failed;
      }
    });
  }
  for (auto& builder : builders) builder.join();
  // The changer stops only after every builder has joined, so every build ran while settings
  // changed.
  building = false;
  changer.join();
  EXPECT_EQ(failed.load(), 0) << ImgHelper::LastError();
}

TEST_F(DocumentService, APageThatFailsToRecompressStopsThePdfButNotTheTiff) {
  const auto paths = pages(2);
  const auto before = readAll(paths[0]);
  // 814: The PDF build stops on a page that fails to re-compress, answering 1 with "Tiff creation
  // failed" in LastError.
  helper.setCurrentImageResizeMode(7);  // no resize rule: every re-compression fails
  const std::string folderText = (folder / "out").string();
  EXPECT_EQ(helper.createPdfFileFromJpegArray(folderText, paths, (folder / "out" / "d.pdf").string(), DPI::dpi100,
                                              DPI::dpi100, 40),
            1);
  EXPECT_EQ(ImgHelper::LastError(), "Tiff creation failed");
  const std::string tiff = (folder / "out" / "d.tiff").string();
  // The TIFF build answers 0, records "Unable to compress" and still holds both pages, while the
  // page file stays unchanged.
  EXPECT_EQ(helper.CreateTiffFileFromJpegArray(folderText, paths, tiff, DPI::dpi100, DPI::dpi100, 40), 0);
  EXPECT_EQ(ImgHelper::LastError(), "Unable to compress");
  EXPECT_EQ(tiffPageCount(tiff), 2);
  EXPECT_EQ(readAll(paths[0]), before);
}

TEST_F(DocumentService, AnUnusableWorkingFolderGivesWayToTheDefaultOne) {
  const std::string blocker = page("blocker.JPEG");  // a file where a folder is expected
  const std::string output = (folder / "out" / "doc.pdf").string();
  // blocker/sub cannot be made under a regular file. The build still answers 0, working in
  // DobrelantDemoWorking1 under the documents folder set in SetUp.
  EXPECT_EQ(helper.createPdfFileFromJpegArray(blocker + "/sub", pages(1), output, DPI::dpi100, DPI::dpi100, 40), 0);
  EXPECT_TRUE(fs::exists(output));
  EXPECT_TRUE(fs::is_directory(folder / "documents" / "DobrelantDemoWorking1"));
}

TEST_F(DocumentService, ABuilderFailureIsAFailureEvenWithAnOlderFileInPlace) {
  const auto paths = pages(1);
  const fs::path occupied = folder / "out" / "occupied.pdf";
  fs::create_directories(occupied);  // the builder cannot write over a folder
  // A directory already holds the name, and the builder's failure must be reported as failure
  // whatever stands at the output.
  EXPECT_EQ(helper.BuildPdf(paths, occupied.string()), "FAILED:::UNABLE TO CREATE PDF FILE");
  fs::create_directories(folder / "out" / "occupied.tiff");
  EXPECT_EQ(helper.BuildTiff(paths, (folder / "out" / "occupied.tiff").string()), "FAILED:::UNABLE TO CREATE TIFF FILE");
}

TEST_F(DocumentService, ADocumentIsNeverWrittenOverOneOfItsPages) {
  const auto paths = pages(2);
  EXPECT_EQ(helper.BuildPdf(paths, paths[1]), "FAILED:::UNABLE TO CREATE PDF FILE");
  EXPECT_EQ(helper.BuildTiff(paths, paths[0]), "FAILED:::UNABLE TO CREATE TIFF FILE");
  // The reason names the collision with a page.
  EXPECT_NE(ImgHelper::LastError().find("one of the pages"), std::string::npos) << ImgHelper::LastError();
  // Both pages still load, so neither was overwritten by a document.
  for (const auto& path : paths) EXPECT_TRUE(graphics::loadImageFile(path).has_value()) << path;
}

// Re-compressing a page gives it a new file; a hard link at the output would then hold the old
// one and no longer look like a page. Files are compared before any page is touched.
TEST_F(DocumentService, AnOutputThatIsAPageByAnotherNameIsRefusedBeforeAnyPageIsTouched) {
  const auto paths = pages(2);
  const std::string original = readAll(paths[1]);
  fs::create_directory(folder / "sub");
  // The hard link, the symbolic link and the path through sub/.. all name paths[1]'s file.
  fs::create_hard_link(paths[1], folder / "out" / "hard");
  fs::create_symlink(paths[1], folder / "out" / "soft");
  struct Case {
    const char* name;
    std::string output;
  };
  const Case cases[] = {{"a hard link", (folder / "out" / "hard").string()},
                        {"a symbolic link", (folder / "out" / "soft").string()},
                        {"another spelling", (folder / "sub" / ".." / fs::path(paths[1]).filename()).string()}};
  for (const Case& c : cases) {
    for (const bool pdf : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pdf ? " (pdf)" : " (tiff)"));
      // LastError is cleared each round, so the reason found is this build's own.
      ImgHelper::setLastError("");
      EXPECT_EQ(pdf ? helper.BuildPdf(paths, c.output) : helper.BuildTiff(paths, c.output),
                pdf ? "FAILED:::UNABLE TO CREATE PDF FILE" : "FAILED:::UNABLE TO CREATE TIFF FILE");
      EXPECT_NE(ImgHelper::LastError().find("one of the pages"), std::string::npos) << ImgHelper::LastError();
      EXPECT_EQ(readAll(paths[1]), original) << "no page is re-compressed";
      // The hard link still shares the page's file, so the page was not replaced by a new file.
      EXPECT_TRUE(fs::equivalent(paths[1], folder / "out" / "hard")) << "the link still holds the page";
    }
  }
}

// Cut at the NUL, each path below would name a real file: a page, or the document's place.
TEST_F(DocumentService, PathsHoldingANulByteAreRefusedAndNothingIsWrittenAtTheirShorterNames) {
  const auto paths = pages(2);
  // Three bytes: a NUL, then ".x". A call that stops at the NUL sees only the path before it,
  // which is a real place.
  const std::string nul("\0.x", 3);
  const std::string output = (folder / "out" / "doc").string();
  const std::string working = (folder / "out").string();
  for (const bool pdf : {false, true}) {
    SCOPED_TRACE(pdf ? "pdf" : "tiff");
    const std::string original = readAll(paths[0]);
    const auto build = [&](const std::string& folderText, const std::vector<std::string>& list,
                           const std::string& outputText) {
      return pdf ? helper.createPdfFileFromJpegArray(folderText, list, outputText, DPI::dpi100, DPI::dpi100, 40)
                 : helper.CreateTiffFileFromJpegArray(folderText, list, outputText, DPI::dpi100, DPI::dpi100, 40);
    };
    // A NUL in the output path is refused before any page is re-compressed, and nothing is written
    // at the shorter name.
    EXPECT_EQ(build(working, paths, output + nul), 1);
    EXPECT_NE(ImgHelper::LastError().find("NUL"), std::string::npos) << ImgHelper::LastError();
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(readAll(paths[0]), original) << "no page is re-compressed for a document that cannot be written";

    // A NUL in a page path is reported like a missing page, and the real page at the shorter name
    // is left untouched.
    EXPECT_EQ(build(working, {paths[0] + nul}, output), 1);
    EXPECT_EQ(ImgHelper::LastError().rfind("Input file not found - ", 0), 0u) << ImgHelper::LastError();
    EXPECT_EQ(readAll(paths[0]), original);
    EXPECT_FALSE(fs::exists(output));

    // A working folder that is not the one named gives way to the default folder, as any other.
    EXPECT_EQ(build(working + nul, paths, output), 0);
    // The default working folder appears, and the build succeeds there.
    EXPECT_TRUE(fs::is_directory(folder / "documents" / "DobrelantDemoWorking1"));
    // The document is removed so the next round's checks that no document exists start clean.
    fs::remove(output);
  }
}

// Builders running side by side with few descriptors fail; a reason that names a page must name
// the shortage too, since every page is there.
TEST_F(DocumentService, BuildsOutOfFileDescriptorsSaySoInsteadOfBlamingPages) {
  // 16 builders of 40 pages each, 640 page files in all, run while FewDescriptors limits
  // descriptors, so builds run short of them.
  constexpr int kBuilders = 16;
  constexpr int kPagesEach = 40;
  std::vector<std::vector<std::string>> lists(kBuilders);
  for (int b = 0; b < kBuilders; ++b) {
    for (int p = 0; p < kPagesEach; ++p) {
      lists[b].push_back(page("b" + std::to_string(b) + "_" + std::to_string(p) + ".jpg"));
    }
  }
  std::mutex linesLock;
  std::vector<std::string> lines;
  // Collects every console line from all threads under a lock. The sink is reset only after the
  // builders have joined and the limit is lifted.
  foundation::setConsoleSink([&](std::string_view line) {
    std::lock_guard lock(linesLock);
    lines.emplace_back(line);
  });
  {
    dobrelant::testing::FewDescriptors few(40);
    std::vector<std::thread> builders;
    for (int b = 0; b < kBuilders; ++b) {
      builders.emplace_back([&, b] {
        const std::string output = (folder / "out" / ("doc" + std::to_string(b))).string();
        (void)(b % 2 == 0 ? helper.BuildPdf(lists[b], output) : helper.BuildTiff(lists[b], output));
      });
    }
    for (auto& builder : builders) builder.join();
  }
  foundation::resetConsoleSink();
  // Only lines that blame a page are checked, and each must also name the descriptor shortage.
  // Other lines and successful builds pass unchecked.
  for (const std::string& line : lines) {
    const bool blamesAPage = line.find("Input file not") != std::string::npos ||
                             line.find("unable to open input file") != std::string::npos ||
                             line.find("Failed to add page to pdf") != std::string::npos;
    if (blamesAPage) {
      EXPECT_NE(line.find("out of file descriptors"), std::string::npos) << line;
    }
  }
}

// Makes the working folder of the process a folder whose absolute path is longer than the system
// takes (PATH_MAX, 4096 bytes), and removes it level by level afterwards, as its full name cannot be
// used.
class DeepWorkingFolder {
 public:
  // Descends from under, adding 200-byte levels while the counted length stays within 4200. From a
  // 60-byte start, 21 levels are made, giving 60 + 21 x 201 = 4281 bytes.
  explicit DeepWorkingFolder(const fs::path& under) : start_(fs::current_path()) {
    fs::current_path(under);
    for (std::size_t length = under.string().size(); length <= kDepth; length += kLevel.size() + 1) {
      fs::create_directory(kLevel);
      fs::current_path(kLevel);
      ++levels_;
    }
  }
  // First removes what the test left in the deepest level, by short names. It then climbs one
  // level at a time, removing each emptied folder. Errors go to error_code, so the destructor does
  // not throw.
  ~DeepWorkingFolder() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(".", error)) fs::remove(entry.path().filename(), error);
    for (; levels_ > 0; --levels_) {
      fs::current_path("..", error);
      fs::remove(kLevel, error);
    }
    fs::current_path(start_, error);
  }
  DeepWorkingFolder(const DeepWorkingFolder&) = delete;
  DeepWorkingFolder& operator=(const DeepWorkingFolder&) = delete;

 private:
  static constexpr std::size_t kDepth = 4200;
  inline static const std::string kLevel = std::string(200, 'd');
  fs::path start_;
  // Counts the levels made, so the destructor climbs back exactly that many.
  int levels_ = 0;
};

TEST_F(DocumentService, APageNamedRelativeToAFolderDeeperThanThePathLimitIsBuilt) {
  const DeepWorkingFolder deep(folder.path());
  const auto bytes = graphics::encodeJPEG(dobrelant::testing::pictureWithBlock(300, 420, 10, 20, 40), 0.9);
  // The page is written under its relative name, which is the only name that reaches it from here.
  std::ofstream("page.jpg", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string output = (folder / "out" / "doc").string();
  // Both builds take the page by that relative name.
  EXPECT_EQ(helper.BuildPdf({"page.jpg"}, output), "SUCCESS:::" + output) << ImgHelper::LastError();
  EXPECT_EQ(helper.BuildTiff({"page.jpg"}, output), "SUCCESS:::" + output) << ImgHelper::LastError();
  const auto reloaded = graphics::loadImageFile("page.jpg");
  EXPECT_EQ(reloaded ? reloaded->pixelWidth() : 0, helper.GetRequiredWidth()) << "the page was re-compressed in place";
}

TEST_F(DocumentService, RecompressedPagesKeepTheirModeAndTheirLinks) {
  const auto paths = pages(2);
  // Mode 0600 must survive the re-compression of the file.
  fs::permissions(paths[0], fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(paths[1], folder / "linked.JPEG");
  const std::string original = readAll(paths[1]);
  const std::string output = (folder / "out" / "doc.pdf").string();
  // The second page goes in through the symbolic link.
  ASSERT_EQ(helper.BuildPdf({paths[0], (folder / "linked.JPEG").string()}, output), "SUCCESS:::" + output);
  EXPECT_EQ(fs::status(paths[0]).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The link stays a link, and the file it points to is the one rewritten.
  EXPECT_TRUE(fs::is_symlink(folder / "linked.JPEG"));
  EXPECT_NE(readAll(paths[1]), original) << "the page the link names is the one re-compressed";
}

TEST_F(DocumentService, AFullDiskIsReportedWithItsReason) {
  const auto paths = pages(6);
  // A first build re-compresses the pages, so the sizes below are the ones the next build writes.
  ASSERT_EQ(helper.BuildPdf(paths, (folder / "out" / "fits.pdf").string()), "SUCCESS:::" + (folder / "out" / "fits.pdf").string());
  std::uintmax_t largestPage = 0;
  for (const auto& path : paths) largestPage = std::max(largestPage, fs::file_size(path));
  // Allows room for two of the largest pages plus 4096 bytes, and at least 16384 bytes. The
  // document built from these pages is larger, so it cannot fit.
  const auto room = std::max<std::uintmax_t>(2 * largestPage + 4096, 16384);
  ASSERT_GT(fs::file_size(folder / "out" / "fits.pdf"), room) << "the document must not fit";

  // Sets up a filesystem of that size. full / "doc" is a place on it, and fullText() is the reason
  // text the build must carry.
  dobrelant::testing::SmallFilesystem full(room);
  struct Case {
    const char* name;
    bool pdf;
    std::string failure;
  };
  const Case cases[] = {{"pdf", true, "FAILED:::UNABLE TO CREATE PDF FILE"},
                        {"tiff", false, "FAILED:::UNABLE TO CREATE TIFF FILE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImgHelper::setLastError("");
    const std::string output = (full / "doc").string();
    EXPECT_EQ(c.pdf ? helper.BuildPdf(paths, output) : helper.BuildTiff(paths, output), c.failure);
    EXPECT_NE(ImgHelper::LastError().find(full.fullText()), std::string::npos) << ImgHelper::LastError();
    EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), ImgHelper::LastError());
    // No partial document is left at the output.
    EXPECT_FALSE(fs::exists(full / "doc"));
  }
}

TEST_F(DocumentService, MessageEntriesPassRawResolutionsThroughTheDefaultRule) {
  using Builder = std::int64_t(ImgHelper&, const std::string&, const std::vector<std::string>&, const std::string&,
                               std::int64_t, std::int64_t, std::int64_t);
  // Looks up the message-table entry by its selector string with the signature the test calls it
  // through. Null means no entry was found.
  const auto* build = ImgHelper::messages().find<Builder>("CreateTiffFileFromJpegArray::::::");
  ASSERT_NE(build, nullptr);
  const std::string output = (folder / "out" / "raw.tiff").string();
  // Both resolutions are passed as the raw value 9, and the TIFF comes out at 200, the result the
  // test's name calls the default rule.
  EXPECT_EQ((*build)(helper, (folder / "out").string(), pages(1), output, 9, 9, 40), 0);
  EXPECT_FLOAT_EQ(tiffXResolution(output), 200);

  using Build = std::string(ImgHelper&, const std::vector<std::string>&, const std::string&, runtime::ErrorOut);
  const auto* buildPdf = ImgHelper::messages().find<Build>("BuildPdf:::");
  ASSERT_NE(buildPdf, nullptr);
  foundation::PlatformError error{"unset", 0, ""};
  // An ErrorOut is passed in, and a text refusal leaves it untouched, its domain still "unset".
  EXPECT_EQ((*buildPdf)(helper, {}, "x.pdf", &error), "FAILED:::NO IMAGES AVAILABLE");
  EXPECT_EQ(error.domain, "unset");
}

// The page road re-compresses a padded photo to the very page file the unpadded photo gives, in
// both builds; a damaged photo beside it is still refused.
TEST_F(DocumentService, PaddedPhotosMakeThePagesOfTheirPictures) {
  const auto intact = testing::makeJpeg(testing::JpegToMake{.width = 160, .height = 120});
  const auto photo = folder / "photo.JPEG";
  testing::writeFile(photo, intact);
  // This first build re-compresses the intact photo, and its bytes become the expected page.
  ASSERT_EQ(helper.BuildPdf({photo.string()}, (folder / "out" / "d.pdf").string()),
            "SUCCESS:::" + (folder / "out" / "d.pdf").string());
  const auto expected = readAll(photo);
  for (const bool pdf : {true, false}) {
    for (const auto& padding : testing::paddingsThatChangeNoPixel()) {
      SCOPED_TRACE(std::string(padding.name) + (pdf ? ", pdf" : ", tiff"));
      auto bytes = intact;
      padding.apply(bytes);
      // Each padding is applied to the intact bytes. The build must re-compress the padded photo
      // to exactly the expected page.
      testing::writeFile(photo, bytes);
      const std::string output = (folder / "out" / (pdf ? "d.pdf" : "d.tiff")).string();
      EXPECT_EQ(pdf ? helper.BuildPdf({photo.string()}, output) : helper.BuildTiff({photo.string()}, output),
                "SUCCESS:::" + output)
          << ImgHelper::LastError();
      EXPECT_EQ(readAll(photo), expected);
    }
  }
  auto damaged = intact;
  // A damaged photo is still refused after the padding rounds.
  testing::damagesOnlyADecodeFinds().front().apply(damaged);
  testing::writeFile(photo, damaged);
  EXPECT_EQ(helper.BuildPdf({photo.string()}, (folder / "out" / "d.pdf").string()), "FAILED:::UNABLE TO CREATE PDF FILE");
  EXPECT_EQ(ImgHelper::LastError(), "Input file not found - " + photo.string());
}

// The page road refuses a photo of a few hundred bytes that declares 14000 x 14000 pixels, bare or
// padded to 1.3 MB, before its memory is taken, in a child that may grow by no more than a
// twentieth of the coefficients libjpeg would take for it.
TEST_F(DocumentService, APhotoFarLargerThanItsDataCouldHoldIsRefusedBeforeItsMemoryIsTaken) {
  // 58 << 20 is 58 MiB, the most the child may grow while the build refuses the picture.
  constexpr std::size_t kGrowth = std::size_t{58} << 20;
  const auto huge = folder / "huge.JPEG";
  const std::string output = (folder / "out" / "d.pdf").string();
  for (const auto& picture : testing::hugeDeclaredPictures()) {
    SCOPED_TRACE(picture.name);
    testing::writeFile(huge, picture.bytes);
    // The child answers 1 if the build did not fail as expected, 2 if its peak grew past the
    // bound, and 0 otherwise. Its memory is capped at the current resident size plus the growth,
    // and hangBound stops it if it hangs.
    const auto outcome = testing::runBoundedChild(
        [&] {
          const std::size_t start = testing::ownResidentBytes();
          if (helper.BuildPdf({huge.string()}, output) != "FAILED:::UNABLE TO CREATE PDF FILE") return 1;
          return testing::peakResidentBytes() - start <= kGrowth ? 0 : 2;
        },
        testing::hangBound(), testing::ownResidentBytes() + kGrowth);
    // exitedWith(0) rules out a wrong result, too much growth, and a child stopped by the cap or
    // the bound.
    EXPECT_TRUE(outcome.exitedWith(0)) << testing::describe(outcome);
  }
}

// Each road runs in a child that is stopped at a deadline far beyond any refusal, since a page
// opened as a FIFO would wait for a writer for ever.
TEST_F(DocumentService, AFifoGivenAsAPageIsRefusedWithoutWaitingForAWriter) {
  const std::string good = page("good.JPEG");
  const std::string fifo = (folder / "fifo.JPEG").string();
  // A FIFO named like a page, which nothing writes to.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string pdf = (folder / "out" / "d.pdf").string();
  const std::string tiff = (folder / "out" / "d.tiff").string();
  struct Road {
    const char* name;
    std::function<bool()> refuses;
  };
  // Four roads take the FIFO. CompressAndGetThumbnail refuses by throwing ImgException rather than
  // by a reply string.
  const Road roads[] = {
      {"BuildPdf", [&] { return helper.BuildPdf({good, fifo}, pdf) == "FAILED:::UNABLE TO CREATE PDF FILE"; }},
      {"BuildTiff", [&] { return helper.BuildTiff({good, fifo}, tiff) == "FAILED:::UNABLE TO CREATE TIFF FILE"; }},
      {"GetPDFForLastCapture",
       [&] {
         // This road reads its pages from the last capture list, so the FIFO is put there.
         setLastCapturedImagePaths({fifo});
         return helper.GetPDFForLastCapture(pdf) == "FAILED:::UNABLE TO CREATE PDF FILE";
       }},
      {"CompressAndGetThumbnail",
       [&] {
         // Returning normally counts as not refusing.
         try {
           helper.CompressAndGetThumbnail(fifo, (folder / "out" / "page.JPEG").string());
         } catch (const ImgException&) {
           return true;
         }
         return false;
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    const auto outcome = testing::runBoundedChild(
        [&] {
          if (!road.refuses()) return 1;
          // Besides failing, the road must name the FIFO in LastError or report an image load
          // error; 2 marks a refusal with neither.
          return ImgHelper::LastError().find("fifo.JPEG") != std::string::npos ||
                         ImgHelper::LastError().rfind("Error Loading Input Image", 0) == 0
                     ? 0
                     : 2;
        },
        testing::hangBound(), std::size_t{1} << 30);
    EXPECT_TRUE(outcome.exitedWith(0)) << testing::describe(outcome);
  }
  // The FIFO is still a FIFO, not replaced by a file.
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A page that is not a regular file is refused without ever being opened, also where the build
// asks why the page did not load: opening a FIFO lets a writer waiting on it through, and opening a
// device may act on it. Pages that are regular files build as before.
TEST_F(DocumentService, PagesThatAreNotRegularFilesAreNeverOpened) {
  const std::string good = page("good.JPEG");
  const std::string fifo = (folder / "fifo.JPEG").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A device of our own where the test may make one, so that no other program's opens are counted.
  fs::path device = folder / "full";
  // Where mknod is refused, the test uses the system's /dev/full, and opens by other programs may
  // then be counted.
  if (::mknod(device.c_str(), S_IFCHR | 0600, ::makedev(1, 7)) != 0) device = "/dev/full";
  const std::string deviceLink = (folder / "device.JPEG").string();
  // The page is a symbolic link to the device. A link to a regular file does build in
  // RecompressedPagesKeepTheirModeAndTheirLinks, so the refusal must look at what the link names.
  fs::create_symlink(device, deviceLink);
  const std::string pdf = (folder / "out" / "d.pdf").string();
  const std::string tiff = (folder / "out" / "d.tiff").string();
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> build;
    const char* failure;
  } roads[] = {
      {"BuildPdf", [&](const std::string& bad) { return helper.BuildPdf({good, bad}, pdf); },
       "FAILED:::UNABLE TO CREATE PDF FILE"},
      {"BuildTiff", [&](const std::string& bad) { return helper.BuildTiff({good, bad}, tiff); },
       "FAILED:::UNABLE TO CREATE TIFF FILE"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    {
      // A writer waits blocked on the FIFO. If the build opened the FIFO for reading, the writer
      // would be let through and no longer blocked.
      const dobrelant::testing::BlockedFifoWriter writer(fifo);
      ASSERT_TRUE(writer.waitUntilBlocked(testing::hangBound()));
      EXPECT_EQ(road.build(fifo), road.failure);
      EXPECT_EQ(ImgHelper::LastError(), "Input file not found - " + fifo);
      EXPECT_TRUE(writer.blocked());
    }
    // Counts IN_OPEN events on the device during the build; zero means it was never opened.
    const dobrelant::testing::FileEvents opens(device, IN_OPEN);
    ASSERT_TRUE(opens.watching());
    EXPECT_EQ(road.build(deviceLink), road.failure);
    EXPECT_EQ(ImgHelper::LastError(), "Input file not found - " + deviceLink);
    EXPECT_EQ(opens.count(), 0);
  }
  // A regular page still builds after both refusals.
  EXPECT_EQ(helper.BuildPdf({good}, pdf), "SUCCESS:::" + pdf);
  EXPECT_EQ(helper.BuildTiff({good}, tiff), "SUCCESS:::" + tiff);
}

}  // namespace
}  // namespace dobrelant::services
