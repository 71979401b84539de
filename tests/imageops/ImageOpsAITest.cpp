#include "native/imageops/ImageOpsAI.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "tests/imageops/ImageFixtures.h"

namespace dobrelant::native {
namespace {

using testing::imageOf;
using testing::matrixOf;
using testing::samplePicture;

const ImageOpsAI ops;

cv::Mat uniform(int width, int height, cv::Vec4b bgra) { return cv::Mat(height, width, CV_8UC4, cv::Scalar(bgra)); }

// The pixels as the operations take them: red, green, blue and an alpha-free channel of 255.
cv::Mat redFirst(const cv::Mat& bgra) {
  cv::Mat rgba;
  cv::cvtColor(bgra, rgba, cv::COLOR_BGRA2RGBA);
  return rgba;
}

// What the grey and black-and-white renderings must give: OpenCV's calls on the whole picture.
cv::Mat expectedGrey(const cv::Mat& picture) {
  cv::Mat grey;
  cv::cvtColor(redFirst(picture), grey, cv::COLOR_BGR2GRAY);
  return grey;
}

cv::Mat expectedBlackAndWhite(const cv::Mat& picture) {
  cv::Mat result = expectedGrey(picture);
  cv::GaussianBlur(result, result, {5, 5}, 0, 0);
  cv::adaptiveThreshold(result, result, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 11, 4.0);
  return result;
}

cv::Mat greyChannel(const graphics::Image& image) {
  cv::Mat channels[4];
  cv::split(matrixOf(image), channels);
  EXPECT_EQ(cv::countNonZero(channels[0] != channels[1]), 0);
  EXPECT_EQ(cv::countNonZero(channels[0] != channels[2]), 0);
  EXPECT_EQ(cv::countNonZero(channels[3] != 255), 0);
  return channels[0];
}

TEST(ConverToGrayScale, MatchesTheBlueGreenRedCodeAppliedToRedFirstPixels) {
  const cv::Mat picture = samplePicture(257, 131);
  const auto grey = ops.ConverToGrayScale(imageOf(picture));
  ASSERT_TRUE(grey);
  EXPECT_EQ(cv::countNonZero(greyChannel(*grey) != expectedGrey(picture)), 0);
}

TEST(ConverToGrayScale, GivesRedTheBlueWeight) {
  const auto grey = ops.ConverToGrayScale(imageOf(uniform(4, 4, {0, 0, 200, 255})));  // pure red
  ASSERT_TRUE(grey);
  EXPECT_EQ(greyChannel(*grey).at<std::uint8_t>(0, 0), 23);  // 0.114 x 200
}

TEST(EnhanceColor, MatchesBlurThenLookUpOnRedFirstPixels) {
  const cv::Mat picture = samplePicture(203, 97);
  cv::Mat expected;
  cv::GaussianBlur(redFirst(picture), expected, {5, 5}, 0, 0);
  cv::Mat table(1, 256, CV_8U);
  for (int v = 0; v < 256; ++v) table.at<std::uint8_t>(v) = cv::saturate_cast<std::uint8_t>(1.5 * v);
  cv::LUT(expected, table, expected);
  const auto enhanced = ops.EnhanceColor(imageOf(picture));
  ASSERT_TRUE(enhanced);
  EXPECT_EQ(cv::norm(redFirst(matrixOf(*enhanced)), expected, cv::NORM_INF), 0);
}

TEST(EnhanceColor, ScalesByOneAndAHalfRoundingHalvesToEvenAndCapping) {
  const std::pair<int, int> table[] = {{0, 0}, {1, 2}, {3, 4}, {100, 150}, {169, 254}, {170, 255}, {200, 255}};
  for (const auto& [in, out] : table) {
    const std::uint8_t v = static_cast<std::uint8_t>(in);
    const auto enhanced = ops.EnhanceColor(imageOf(uniform(8, 8, {v, v, v, 255})));
    ASSERT_TRUE(enhanced);
    EXPECT_EQ(matrixOf(*enhanced).at<cv::Vec4b>(4, 4), cv::Vec4b(out, out, out, 255)) << "value " << in;
  }
}

TEST(EnhanceColor, TreatsTransparentPixelsAsOpaqueBlack) {
  // Premultiplied half-transparent grey 60 and a fully transparent pixel area.
  cv::Mat picture = uniform(16, 16, {60, 60, 60, 128});
  picture(cv::Rect(0, 0, 16, 8)).setTo(cv::Scalar(0, 0, 0, 0));
  const auto enhanced = ops.EnhanceColor(imageOf(picture));
  ASSERT_TRUE(enhanced);
  const cv::Mat result = matrixOf(*enhanced);
  EXPECT_EQ(result.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 255));
  EXPECT_EQ(result.at<cv::Vec4b>(15, 15), cv::Vec4b(90, 90, 90, 255));
}

TEST(InvertColors, GivesOnlyBlackAndWhiteAndFollowsTheAdaptiveThreshold) {
  const cv::Mat picture = samplePicture(160, 120);
  const auto blackAndWhite = ops.invertColors(imageOf(picture));
  ASSERT_TRUE(blackAndWhite);
  const cv::Mat grey = greyChannel(*blackAndWhite);
  EXPECT_EQ(cv::countNonZero(grey != expectedBlackAndWhite(picture)), 0);
  EXPECT_EQ(cv::countNonZero((grey != 0) & (grey != 255)), 0);
  EXPECT_GT(cv::countNonZero(grey), 0);
  EXPECT_LT(cv::countNonZero(grey), grey.total());
}

// The grey renderings are made in strips of rows; these sizes cut a picture into several strips
// with a short last one, into strips of one or a few rows' worth of picture, or leave it whole.
struct PictureSize {
  const char* name;
  int width;
  int height;
};

class GreyRenderings : public ::testing::TestWithParam<PictureSize> {
 protected:
  // Sample content with fine noise, so that every pixel's threshold depends on its neighbours,
  // also across the seams between strips.
  static cv::Mat noisyPicture(const PictureSize& size) {
    cv::Mat picture = samplePicture(size.width, size.height);
    cv::Mat noise(size.height, size.width, CV_8UC4);
    cv::randu(noise, cv::Scalar(0, 0, 0, 0), cv::Scalar(32, 32, 32, 1));  // alpha noise 0
    return picture + noise;
  }
  cv::Mat picture = noisyPicture(GetParam());
};

TEST_P(GreyRenderings, GreyMatchesTheConversionOfTheWholePicture) {
  const auto grey = ops.ConverToGrayScale(imageOf(picture));
  ASSERT_TRUE(grey);
  EXPECT_EQ(cv::countNonZero(greyChannel(*grey) != expectedGrey(picture)), 0);
}

TEST_P(GreyRenderings, BlackAndWhiteMatchesTheStepsOnTheWholePicture) {
  const auto blackAndWhite = ops.invertColors(imageOf(picture));
  ASSERT_TRUE(blackAndWhite);
  EXPECT_EQ(cv::countNonZero(greyChannel(*blackAndWhite) != expectedBlackAndWhite(picture)), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GreyRenderings,
                         ::testing::Values(PictureSize{"several_strips_short_last", 1200, 875},
                                           PictureSize{"wide", 4096, 70}, PictureSize{"narrow_and_tall", 40, 9000},
                                           PictureSize{"one_row", 300, 1}, PictureSize{"one_column", 1, 500},
                                           PictureSize{"shorter_than_the_threshold_block", 300, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageOperations, GiveNothingForAnImageWithoutPixels) {
  const graphics::Image none;
  const graphics::Point corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_FALSE(ops.ConverToGrayScale(none));
  EXPECT_FALSE(ops.EnhanceColor(none));
  EXPECT_FALSE(ops.invertColors(none));
  EXPECT_FALSE(ops.CropImage(none, corners, true, corners));
  EXPECT_FALSE(ops.CropImage(none, corners, false, corners));
}

TEST(ImageOperations, GiveNothingForAMalformedBitmap) {
  auto bitmap = std::make_shared<graphics::Bitmap>();
  bitmap->width = bitmap->height = 100;
  bitmap->stride = 400;
  bitmap->pixels.assign(100, 0);  // rows promised beyond the buffer
  EXPECT_FALSE(ops.ConverToGrayScale(graphics::Image(bitmap)));
}

TEST(ImageOperations, LeaveTheirInputUnchanged) {
  const cv::Mat picture = samplePicture(64, 48);
  const graphics::Image image = imageOf(picture);
  const graphics::Point corners[] = {{5, 5}, {60, 5}, {60, 40}, {5, 40}};
  ASSERT_TRUE(ops.ConverToGrayScale(image));
  ASSERT_TRUE(ops.EnhanceColor(image));
  ASSERT_TRUE(ops.invertColors(image));
  ASSERT_TRUE(ops.CropImage(image, corners, true, corners));
  EXPECT_EQ(cv::norm(matrixOf(image), picture, cv::NORM_INF), 0);
}

class CropImage : public ::testing::Test {
 protected:
  cv::Mat picture = samplePicture(1000, 800);
  graphics::Image image = imageOf(picture);
  std::vector<graphics::Point> corners = {{900, 100}, {100, 100}, {100, 700}, {900, 700}};
};

TEST_F(CropImage, WarpsTheQuadrilateralWithPerspectiveCorrection) {
  const auto cropped = ops.CropImage(image, corners, true, {});
  ASSERT_TRUE(cropped);
  ASSERT_EQ(cropped->pixelWidth(), 800);
  ASSERT_EQ(cropped->pixelHeight(), 600);
  // An axis-aligned rectangle mapped to its own size is a slight stretch of the region.
  cv::Mat expected;
  cv::resize(picture(cv::Rect(100, 100, 801, 601)), expected, {800, 600}, 0, 0, cv::INTER_LINEAR);
  EXPECT_LT(cv::norm(matrixOf(*cropped), expected, cv::NORM_L1) / expected.total(), 20.0);
  EXPECT_EQ(matrixOf(*cropped).at<cv::Vec4b>(0, 0), picture.at<cv::Vec4b>(100, 100));
}

TEST_F(CropImage, CutsTheBoundingRectangleWithBothEdgesIncluded) {
  const auto cropped = ops.CropImage(image, corners, false, {});
  ASSERT_TRUE(cropped);
  ASSERT_EQ(cropped->pixelWidth(), 801);
  ASSERT_EQ(cropped->pixelHeight(), 601);
  EXPECT_EQ(cv::norm(matrixOf(*cropped), picture(cv::Rect(100, 100, 801, 601)), cv::NORM_INF), 0);
}

TEST_F(CropImage, TruncatesCornerValuesTowardZero) {
  const std::vector<graphics::Point> fractional = {{10.9, -0.7}, {20.5, -0.7}, {20.5, 5.2}, {10.9, 5.2}};
  const auto cropped = ops.CropImage(image, fractional, false, {});
  ASSERT_TRUE(cropped);
  EXPECT_EQ(cv::norm(matrixOf(*cropped), picture(cv::Rect(10, 0, 11, 6)), cv::NORM_INF), 0);
}

TEST_F(CropImage, FillsWhatLiesOutsideTheImageWithTransparentBlack) {
  const std::vector<graphics::Point> beyond = {{-100, -100}, {99, -100}, {99, 99}, {-100, 99}};
  const auto cropped = ops.CropImage(image, beyond, true, {});
  ASSERT_TRUE(cropped);
  const cv::Mat result = matrixOf(*cropped);
  EXPECT_EQ(result.at<cv::Vec4b>(10, 10), cv::Vec4b(0, 0, 0, 0));
  EXPECT_EQ(result.at<cv::Vec4b>(150, 150)[3], 255);
}

TEST_F(CropImage, CutsOneCornerPixelWhenAllCornersCoincide) {
  const std::vector<graphics::Point> point(4, graphics::Point{30, 40});
  const auto cropped = ops.CropImage(image, point, false, {});
  ASSERT_TRUE(cropped);
  EXPECT_EQ(cropped->pixelWidth(), 1);
  EXPECT_EQ(matrixOf(*cropped).at<cv::Vec4b>(0, 0), picture.at<cv::Vec4b>(40, 30));
}

TEST_F(CropImage, MakesTheWholeCutOpaqueWhereverOneTransparentPixelLies) {
  const std::vector<graphics::Point> whole = {{0, 0}, {999, 0}, {999, 799}, {0, 799}};
  for (const cv::Point at : {cv::Point(0, 0), cv::Point(517, 400), cv::Point(999, 799)}) {
    SCOPED_TRACE(::testing::Message() << "transparent pixel at " << at);
    cv::Mat withHole = picture.clone();
    withHole.at<cv::Vec4b>(at) = cv::Vec4b(0, 0, 0, 0);
    const auto cropped = ops.CropImage(imageOf(withHole), whole, false, {});
    ASSERT_TRUE(cropped);
    const cv::Mat result = matrixOf(*cropped);
    EXPECT_EQ(result.at<cv::Vec4b>(at), cv::Vec4b(0, 0, 0, 255));
    cv::Mat alpha;
    cv::extractChannel(result, alpha, 3);
    EXPECT_EQ(cv::countNonZero(alpha != 255), 0);
  }
}

struct BadCorners {
  const char* name;
  std::vector<graphics::Point> corners;
  bool perspective;
};

class CropImageRefuses : public CropImage, public ::testing::WithParamInterface<BadCorners> {};

TEST_P(CropImageRefuses, AndGivesNothing) {
  EXPECT_FALSE(ops.CropImage(image, GetParam().corners, GetParam().perspective, {}));
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, CropImageRefuses,
    ::testing::Values(
        BadCorners{"three_corners", {{0, 0}, {10, 0}, {10, 10}}, true},
        BadCorners{"no_corners", {}, false},
        BadCorners{"coinciding_warp", {{30, 40}, {30, 40}, {30, 40}, {30, 40}}, true},
        BadCorners{"on_one_line", {{0, 0}, {500, 500}, {100, 100}, {900, 700}}, true},
        BadCorners{"bounds_leave_image", {{-1, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
        BadCorners{"bounds_far_outside", {{-2e9, -2e9}, {2e9, -2e9}, {2e9, 2e9}, {-2e9, 2e9}}, false},
        BadCorners{"warp_too_large", {{-2e9, -2e9}, {2e9, -2e9}, {2e9, 2e9}, {-2e9, 2e9}}, true},
        BadCorners{"not_a_number", {{kNaN, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        BadCorners{"beyond_integers", {{1e300, 0}, {10, 0}, {10, 10}, {0, 10}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dobrelant::native
