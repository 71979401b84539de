#include "native/imageops/ImageOpsAI.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "native/imageops/CropGeometry.h"
#include "native/imageops/MatConversion.h"
#include "native/imageops/RowStrips.h"
#include "platform/graphics/PixelLimits.h"

namespace dobrelant::native {
namespace {

// The renderings' Gaussian blur: 5 x 5, both sigmas 0 (derived from the size), default border.
constexpr int kBlurSize = 5;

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

// The grey pictures are written straight into their four-byte bitmaps strip by strip, each strip's
// intermediate matrices staying in the cache: no whole intermediate picture is allocated, faulted
// in and carried through memory. A strip of this many pixels keeps its grey rows and their
// four-byte expansion (320 KB together) in a core's second-level cache.
constexpr int kGreyStripPixels = 64 * 1024;

graphics::Image greyImageOf(const cv::Mat& bgra) {
  BitmapTarget target(bgra.cols, bgra.rows);
  forEachRowStrip<cv::Mat>(bgra.rows, stripRowsFor(bgra.cols, kGreyStripPixels),
                           [&](const cv::Range& rows, cv::Mat& grey) {
                             cv::cvtColor(bgra.rowRange(rows), grey, kGreyCode);
                             cv::Mat out = target.mat().rowRange(rows);
                             cv::cvtColor(grey, out, cv::COLOR_GRAY2BGRA);
                           });
  return target.image();
}

// How far beyond a row the black-and-white steps look: the blur two rows, the threshold's mean of
// an 11 x 11 block five.
constexpr int kBlurReach = kBlurSize / 2;
constexpr int kThresholdBlock = 11;
constexpr int kThresholdReach = kThresholdBlock / 2;
// A strip's three one-byte intermediates together stay within a core's second-level cache; the
// least height keeps the margins that strips compute twice small beside the strip itself.
constexpr int kBlackAndWhiteStripPixels = 256 * 1024;
constexpr int kBlackAndWhiteMinimumStripRows = 32;

struct BlackAndWhiteScratch {
  cv::Mat grey;
  cv::Mat blurred;
  cv::Mat blackAndWhite;
};

// `rows` widened by `reach` rows on each side, within the picture's `height` rows.
cv::Range widened(const cv::Range& rows, int reach, int height) {
  return cv::Range(std::max(0, rows.start - reach), std::min(height, rows.end + reach));
}

// The black-and-white rows `rows` of the picture into the same rows of `out`. Each step runs on
// the strip widened by the reach of the steps after it, so around the strip's own rows every step
// sees what it would see on the whole picture; where a widened strip ends at the picture's edge,
// the step's border rule applies there as on the whole picture.
void blackAndWhiteRows(const cv::Mat& bgra, const cv::Range& rows, cv::Mat& out, BlackAndWhiteScratch& scratch) {
  const cv::Range thresholded = widened(rows, kThresholdReach, bgra.rows);
  const cv::Range greyed = widened(thresholded, kBlurReach, bgra.rows);
  cv::cvtColor(bgra.rowRange(greyed), scratch.grey, kGreyCode);
  // The blur takes the whole strip matrix, not a region of it: on a region OpenCV blurs in floating
  // point, whose roundings differ from the fixed-point blur it uses on a whole 8-bit matrix. The
  // rows it then gets wrong at the strip's cut edges are margin that the threshold does not read.
  cv::GaussianBlur(scratch.grey, scratch.blurred, cv::Size(kBlurSize, kBlurSize), 0, 0, cv::BORDER_DEFAULT);
  // The threshold's mean treats its input as a picture of its own, replicating the edge rows; the
  // strip's own rows lie far enough inside that no replicated row reaches them.
  cv::adaptiveThreshold(scratch.blurred.rowRange(thresholded - greyed.start), scratch.blackAndWhite, 255,
                        cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, kThresholdBlock, 4.0);
  cv::Mat target = out.rowRange(rows);
  cv::cvtColor(scratch.blackAndWhite.rowRange(rows - thresholded.start), target, cv::COLOR_GRAY2BGRA);
}

graphics::Image blackAndWhiteImageOf(const cv::Mat& bgra) {
  BitmapTarget target(bgra.cols, bgra.rows);
  const int stripRows = stripRowsFor(bgra.cols, kBlackAndWhiteStripPixels, kBlackAndWhiteMinimumStripRows);
  forEachRowStrip<BlackAndWhiteScratch>(bgra.rows, stripRows,
                                        [&](const cv::Range& rows, BlackAndWhiteScratch& scratch) {
                                          blackAndWhiteRows(bgra, rows, target.mat(), scratch);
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
    cv::GaussianBlur(pixels, target.mat(), cv::Size(kBlurSize, kBlurSize), 0, 0, cv::BORDER_DEFAULT);
    cv::LUT(target.mat(), table, target.mat());
    return target.image();
  });
}

std::optional<graphics::Image> ImageOpsAI::invertColors(const graphics::Image& image) const {
  return guarded([&]() -> std::optional<graphics::Image> {
    const cv::Mat pixels = pixelView(image);
    if (pixels.empty()) return std::nullopt;
    return blackAndWhiteImageOf(pixels);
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
