#include "native/imagehelper/CImageHelper.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "native/pdf/page_sides.h"

namespace dobrelant::native {
namespace {

// Compared as unsigned so that every negative value falls outside the range too.
bool inRange(std::int32_t value, std::uint32_t last) { return static_cast<std::uint32_t>(value) <= last; }

// A page side in pixels before truncation: `inches` at `dotsPerInch`, but no more than the most
// pixels a side can have at that resolution (what is drawn, and 14400 points in a PDF): a larger
// answer would ask for a page that cannot be made.
double sidePixels(double inches, std::int32_t dotsPerInch) {
  return std::min(static_cast<double>(dotsPerInch) * inches, static_cast<double>(mostPagePixels(dotsPerInch)));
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

bool CImageHelper::isCustomSide(double inches) { return std::isfinite(inches) && inches >= 0; }

void CImageHelper::setCustomWidth(double inches) {
  if (!isCustomSide(inches)) throw std::invalid_argument("invalid value");
  customWidth = inches;
}
double CImageHelper::getCustomWidth() const { return customWidth; }
void CImageHelper::setCustomHeight(double inches) {
  if (!isCustomSide(inches)) throw std::invalid_argument("invalid value");
  customHeight = inches;
}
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

CImageHelper::PagePixels CImageHelper::requiredPage() const {
  const std::int32_t dotsPerInch = getDPI();
  double width = sidePixels(pageWidthInches(), dotsPerInch);
  double height = sidePixels(pageHeightInches(), dotsPerInch);
  constexpr auto most = static_cast<double>(kLargestPagePixels);
  if (width * height > most) {
    // The largest page of the same shape: a page of more pixels could not be drawn, nor loaded or
    // built into a document again.
    const double shrink = std::sqrt(most / (width * height));
    width *= shrink;
    height *= shrink;
  }
  PagePixels page{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  // The square root's rounding can leave the truncated sides a pixel over.
  while (std::int64_t{page.width} * page.height > kLargestPagePixels) {
    if (page.width >= page.height) {
      --page.width;
    } else {
      --page.height;
    }
  }
  return page;
}

std::int32_t CImageHelper::getRequiredWidth() const { return requiredPage().width; }

std::int32_t CImageHelper::getRequiredHeight() const { return requiredPage().height; }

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
