#include "native/imageops/CropGeometry.h"

#include <gtest/gtest.h>

namespace dobrelant::native {
namespace {

TEST(ReOrder, SortsCornersIntoTopLeftTopRightBottomLeftBottomRight) {
  const std::vector<cv::Point> corners = {{900, 100}, {100, 100}, {100, 700}, {900, 700}};
  const OrderedCorners expected = {cv::Point(100, 100), cv::Point(900, 100), cv::Point(100, 700), cv::Point(900, 700)};
  EXPECT_EQ(reOrder(corners), expected);
}

TEST(ReOrder, IgnoresPointsAfterTheFourthAndTakesTheEarliestOfEqualValues) {
  // All four coincide in sum and difference: the first point wins every place.
  const std::vector<cv::Point> corners = {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {-100, -100}};
  const OrderedCorners expected = {cv::Point(5, 5), cv::Point(5, 5), cv::Point(5, 5), cv::Point(5, 5)};
  EXPECT_EQ(reOrder(corners), expected);
}

TEST(ReOrder, HandlesCornersAtTheEndsOfTheIntegerRange) {
  const std::vector<cv::Point> corners = {{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}};
  const OrderedCorners ordered = reOrder(corners);
  EXPECT_EQ(ordered[0], cv::Point(INT_MIN, INT_MIN));
  EXPECT_EQ(ordered[1], cv::Point(INT_MAX, INT_MIN));
  EXPECT_EQ(ordered[2], cv::Point(INT_MIN, INT_MAX));
  EXPECT_EQ(ordered[3], cv::Point(INT_MAX, INT_MAX));
}

struct SizeCase {
  OrderedCorners corners;
  std::int64_t width;
  std::int64_t height;
};

class OutputSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(OutputSize, TakesTheShorterOfOppositeEdges) {
  std::int64_t width = -1, height = -1;
  getOutputWidthAndHeight(width, height, GetParam().corners);
  EXPECT_EQ(width, GetParam().width);
  EXPECT_EQ(height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputSize,
    ::testing::Values(
        SizeCase{{cv::Point(100, 100), cv::Point(900, 100), cv::Point(100, 700), cv::Point(900, 700)}, 800, 600},
        // Top 800, bottom 780.06, left 600.08, right 610.08: the shorter ones, truncated.
        SizeCase{{cv::Point(100, 100), cv::Point(900, 100), cv::Point(110, 700), cv::Point(890, 710)}, 780, 600},
        SizeCase{{cv::Point(3, 3), cv::Point(3, 3), cv::Point(3, 3), cv::Point(3, 3)}, 0, 0}));

TEST(GetWarp, MapsTheQuadrilateralOntoTheWholeOutput) {
  cv::Mat image(100, 100, CV_8UC1, cv::Scalar(0));
  image(cv::Rect(20, 30, 40, 20)).setTo(200);
  const OrderedCorners corners = {cv::Point(20, 30), cv::Point(60, 30), cv::Point(20, 50), cv::Point(60, 50)};
  cv::Mat warped;
  ASSERT_TRUE(getWarp(image, corners, 40, 20, warped));
  ASSERT_EQ(warped.size(), cv::Size(40, 20));
  EXPECT_EQ(cv::countNonZero(warped != 200), 0);
}

TEST(GetWarp, RefusesCornersOnOneLine) {
  cv::Mat image(100, 100, CV_8UC1, cv::Scalar(9));
  const OrderedCorners corners = {cv::Point(0, 0), cv::Point(50, 50), cv::Point(10, 10), cv::Point(90, 90)};
  cv::Mat warped;
  EXPECT_FALSE(getWarp(image, corners, 40, 20, warped));
  EXPECT_TRUE(warped.empty());
}

}  // namespace
}  // namespace dobrelant::native
