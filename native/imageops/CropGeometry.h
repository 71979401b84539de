#pragma once
#include <array>
#include <cstdint>
#include <span>

#include <opencv2/core.hpp>

namespace dobrelant::native {

// The four corners of a document in the order top-left, top-right, bottom-left, bottom-right.
using OrderedCorners = std::array<cv::Point, 4>;

// Orders the first four points by x + y (smallest: top-left, largest: bottom-right) and x - y
// (largest: top-right, smallest: bottom-left); ties go to the earlier point, and one point may
// fill two places. Points after the fourth are ignored; needs at least four.
OrderedCorners reOrder(std::span<const cv::Point> points);

// Width: the shorter of the top and bottom edges; height: the shorter of the left and right
// edges; both truncated to whole pixels.
void getOutputWidthAndHeight(std::int64_t& width, std::int64_t& height, const OrderedCorners& corners);

// Warps the quadrilateral onto a width x height matrix (linear interpolation; what falls outside
// the source is 0 in every channel). `warped` is written in place when it already has that size
// and the source's type. False when the corners admit no perspective transform (a degenerate
// quadrilateral), leaving `warped` untouched.
bool getWarp(const cv::Mat& image, const OrderedCorners& corners, float width, float height, cv::Mat& warped);

}  // namespace dobrelant::native
