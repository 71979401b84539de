#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/graphics/ImageCodec.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/graphics/TestImages.h"
#include "tests/services/ServiceTest.h"

namespace dobrelant::services {
namespace {

namespace fs = std::filesystem;
using Result = ImgHelper::PagePhotoResult;

// A photo whose colour changes across it in both directions, so that a page shifted, turned or
// mirrored differs from the right one everywhere.
graphics::Image gradientPhoto(int width, int height) {
  auto bitmap = std::make_shared<graphics::Bitmap>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = bitmap->row(y) + x * 4;
      pixel[0] = static_cast<std::uint8_t>(255 * x / width);
      pixel[1] = static_cast<std::uint8_t>(255 * y / height);
      pixel[2] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.07));
      pixel[3] = 255;
    }
  }
  return graphics::Image(std::move(bitmap));
}

// Mean difference per channel of two pictures of one size, in levels.
double meanDifference(const graphics::Image& a, const graphics::Image& b) {
  double total = 0;
  for (int y = 0; y < a.pixelHeight(); ++y) {
    for (int x = 0; x < a.pixelWidth() * 4; ++x) total += std::abs(a.bitmap()->row(y)[x] - b.bitmap()->row(y)[x]);
  }
  return total / (a.pixelWidth() * 4.0 * a.pixelHeight());
}

class PagePhotoCompressionTest : public testing::ServiceTest {
 protected:
  ImgHelper& helper = ImgHelper::shared();

  // The photo as a phone stores it: a JPEG, with an EXIF turn when `exif` is not 1.
  fs::path writePhoto(int width, int height, int exif = 1) {
    auto jpeg = graphics::encodeJPEG(gradientPhoto(width, height), 0.95);
    if (exif != 1) jpeg = graphics::test::withExifOrientation(jpeg, exif, false);
    const fs::path path = work / "photo.jpg";
    graphics::test::writeBytes(path, jpeg);
    return path;
  }

  // The page the photo gives when it is decoded whole and then compressed, as before pages were
  // drawn from rows as they arrive.
  graphics::Image pageFromTheWholePhoto(const fs::path& photo) {
    const auto image = helper.loadPagePhoto(photo);
    EXPECT_TRUE(image);
    const fs::path page = work / "whole.JPEG";
    EXPECT_TRUE(image && helper.CompressToJPEG(*image, page.string()));
    return graphics::loadImageFile(page).value_or(graphics::Image());
  }
};

struct PhotoCase {
  const char* name;
  int storedWidth, storedHeight;
  int exif;
  ResizeMode mode;
  int pageWidth, pageHeight;  // what the page comes out as
};

class PagePhotoPages : public PagePhotoCompressionTest, public ::testing::WithParamInterface<PhotoCase> {};

// The page drawn from rows as they are decoded is the page of the whole decoded photo, up to the
// drawing's rounding (a JPEG of a wrongly placed or turned photo differs by tens of levels).
TEST_P(PagePhotoPages, AreThePagesOfTheWholePhoto) {
  const PhotoCase& c = GetParam();
  helper.SetDPI(DPI::dpi100);
  helper.SetCustomLayOutInPixels(165, 233);
  helper.SetResizeMode(c.mode);
  const fs::path photo = writePhoto(c.storedWidth, c.storedHeight, c.exif);
  const fs::path path = work / "page.JPEG";
  ASSERT_EQ(helper.compressPagePhoto(photo, path.string()), Result::written) << ImgHelper::LastError();
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "ImageSavedToFile");
  const auto page = graphics::loadImageFile(path);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->pixelWidth(), c.pageWidth);
  EXPECT_EQ(page->pixelHeight(), c.pageHeight);
  const graphics::Image whole = pageFromTheWholePhoto(photo);
  ASSERT_EQ(whole.pixelWidth(), page->pixelWidth());
  ASSERT_EQ(whole.pixelHeight(), page->pixelHeight());
  EXPECT_LT(meanDifference(*page, whole), 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, PagePhotoPages,
    ::testing::Values(PhotoCase{"upright_portrait", 320, 480, 1, ResizeMode::aspectFit, 156, 233},
                      PhotoCase{"plain_landscape", 480, 320, 1, ResizeMode::aspectFit, 165, 110},
                      PhotoCase{"landscape_turned_by_exif", 480, 320, 6, ResizeMode::aspectFit, 156, 233},
                      PhotoCase{"portrait_padded", 320, 480, 1, ResizeMode::aspectFitPadded, 165, 233},
                      PhotoCase{"portrait_stretched", 320, 480, 1, ResizeMode::stretch, 165, 233},
                      PhotoCase{"upside_down_stretched", 320, 480, 3, ResizeMode::stretch, 165, 233},
                      PhotoCase{"landscape_turned_left_padded", 480, 320, 8, ResizeMode::aspectFitPadded, 165, 233},
                      PhotoCase{"landscape_transposed", 480, 320, 5, ResizeMode::aspectFit, 156, 233},
                      PhotoCase{"mirrored", 320, 480, 2, ResizeMode::aspectFit, 156, 233}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged photo is only found out while its rows are decoded: it is refused as an unreadable
// one, and the page already at the path stays as it was, whether the photo is upright or turned.
TEST_F(PagePhotoCompressionTest, ACutShortPhotoIsUnreadableAndWritesNothing) {
  const fs::path path = work / "page.JPEG";
  for (const int exif : {1, 6}) {
    const fs::path photo = writePhoto(320, 480, exif);
    auto bytes = graphics::test::readBytes(photo);
    bytes.resize(bytes.size() / 2);
    graphics::test::writeBytes(photo, bytes);
    graphics::test::writeBytes(path, std::vector<std::uint8_t>{'o', 'l', 'd'});
    EXPECT_EQ(helper.compressPagePhoto(photo, path.string()), Result::unreadable) << exif;
    EXPECT_EQ(graphics::test::readBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'})) << exif;
    EXPECT_EQ(ImgHelper::LastError(), "") << exif;
  }
  EXPECT_EQ(helper.compressPagePhoto(work / "missing.jpg", path.string()), Result::unreadable);
}

TEST_F(PagePhotoCompressionTest, AnUnknownResizeModeFailsAsCompressToJpegDoes) {
  helper.setCurrentImageResizeMode(5);
  const fs::path path = work / "page.JPEG";
  EXPECT_EQ(helper.compressPagePhoto(writePhoto(320, 480), path.string()), Result::notCompressed);
  EXPECT_EQ(ImgHelper::LastError(), "Error resize bitmap DL_ImageHelper");
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace dobrelant::services
