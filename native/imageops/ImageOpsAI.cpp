#include "native/imageops/ImageOpsAI.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "native/imageops/CropGeometry.h"
#include "native/imageops/MatConversion.h"
#include "platform/graphics/PixelLimits.h"

namespace dobrelant::native {
namespace {

const cv::Size kBlurKernel(5, 5);

// Runs an operation, turning OpenCV's rejection of its input (and a failed allocation) into
// "no image", so that no exception reaches the screens.
template <typename Operation>
std::optional<graphics::Image> guarded(Operation&& operation) {
  try {
    return operation();
  } catch (const cv::Exception&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// The grey conversion of the pixels as an image in red, green, blue order would make with the
// blue-green-red code: red gets the blue weight and blue the red weight. On our blue-first pixels
// the red-green-blue code gives exactly that, without reordering the channels first.
constexpr auto kGreyCode = cv::COLOR_RGB2GRAY;

// Rows per strip of the grey conversion: a strip's grey rows stay in the cache between the two
// conversions.
constexpr int kGreyStripRows = 16;

// The grey picture of blue-first pixels written straight as an opaque BGRA image, strip by strip,
// so that no whole grey picture is allocated and carried through memory in between.
graphics::Image greyImageOf(const cv::Mat& bgra) {
  BitmapTarget target(bgra.cols, bgra.rows);
  const int strips = (bgra.rows + kGreyStripRows - 1) / kGreyStripRows;
  cv::parallel_for_(cv::Range(0, strips), [&](const cv::Range& range) {
    cv::Mat grey;
    for (int strip = range.start; strip < range.end; ++strip) {
      const cv::Range rows(strip * kGreyStripRows, std::min(bgra.rows, (strip + 1) * kGreyStripRows));
      cv::cvtColor(bgra.rowRange(rows), grey, kGreyCode);
      cv::Mat out = target.mat().rowRange(rows);
      cv::cvtColor(grey, out, cv::COLOR_GRAY2BGRA);
    }
  });
  return target.image();
}

cv::Mat enhancementTable() {
  cv::Mat table(1, 256, CV_8U);
  for (int v = 0; v < 256; ++v) {
    table.at<std::uint8_t>(v) = static_cast<std::uint8_t>(std::min(255.0, std::nearbyint(1.5 * v)));
  }
  return table;
}

// Corner values truncated toward zero; nullopt for values no pixel coordinate can have.
std::optional<std::vector<cv::Point>> integerPoints(std::span<const graphics::Point> points) {
  std::vector<cv::Point> result;
  result.reserve(points.size());
  for (const graphics::Point& p : points) {
    const bool representable = std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) < INT_MAX &&
                               std::abs(p.y) < INT_MAX;
    if (!representable) return std::nullopt;
    result.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  return result;
}

std::optional<graphics::Image> warpedCrop(const cv::Mat& pixels, const OrderedCorners& corners) {
  std::int64_t width = 0, height = 0;
  getOutputWidthAndHeight(width, height, corners);
  // Coinciding or collinear corners leave nothing to show; OpenCV would otherwise read a zero
  // size as "the source's size".
  if (!graphics::isAllowedPixelSize(width, height)) return std::nullopt;
  BitmapTarget target(static_cast<int>(width), static_cast<int>(height));
  if (!getWarp(pixels, corners, static_cast<float>(width), static_cast<float>(height), target.mat())) {
    return std::nullopt;
  }
  return target.image();
}

std::optional<graphics::Image> boundingCrop(const cv::Mat& pixels, const OrderedCorners& corners) {
  // The region must lie inside the image; checking the corners first also keeps the rectangle's
  // arithmetic away from corners far outside it.
  const cv::Rect inside(0, 0, pixels.cols, pixels.rows);
  for (const cv::Point& corner : corners) {
    if (!inside.contains(corner)) return std::nullopt;
  }
  const cv::Rect bounds = cv::boundingRect(std::vector<cv::Point>(corners.begin(), corners.end()));
  const cv::Mat region = pixels(bounds);
  BitmapTarget target(region.cols, region.rows);
  region.copyTo(target.mat());
  return target.image();
}

}  // namespace

std::optional<graphics::Image> ImageOpsAI::ConverToGrayScale(const graphics::Image& image) const {
  return guarded([&]() -> std::optional<graphics::Image> {
    const cv::Mat pixels = pixelView(image);
    if (pixels.empty()) return std::nullopt;
    return greyImageOf(pixels);
  });
}

std::optional<graphics::Image> ImageOpsAI::EnhanceColor(const graphics::Image& image) const {
  return guarded([&]() -> std::optional<graphics::Image> {
    const cv::Mat pixels = opaquePixels(image);
    if (pixels.empty()) return std::nullopt;
    static const cv::Mat table = enhancementTable();
    BitmapTarget target(pixels.cols, pixels.rows);
    cv::GaussianBlur(pixels, target.mat(), kBlurKernel, 0, 0, cv::BORDER_DEFAULT);
    cv::LUT(target.mat(), table, target.mat());
    return target.image();
  });
}

std::optional<graphics::Image> ImageOpsAI::invertColors(const graphics::Image& image) const {
  return guarded([&]() -> std::optional<graphics::Image> {
    const cv::Mat pixels = pixelView(image);
    if (pixels.empty()) return std::nullopt;
    PixelMat grey(pixels.rows, pixels.cols, CV_8U);
    cv::cvtColor(pixels, grey.mat(), kGreyCode);
    cv::GaussianBlur(grey.mat(), grey.mat(), kBlurKernel, 0, 0, cv::BORDER_DEFAULT);
    PixelMat blackAndWhite(pixels.rows, pixels.cols, CV_8U);
    cv::adaptiveThreshold(grey.mat(), blackAndWhite.mat(), 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 11,
                          4.0);
    return imageFromGrey(blackAndWhite.mat());
  });
}

std::optional<graphics::Image> ImageOpsAI::CropImage(const graphics::Image& image,
                                                     std::span<const graphics::Point> points,
                                                     bool PerspectiveCorrection,
                                                     std::span<const graphics::Point> /*boundingPoints*/) const {
  return guarded([&]() -> std::optional<graphics::Image> {
    const auto corners = integerPoints(points);
    if (!corners || corners->size() < 4) return std::nullopt;
    const OrderedCorners ordered = reOrder(*corners);
    const cv::Mat pixels = opaquePixels(image);
    if (pixels.empty()) return std::nullopt;
    return PerspectiveCorrection ? warpedCrop(pixels, ordered) : boundingCrop(pixels, ordered);
  });
}

}  // namespace dobrelant::native
