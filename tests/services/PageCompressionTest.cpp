#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/runtime/MessageTable.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/services/ServiceTest.h"
#include "tests/support/TestPaths.h"

namespace dobrelant::services {
namespace {

namespace fs = std::filesystem;
using graphics::Orientation;
using S = Config::CaptureSupport;

std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The density of the JFIF segment that opens the file: units, x, y.
struct Density {
  int units, x, y;
};
Density jfifDensity(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 18 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF || bytes[3] != 0xE0 ||
      std::string(bytes.begin() + 6, bytes.begin() + 10) != "JFIF") {
    return {-1, -1, -1};
  }
  return {bytes[13], bytes[14] << 8 | bytes[15], bytes[16] << 8 | bytes[17]};
}

class PageCompressionTest : public testing::ServiceTest {
 protected:
  ImgHelper& helper = ImgHelper::shared();

  // Writes a page and reads it back with our decoder (size) and the file's JFIF segment (density).
  graphics::Image compressAndLoad(const graphics::Image& image, const fs::path& path) {
    EXPECT_TRUE(helper.CompressToJPEG(image, path.string())) << ImgHelper::LastError();
    auto loaded = graphics::loadImageFile(path);
    EXPECT_TRUE(loaded.has_value());
    return loaded.value_or(graphics::Image());
  }
};

struct ResizeCase {
  ResizeMode mode;
  int width;
  int height;
};

// A 3024 x 4032 photo is too slow for a unit test; a 302 x 403 one with a 10 x 10 inch page at
// 30.2... is awkward, so the page is made in pixels: 165 x 233 (custom layout) and the photo 300 x 400.
TEST_F(PageCompressionTest, ResizeModesBringThePhotoToThePageSize) {
  helper.SetDPI(DPI::dpi100);
  helper.SetCustomLayOutInPixels(165, 233);
  const ResizeCase cases[] = {
      {ResizeMode::stretch, 165, 233},
      {ResizeMode::aspectFit, 165, 220},
      {ResizeMode::aspectFitPadded, 165, 233},
  };
  const auto photo = testing::markedImage(300, 400);
  for (const auto& c : cases) {
    helper.SetResizeMode(c.mode);
    const auto page = helper.resizeToRequiredSize(photo);
    EXPECT_EQ(page.pixelWidth(), c.width) << rawValue(c.mode);
    EXPECT_EQ(page.pixelHeight(), c.height) << rawValue(c.mode);
  }
}

TEST_F(PageCompressionTest, PaddedPageCentresThePhotoOnWhite) {
  helper.SetDPI(DPI::dpi100);
  helper.SetCustomLayOutInPixels(200, 400);
  helper.SetResizeMode(ResizeMode::aspectFitPadded);
  const auto page = helper.resizeToRequiredSize(testing::markedImage(200, 200));
  ASSERT_EQ(page.pixelWidth(), 200);
  ASSERT_EQ(page.pixelHeight(), 400);
  const std::vector<int> white{255, 255, 255, 255};
  EXPECT_EQ(testing::pixelAt(page, 100, 10), white);
  EXPECT_EQ(testing::pixelAt(page, 100, 390), white);
  EXPECT_EQ(testing::pixelAt(page, 10, 110), (std::vector<int>{0, 0, 255, 255}));  // the photo's red corner
  EXPECT_EQ(testing::pixelAt(page, 150, 250), (std::vector<int>{200, 60, 20, 255}));
}

TEST_F(PageCompressionTest, ScreenScaleMultipliesThePixelsOfScaledImages) {
  graphics::setMainScreenScale(2);
  const auto scaled = helper.scaleImageBy(testing::markedImage(100, 50), 0.5, 0.5);
  EXPECT_EQ(scaled.pixelWidth(), 100);
  EXPECT_EQ(scaled.pixelHeight(), 50);
  EXPECT_EQ(scaled.size(), (graphics::Size{50, 25}));
}

TEST_F(PageCompressionTest, UnknownResizeModeThrowsTheResizeError) {
  helper.setCurrentImageResizeMode(5);
  try {
    helper.resizeToRequiredSize(testing::markedImage(10, 10));
    FAIL() << "no error";
  } catch (const ImgException& error) {
    EXPECT_EQ(error.GetDesription(), "Dobrelant - -106 - Error resize bitmap DL_ImageHelper");
  }
  EXPECT_EQ(ImgHelper::LastError(), "");
}

TEST_F(PageCompressionTest, A4PageHasTheRequiredSizeAndRecordsTheResolution) {
  const fs::path page = work / "1700000000.JPEG";
  // A left-tagged photo whose stored pixels are 400 x 300: upright it is 300 x 400.
  ::testing::internal::CaptureStdout();
  const auto loaded = compressAndLoad(testing::markedImage(400, 300, Orientation::left), page);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ImageSavedToFile\nImageFile created\n");
  EXPECT_EQ(loaded.pixelWidth(), 1653);
  EXPECT_EQ(loaded.pixelHeight(), 2204);
  const Density density = jfifDensity(readBytes(page));
  EXPECT_EQ(density.units, 1);
  EXPECT_EQ(density.x, 200);
  EXPECT_EQ(density.y, 200);
  EXPECT_EQ(S::LastLogInfo(), "ImageSavedToFile");
  EXPECT_EQ(ImgHelper::LastError(), "");
  EXPECT_EQ(testing::folderEntries(work.path()), std::vector<std::string>{"1700000000.JPEG"});

  if (testing::haveProgram("identify")) {
    std::string out;
    ASSERT_EQ(testing::runCommand("identify -units PixelsPerInch -format '%w %h %x %y' '" + page.string() + "'", &out),
              0);
    EXPECT_EQ(out, "1653 2204 200 200");
  }
  if (testing::haveProgram("exiftool")) {
    std::string out;
    ASSERT_EQ(
        testing::runCommand("exiftool -s3 -XResolution -YResolution -ResolutionUnit '" + page.string() + "'", &out), 0);
    EXPECT_EQ(out, "200\n200\ninches\n");
  }
}

TEST_F(PageCompressionTest, ImageQualityChoosesTheJpegQuality) {
  if (!testing::haveProgram("identify")) GTEST_SKIP() << "identify is not installed";
  const std::pair<ImageQuality, std::string> cases[] = {{ImageQuality::photoQuality, "70"},
                                                        {ImageQuality::documentQuality, "40"},
                                                        {ImageQuality::compressedDocument, "20"}};
  helper.SetDPI(DPI::dpi100);
  helper.SetPageLayout(LayoutType::a7);
  for (const auto& [quality, expected] : cases) {
    helper.SetImageQuality(quality);
    const fs::path page = work / ("q" + expected + ".JPEG");
    ASSERT_TRUE(helper.CompressToJPEG(testing::markedImage(120, 160), page.string()));
    std::string out;
    ASSERT_EQ(testing::runCommand("identify -format '%Q' '" + page.string() + "'", &out), 0);
    EXPECT_EQ(out, expected);
  }
}

TEST_F(PageCompressionTest, ResolutionSettingIsRecordedInThePage) {
  const std::pair<DPI, int> cases[] = {{DPI::dpi100, 100}, {DPI::dpi300, 300}, {DPI::dpi600, 600}};
  helper.SetPageLayout(LayoutType::a7);
  for (const auto& [dpi, dotsPerInch] : cases) {
    helper.SetDPI(dpi);
    const fs::path page = work / ("dpi" + std::to_string(dotsPerInch) + ".JPEG");
    ASSERT_TRUE(helper.CompressToJPEG(testing::markedImage(60, 80), page.string()));
    EXPECT_EQ(jfifDensity(readBytes(page)).x, dotsPerInch);
  }
}

struct FailureCase {
  const char* name;
  std::function<void(ImgHelper&)> arrange;
  std::function<fs::path(const fs::path& folder)> target;
  const char* lastError;
};

// Each failure answers false with its message and leaves a good page already at the path alone.
TEST_F(PageCompressionTest, FailuresAnswerFalseAndKeepTheGoodPage) {
  const FailureCase cases[] = {
      {"unknown resize mode", [](ImgHelper& h) { h.setCurrentImageResizeMode(5); },
       [](const fs::path& f) { return f / "page.JPEG"; }, "Error resize bitmap DL_ImageHelper"},
      {"zero custom size", [](ImgHelper& h) { h.SetCustomLayOut(0, 0); },
       [](const fs::path& f) { return f / "page.JPEG"; }, "Error saving bitmap DL_ImageHelper"},
      {"page wider than the largest at the screen scale",
       [](ImgHelper& h) {
         h.SetCustomLayOutInPixels(32767, 30);
         h.SetResizeMode(ResizeMode::stretch);
         graphics::setMainScreenScale(2);
       },
       [](const fs::path& f) { return f / "page.JPEG"; }, "Error saving bitmap DL_ImageHelper"},
      {"path is a folder", [](ImgHelper&) {}, [](const fs::path& f) { return f; },
       "Error saving bitmap DL_ImageHelper"},
  };
  const fs::path folder = work / "pages";
  fs::create_directory(folder);
  const fs::path goodPage = folder / "page.JPEG";
  std::ofstream(goodPage, std::ios::binary) << "a good page";
  for (const auto& c : cases) {
    testing::ServiceTest::SetUp();
    c.arrange(helper);
    EXPECT_FALSE(helper.CompressToJPEG(testing::markedImage(40, 30), c.target(folder).string())) << c.name;
    EXPECT_EQ(ImgHelper::LastError(), c.lastError) << c.name;
    EXPECT_EQ(S::LastLogInfo(), c.lastError) << c.name;
    EXPECT_EQ(readBytes(goodPage), (std::vector<std::uint8_t>{'a', ' ', 'g', 'o', 'o', 'd', ' ', 'p', 'a', 'g', 'e'}))
        << c.name;
    EXPECT_EQ(testing::folderEntries(folder), std::vector<std::string>{"page.JPEG"}) << c.name;
  }
}

TEST_F(PageCompressionTest, MissingFolderFailsWithoutCreatingAnything) {
  const fs::path page = work / "missing" / "page.JPEG";
  EXPECT_FALSE(helper.CompressToJPEG(testing::markedImage(40, 30), page.string()));
  EXPECT_EQ(ImgHelper::LastError(), "Error saving bitmap DL_ImageHelper");
  EXPECT_FALSE(fs::exists(work / "missing"));
}

TEST_F(PageCompressionTest, SaveImageReportsTheWriteFailureItself) {
  try {
    helper.saveImage(testing::markedImage(4, 4), CompressFormat::jpeg, 40, (work / "missing" / "p.JPEG").string());
    FAIL() << "no error";
  } catch (const ImgException& error) {
    EXPECT_EQ(error.GetDesription(), "Dobrelant - -100 - Error Saving JPEG file in DL_ImageHelper");
  }
  EXPECT_EQ(ImgHelper::LastError(), "Error Saving JPEG file in DL_ImageHelper");
}

TEST_F(PageCompressionTest, PngFormatWritesAPng) {
  const fs::path path = work / "p.png";
  EXPECT_TRUE(helper.saveImage(testing::markedImage(4, 4), CompressFormat::png, 40, path.string()));
  const auto loaded = graphics::loadImageFile(path);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->pixelWidth(), 4);
}

TEST_F(PageCompressionTest, EmptyImageIsAFailureNotAPage) {
  EXPECT_FALSE(helper.CompressToJPEG(graphics::Image(), (work / "p.JPEG").string()));
  EXPECT_EQ(ImgHelper::LastError(), "Error saving bitmap DL_ImageHelper");
  EXPECT_TRUE(fs::is_empty(work.path()));
}

TEST_F(PageCompressionTest, ApplyDpiScaleChangesOnlyTheScale) {
  const auto image = testing::markedImage(10, 10);
  const auto scaled = helper.applyDpiScale(image, 300);
  ASSERT_TRUE(scaled.has_value());
  EXPECT_EQ(scaled->bitmap(), image.bitmap());
  EXPECT_DOUBLE_EQ(scaled->scale(), 300.0 / 72.0);
  EXPECT_FALSE(helper.applyDpiScale(graphics::Image(), 300).has_value());
}

TEST_F(PageCompressionTest, MessageEntryCompressesToo) {
  const auto* entry =
      ImgHelper::messages().find<bool(ImgHelper&, const graphics::Image&, std::string_view)>("CompressToJPEG::");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE((*entry)(helper, testing::markedImage(30, 40), (work / "m.JPEG").string()));
  EXPECT_TRUE(fs::exists(work / "m.JPEG"));
}

// Cut at the NUL, the path would name another file: a page there must stay as it was, and where
// there is none, none may appear.
TEST_F(PageCompressionTest, APathHoldingANulByteIsAFailedWriteThatTouchesNothing) {
  const fs::path goodPage = work / "page.JPEG";
  std::ofstream(goodPage, std::ios::binary) << "a good page";
  for (const fs::path& cut : {goodPage, work / "new.JPEG"}) {
    SCOPED_TRACE(cut.string());
    const std::string withNul = cut.string() + std::string("\0.txt", 5);
    EXPECT_FALSE(helper.CompressToJPEG(testing::markedImage(40, 30), withNul));
    EXPECT_EQ(ImgHelper::LastError(), "Error saving bitmap DL_ImageHelper");
    EXPECT_EQ(S::LastLogInfo(), "Error saving bitmap DL_ImageHelper");
    for (const CompressFormat format : {CompressFormat::jpeg, CompressFormat::png}) {
      SCOPED_TRACE(rawValue(format));
      EXPECT_THROW(helper.saveImage(testing::markedImage(4, 4), format, 40, withNul), ImgException);
    }
  }
  EXPECT_EQ(readBytes(goodPage), (std::vector<std::uint8_t>{'a', ' ', 'g', 'o', 'o', 'd', ' ', 'p', 'a', 'g', 'e'}));
  EXPECT_EQ(testing::folderEntries(work.path()), std::vector<std::string>{"page.JPEG"});
}

}  // namespace
}  // namespace dobrelant::services
