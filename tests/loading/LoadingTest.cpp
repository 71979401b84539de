#include <cmath>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "platform/graphics/ImageCodec.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/graphics/TestImages.h"
#include "tests/support/TempDir.h"
#include "tests/transforms/Pictures.h"

namespace dobrelant::services {
namespace {

using testing::pictureWithBlock;

class Loading : public ::testing::Test {
 protected:
  void SetUp() override {
    helper.setTag("[loading]");
    helper.SetPageLayout(LayoutType::a4);
    helper.SetDPI(DPI::dpi200);
    helper.SetResizeMode(ResizeMode::aspectFit);
    ImgHelper::setLastError("");
    Config::CaptureSupport::setLastLogInfo("untouched");
  }

  std::string writeJpeg(const std::string& name, const graphics::Image& image) {
    const auto path = folder / name;
    const auto bytes = graphics::encodeJPEG(image, 0.9);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
  }

  // Runs the operation and answers the line of the ImgException it throws.
  template <typename Operation>
  std::string failureOf(Operation&& operation) {
    try {
      operation();
    } catch (const ImgException& error) {
      return error.GetDesription();
    }
    return "no error";
  }

  ImgHelper& helper = ImgHelper::shared();
  dobrelant::testing::TempDir folder;
};

struct Box {
  graphics::Size image;  // points
  std::int32_t boxHeight, boxWidth;
  graphics::Size thumbnail;
};

class GetThumbnail : public Loading, public ::testing::WithParamInterface<Box> {};

TEST_P(GetThumbnail, ShrinksBothSidesByTheSamplingPercentage) {
  const Box& c = GetParam();
  // Few pixels at a small scale stand for a large photo: the rule works on points.
  const double scale = 0.1;
  const graphics::Image image = pictureWithBlock(static_cast<int>(c.image.width * scale),
                                                 static_cast<int>(c.image.height * scale), 0, 0, 4, scale);
  const graphics::Image thumbnail = helper.GetThumbnail(image, c.boxHeight, c.boxWidth, true);
  EXPECT_EQ(thumbnail.size(), c.thumbnail);
  EXPECT_EQ(thumbnail.scale(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, GetThumbnail,
    ::testing::Values(Box{{4000, 3000}, 600, 400, {600, 450}},  // box turned: p = 85 along the width
                      Box{{3000, 6000}, 2000, 2000, {1000, 2000}},  // square box on a portrait image
                      Box{{3000, 4000}, 600, 800, {600, 800}}));

TEST_F(Loading, GetThumbnailGivesTheSameImageWhenItAlreadyFits) {
  const graphics::Image small = pictureWithBlock(50, 40, 0, 0, 4);
  EXPECT_EQ(helper.GetThumbnail(small, 88, 88, false).bitmap(), small.bitmap());
}

TEST_F(Loading, GetThumbnailRefusesSizesTheRuleCannotTake) {
  const graphics::Image huge(std::make_shared<graphics::Bitmap>(4, 4), 1e-9);  // 4e9 points a side
  EXPECT_EQ(failureOf([&] { helper.GetThumbnail(huge, 88, 88, false); }),
            errorLine(ImgException::BITMAP_RESIZE_ERROR, "Error resizing image [loading]"));
  EXPECT_EQ(ImgHelper::LastError(), "Error resizing image[loading]");
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "Error resizing image[loading]");
}

TEST_F(Loading, LoadImageAlwaysRedrawsAtLeastOnePercentSmaller) {
  const std::string path = writeJpeg("small.jpg", pictureWithBlock(200, 100, 0, 0, 10));
  const graphics::Image loaded = helper.LoadImage(path, 1000, 1000);
  EXPECT_EQ(loaded.size(), (graphics::Size{198, 99}));
  EXPECT_EQ(loaded.scale(), 1.0);
}

TEST_F(Loading, LoadImageReducesALargeImageAndDrawsItUpright) {
  const graphics::Image sideways = pictureWithBlock(400, 200, 0, 0, 10).withOrientation(graphics::Orientation::right);
  const std::string path = writeJpeg("sideways.jpg", sideways);  // written upright: 200 x 400
  const graphics::Image loaded = helper.LoadImage(path, 100, 100);
  // The height's excess (300) is the larger: p = 75.
  EXPECT_EQ(loaded.size(), (graphics::Size{50, 100}));
  EXPECT_EQ(loaded.orientation(), graphics::Orientation::up);
}

TEST_F(Loading, LoadImageOfAMissingFileFailsWithoutTouchingLastLogInfo) {
  EXPECT_EQ(failureOf([&] { helper.LoadImage((folder / "missing.jpg").string(), 10, 10); }),
            errorLine(ImgException::LOAD_TO_BUFFER_ERROR, "Input File Not found [loading]"));
  EXPECT_EQ(ImgHelper::LastError(), "Input File Not found [loading]");
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "untouched");
}

TEST_F(Loading, LoadImageOfADamagedFileFailsToLoadToTheBuffer) {
  const std::string path = writeJpeg("photo.jpg", pictureWithBlock(64, 64, 0, 0, 10));
  std::filesystem::resize_file(path, 300);  // truncated in the middle of the scan
  std::ofstream(folder / "text.jpg") << "not an image";
  for (const std::string& bad : {path, (folder / "text.jpg").string(), folder.path().string()}) {
    EXPECT_EQ(failureOf([&] { helper.LoadImage(bad, 10, 10); }),
              errorLine(ImgException::LOAD_TO_BUFFER_ERROR, "Error loading to buffer[loading]"))
        << bad;
  }
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "untouched");
}

TEST_F(Loading, LoadImageRefusesRequiredSidesBeyondThirtyTwoBits) {
  const std::string path = writeJpeg("photo.jpg", pictureWithBlock(64, 64, 0, 0, 10));
  EXPECT_EQ(failureOf([&] { helper.LoadImage(path, std::numeric_limits<std::int64_t>::max(), 10); }),
            errorLine(ImgException::CREATE_FILE_ERROR, "Error loading image [loading]"));
  EXPECT_EQ(ImgHelper::LastError(), "Error Loading Image [loading]");
}

TEST_F(Loading, CompressAndGetThumbnailWritesThePageAndAnswersItsThumbnail) {
  const std::string input = writeJpeg("scan.jpg", pictureWithBlock(700, 990, 0, 0, 30));
  const std::string output = (folder / "page.JPEG").string();
  const graphics::Image thumbnail = helper.CompressAndGetThumbnail(input, output);
  const auto page = graphics::loadImageFile(output);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->pixelWidth(), helper.GetRequiredWidth());
  EXPECT_EQ(thumbnail.size().height, 600);
  const double expectedWidth = page->pixelWidth() * 600.0 / page->pixelHeight();
  EXPECT_NEAR(thumbnail.size().width, expectedWidth, 1.0);
}

// A host's photo much larger than the page is decoded shrunk; its page must be the one the whole
// photo gives: same size, same way up, same picture.
TEST_F(Loading, CompressAndGetThumbnailOfALargePhotoGivesTheWholePhotosPage) {
  using namespace graphics::test;
  helper.SetDPI(DPI::dpi100);
  struct Photo {
    int exif, width, height;
  };
  // A turn that swaps the axes, one that does not, and an upright portrait photo: the first and
  // the last decode at 6/8, the second at a half.
  for (const Photo photo : {Photo{6, 2000, 1500}, Photo{3, 2000, 1500}, Photo{1, 1500, 2000}}) {
    SCOPED_TRACE(photo.exif);
    const auto bytes = withExifOrientation(graphics::encodeJPEG(quadrantImage(photo.width, photo.height), 0.9),
                                           photo.exif, false);
    writeBytes(folder / "photo.jpg", bytes);
    const std::string output = (folder / "page.JPEG").string();
    helper.CompressAndGetThumbnail((folder / "photo.jpg").string(), output);
    const auto page = graphics::loadImageFile(output);
    const auto whole = graphics::loadImageFile(folder / "photo.jpg");
    ASSERT_TRUE(page && whole);
    ASSERT_TRUE(helper.CompressToJPEG(*whole, (folder / "whole.JPEG").string()));
    const auto reference = graphics::loadImageFile(folder / "whole.JPEG");
    ASSERT_TRUE(reference);
    EXPECT_EQ(page->pixelWidth(), reference->pixelWidth());
    EXPECT_EQ(page->pixelHeight(), reference->pixelHeight());
    double difference = 0;
    double samples = 0;
    for (int y = 0; y < page->pixelHeight(); y += 3) {
      for (int x = 0; x < page->pixelWidth(); x += 3, samples += 3) {
        const Bgra a = pixelAt(*page->bitmap(), x, y);
        const Bgra b = pixelAt(*reference->bitmap(), x, y);
        for (int c = 0; c < 3; ++c) difference += std::abs(a[c] - b[c]);
      }
    }
    EXPECT_LT(difference / samples, 2.0) << "mean difference per channel";
    for (int corner = 0; corner < 4; ++corner) {
      EXPECT_EQ(cornerOfColour(quadrantSample(*page->bitmap(), Corner(corner))),
                cornerOfColour(quadrantSample(*reference->bitmap(), Corner(corner))));
    }
  }
}

TEST_F(Loading, CompressAndGetThumbnailReportsEachFailingStep) {
  EXPECT_EQ(failureOf([&] { helper.CompressAndGetThumbnail((folder / "none.jpg").string(), (folder / "o.jpg").string()); }),
            errorLine(ImgException::LOAD_TO_BUFFER_ERROR, "Error Loading Image [loading]"));
  EXPECT_EQ(ImgHelper::LastError(), "Error Loading Input Image [loading]");

  const std::string input = writeJpeg("scan.jpg", pictureWithBlock(70, 99, 0, 0, 3));
  EXPECT_EQ(failureOf([&] { helper.CompressAndGetThumbnail(input, (folder / "no/such/folder/p.jpg").string()); }),
            errorLine(ImgException::CREATE_FILE_ERROR, "Error Creating Image [loading]"));
  EXPECT_EQ(ImgHelper::LastError(), "Error Creating Image [loading]");
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "Error Creating Image [loading]");
}

// A path with a NUL byte in it names no file: cut at the NUL it would name a real photo here.
TEST_F(Loading, APathHoldingANulByteLoadsNothingAndWritesNothing) {
  const std::string photo = writeJpeg("scan.jpg", pictureWithBlock(70, 99, 0, 0, 3));
  const std::string withNul = photo + std::string("\0.png", 5);
  EXPECT_EQ(failureOf([&] { helper.LoadImage(withNul, 10, 10); }),
            errorLine(ImgException::LOAD_TO_BUFFER_ERROR, "Input File Not found [loading]"));

  EXPECT_EQ(failureOf([&] { helper.CompressAndGetThumbnail(withNul, (folder / "o.jpg").string()); }),
            errorLine(ImgException::LOAD_TO_BUFFER_ERROR, "Error Loading Image [loading]"));
  EXPECT_FALSE(std::filesystem::exists(folder / "o.jpg"));

  const std::string page = (folder / "page.jpg").string();
  EXPECT_EQ(failureOf([&] { helper.CompressAndGetThumbnail(photo, page + std::string("\0.txt", 5)); }),
            errorLine(ImgException::CREATE_FILE_ERROR, "Error Creating Image [loading]"));
  EXPECT_FALSE(std::filesystem::exists(page));
}

}  // namespace
}  // namespace dobrelant::services
