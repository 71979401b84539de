#include "native/imagehelper/CImageHelper.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "native/pdf/page_sides.h"

namespace dobrelant::native {
namespace {

// Compared as unsigned so that every negative value falls outside the range too.
bool inRange(std::int32_t value, std::uint32_t last) { return static_cast<std::uint32_t>(value) <= last; }

// The side in pixels of `inches` at `dotsPerInch`, truncated toward zero. A side beyond the most
// pixels a page can have at that resolution (what is drawn, and 14400 points in a PDF) gives that
// many: a larger answer would ask for a page that cannot be made.
std::int32_t toPixels(double inches, std::int32_t dotsPerInch) {
  const double value = static_cast<double>(dotsPerInch) * inches;
  if (std::isnan(value)) return 0;
  constexpr double lowest = std::numeric_limits<std::int32_t>::min();
  const auto most = static_cast<std::int32_t>(mostPagePixels(dotsPerInch));
  if (value <= lowest) return std::numeric_limits<std::int32_t>::min();
  if (value >= most) return most;
  return static_cast<std::int32_t>(value);
}

}  // namespace

void CImageHelper::setImageQuality(std::int32_t quality) {
  if (!inRange(quality, 2)) throw std::invalid_argument("invalid value");
  imageQuality = quality;
}
std::int32_t CImageHelper::getImageQuality() const { return imageQuality; }

void CImageHelper::setPageLayout(std::int32_t layout) {
  if (!inRange(layout, 9)) throw std::invalid_argument("invalid value");
  pageLayout = layout;
}
std::int32_t CImageHelper::getPageLayout() const { return pageLayout; }

void CImageHelper::setCustomWidth(double inches) { customWidth = inches; }
double CImageHelper::getCustomWidth() const { return customWidth; }
void CImageHelper::setCustomHeight(double inches) { customHeight = inches; }
double CImageHelper::getCustomHeight() const { return customHeight; }

void CImageHelper::setDPI(std::int32_t index) {
  if (!inRange(index, dpiTable.size() - 1)) throw std::invalid_argument("invalid value");
  dpiIndex = index;
}
std::int32_t CImageHelper::getDPI() const { return dpiTable[static_cast<std::size_t>(dpiIndex.load())]; }

void CImageHelper::setConversionType(std::int32_t type) {
  if (!inRange(type, 2)) throw std::invalid_argument("value not set");
  conversionType = type;
}
std::int32_t CImageHelper::getConversionType() const { return conversionType; }

void CImageHelper::setMaxSize(std::int32_t size) { maxSize = size; }
std::int32_t CImageHelper::getMaxSize() const { return maxSize; }
void CImageHelper::setThumbnailWidth(std::int32_t width) { thumbnailWidth = width; }
std::int32_t CImageHelper::getThumbnailWidth() const { return thumbnailWidth; }
void CImageHelper::setThumbnailHeight(std::int32_t height) { thumbnailHeight = height; }
std::int32_t CImageHelper::getThumbnailHeight() const { return thumbnailHeight; }

double CImageHelper::pageWidthInches() const {
  const std::int32_t layout = pageLayout;
  if (layout == customLayout) return customWidth;
  return pageWidthTable[static_cast<std::size_t>(layout == undefinedSizeLayout ? undefinedSizeStandIn : layout)];
}

double CImageHelper::pageHeightInches() const {
  const std::int32_t layout = pageLayout;
  if (layout == customLayout) return customHeight;
  return pageHeightTable[static_cast<std::size_t>(layout == undefinedSizeLayout ? undefinedSizeStandIn : layout)];
}

std::int32_t CImageHelper::getRequiredWidth() const {
  return toPixels(pageWidthInches(), getDPI());
}

std::int32_t CImageHelper::getRequiredHeight() const {
  return toPixels(pageHeightInches(), getDPI());
}

std::int32_t CImageHelper::getJPEGQuality() const {
  switch (imageQuality.load()) {
    case 0:
      return 70;
    case 2:
      return 20;
    default:
      return 40;
  }
}

float CImageHelper::getSamplingSize(std::int32_t sampleHeight, std::int32_t sampleWidth, std::int32_t requiredHeight,
                                    std::int32_t requiredWidth) const {
  if (sampleHeight < requiredHeight && sampleWidth < requiredWidth) return 1.0f;
  // 64-bit differences: 32-bit extremes must not overflow.
  const std::int64_t heightExcess = std::int64_t{sampleHeight} - requiredHeight;
  const std::int64_t widthExcess = std::int64_t{sampleWidth} - requiredWidth;
  const bool useWidth = widthExcess >= 0 && (heightExcess < 0 || widthExcess > heightExcess);
  const std::int64_t excess = useWidth ? widthExcess : heightExcess;
  const double side = useWidth ? sampleWidth : sampleHeight;
  return static_cast<float>(static_cast<double>(static_cast<float>(excess)) / side * 100.0);
}

}  // namespace dobrelant::native
