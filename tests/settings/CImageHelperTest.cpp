#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "native/imagehelper/CImageHelper.h"
#include "native/pdf/page_sides.h"
#include "platform/graphics/PixelLimits.h"

namespace dobrelant::native {
namespace {

TEST(CImageHelperTest, StartsWithTheDocumentDefaults) {
  const CImageHelper settings;
  EXPECT_EQ(settings.getImageQuality(), 1);
  EXPECT_EQ(settings.getPageLayout(), 4);
  EXPECT_EQ(settings.getCustomWidth(), 0.0);
  EXPECT_EQ(settings.getCustomHeight(), 0.0);
  EXPECT_EQ(settings.getDPI(), 200);
  EXPECT_EQ(settings.getConversionType(), 0);
  EXPECT_EQ(settings.getMaxSize(), 0);
  EXPECT_EQ(settings.getThumbnailWidth(), 0);
  EXPECT_EQ(settings.getThumbnailHeight(), 0);
  EXPECT_EQ(settings.getRequiredWidth(), 1653);
  EXPECT_EQ(settings.getRequiredHeight(), 2338);
  EXPECT_EQ(settings.getJPEGQuality(), 40);
}

struct Rejection {
  const char* name;
  std::function<void(CImageHelper&)> set;
  std::function<int(const CImageHelper&)> get;
  const char* message;
};

TEST(CImageHelperTest, RejectsOutOfRangeValuesAndKeepsThePreviousOne) {
  const Rejection cases[] = {
      {"quality -1", [](CImageHelper& s) { s.setImageQuality(-1); },
       [](const CImageHelper& s) { return s.getImageQuality(); }, "invalid value"},
      {"quality 3", [](CImageHelper& s) { s.setImageQuality(3); },
       [](const CImageHelper& s) { return s.getImageQuality(); }, "invalid value"},
      {"layout 10", [](CImageHelper& s) { s.setPageLayout(10); },
       [](const CImageHelper& s) { return s.getPageLayout(); }, "invalid value"},
      {"layout min", [](CImageHelper& s) { s.setPageLayout(std::numeric_limits<std::int32_t>::min()); },
       [](const CImageHelper& s) { return s.getPageLayout(); }, "invalid value"},
      {"dpi 6", [](CImageHelper& s) { s.setDPI(6); }, [](const CImageHelper& s) { return s.getDPI(); },
       "invalid value"},
      {"dpi -1", [](CImageHelper& s) { s.setDPI(-1); }, [](const CImageHelper& s) { return s.getDPI(); },
       "invalid value"},
      {"conversion 3", [](CImageHelper& s) { s.setConversionType(3); },
       [](const CImageHelper& s) { return s.getConversionType(); }, "value not set"},
  };
  for (const auto& c : cases) {
    CImageHelper settings;
    const int before = c.get(settings);
    try {
      c.set(settings);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), c.message) << c.name;
    }
    EXPECT_EQ(c.get(settings), before) << c.name;
  }
}

TEST(CImageHelperTest, ResolutionIsSetByIndexAndReadInDotsPerInch) {
  CImageHelper settings;
  settings.setDPI(3);
  EXPECT_EQ(settings.getDPI(), 300);
  settings.setDPI(5);
  EXPECT_EQ(settings.getDPI(), 600);
}

struct PageCase {
  int layout;
  int dpiIndex;
  double customWidth;
  double customHeight;
  std::int32_t width;
  std::int32_t height;
};

TEST(CImageHelperTest, RequiredSizeFollowsLayoutAndResolution) {
  const PageCase cases[] = {
      {4, 2, 0, 0, 1653, 2338},       // A4 at 200 dpi
      {5, 2, 0, 0, 1165, 1653},       // A5
      {0, 2, 0, 0, 6622, 9362},       // A0
      {7, 0, 0, 0, 291, 413},         // A7 at 100 dpi
      {4, 3, 0, 0, 2480, 3507},       // A4 at 300 dpi
      {9, 3, 8.5, 11, 2550, 3300},    // custom letter at 300 dpi
      {9, 3, 0, 0, 0, 0},             // custom, nothing set
      {8, 2, 3, 3, 1653, 2338},       // undefined size: the A4 page
      {4, 2, 3, 3, 1653, 2338},       // custom size ignored outside layout 9
  };
  for (const auto& c : cases) {
    CImageHelper settings;
    settings.setPageLayout(c.layout);
    settings.setDPI(c.dpiIndex);
    settings.setCustomWidth(c.customWidth);
    settings.setCustomHeight(c.customHeight);
    EXPECT_EQ(settings.getRequiredWidth(), c.width) << "layout " << c.layout << " dpi " << c.dpiIndex;
    EXPECT_EQ(settings.getRequiredHeight(), c.height) << "layout " << c.layout << " dpi " << c.dpiIndex;
  }
}

// The settings describe only pages that can be made: no side beyond what a page side can be at
// the resolution (32767 pixels drawn, 14400 points in a PDF), and no more than 200 megapixels in
// all, what any picture may have. A layout beyond them gives the largest page of its shape.
TEST(CImageHelperTest, RequiredSizeStaysWithinThePageLimits) {
  struct LimitCase {
    const char* name;
    PageCase page;
  };
  const LimitCase cases[] = {
      {"A1 at 500 dpi, just under 200 megapixels", {1, 4, 0, 0, 11692, 16555}},
      {"A1 at 600 dpi", {1, 5, 0, 0, 11885, 16827}},
      {"A0 at 500 dpi", {0, 4, 0, 0, 11893, 16815}},
      {"A0 at 600 dpi", {0, 5, 0, 0, 11893, 16815}},
      {"200 x 200 inches at 100 dpi", {9, 0, 200, 200, 14142, 14142}},
      {"wider than 14400 points at 100 dpi", {9, 0, 300, 3, 20000, 300}},
      {"wider than 32767 pixels at 600 dpi", {9, 5, 100, 10, 32767, 6000}},
      {"wider than 32767 pixels and over 200 megapixels", {9, 5, 100, 11, 31510, 6347}},
      {"54.6 x 55 inches at 600 dpi", {9, 5, 54.6, 55, 14140, 14143}},
      {"beyond every limit", {9, 5, 1e12, 1e12, 14142, 14142}},
  };
  for (const auto& [name, c] : cases) {
    SCOPED_TRACE(name);
    CImageHelper settings;
    settings.setPageLayout(c.layout);
    settings.setDPI(c.dpiIndex);
    settings.setCustomWidth(c.customWidth);
    settings.setCustomHeight(c.customHeight);
    const std::int64_t width = settings.getRequiredWidth();
    const std::int64_t height = settings.getRequiredHeight();
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_LE(width * height, graphics::kMaxPixels);
    EXPECT_LE(std::max(width, height), mostPagePixels(settings.getDPI()));
  }
}

TEST(CImageHelperTest, CustomSidesThatCannotBeSizesAreRefusedAndTheOldSideKept) {
  const double refused[] = {-5, -1e-9, -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::infinity(), std::nan(""),
                            std::numeric_limits<double>::lowest()};
  for (const double inches : refused) {
    SCOPED_TRACE(inches);
    CImageHelper settings;
    settings.setPageLayout(CImageHelper::customLayout);
    settings.setDPI(3);
    settings.setCustomWidth(8.5);
    settings.setCustomHeight(11);
    for (const auto set : {&CImageHelper::setCustomWidth, &CImageHelper::setCustomHeight}) {
      try {
        (settings.*set)(inches);
        ADD_FAILURE() << "accepted";
      } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "invalid value");
      }
    }
    EXPECT_EQ(settings.getCustomWidth(), 8.5);
    EXPECT_EQ(settings.getCustomHeight(), 11);
    EXPECT_EQ(settings.getRequiredWidth(), 2550);
    EXPECT_EQ(settings.getRequiredHeight(), 3300);
  }
}

TEST(CImageHelperTest, CustomSidesOfZeroAndBeyondThePageAreKept) {
  for (const double inches : {0.0, 1e-9, 1e300, std::numeric_limits<double>::max()}) {
    SCOPED_TRACE(inches);
    CImageHelper settings;
    settings.setCustomWidth(inches);
    settings.setCustomHeight(inches);
    EXPECT_EQ(settings.getCustomWidth(), inches);
    EXPECT_EQ(settings.getCustomHeight(), inches);
  }
}

TEST(CImageHelperTest, JpegQualityFollowsImageQuality) {
  CImageHelper settings;
  const std::pair<int, int> cases[] = {{0, 70}, {1, 40}, {2, 20}};
  for (const auto& [quality, jpeg] : cases) {
    settings.setImageQuality(quality);
    EXPECT_EQ(settings.getJPEGQuality(), jpeg);
  }
}

struct SamplingCase {
  std::int32_t sampleHeight, sampleWidth, requiredHeight, requiredWidth;
  float percent;
};

TEST(CImageHelperTest, SamplingPercentageTakesTheSideWithTheLargerExcess) {
  constexpr auto max = std::numeric_limits<std::int32_t>::max();
  constexpr auto min = std::numeric_limits<std::int32_t>::min();
  const SamplingCase cases[] = {
      {4000, 3000, 2338, 1653, 41.55f},  // height
      {2000, 2000, 1000, 1000, 50.0f},   // equal excess: height
      {2000, 1000, 2338, 800, 20.0f},    // width (height excess negative)
      {1000, 800, 2338, 1653, 1.0f},     // both below
      {3000, 2000, 3000, 1000, 50.0f},   // width excess larger
      {max, max, min, min, 200.0f},      // extremes do not overflow
  };
  const CImageHelper settings;
  for (const auto& c : cases) {
    EXPECT_NEAR(settings.getSamplingSize(c.sampleHeight, c.sampleWidth, c.requiredHeight, c.requiredWidth), c.percent,
                0.01f)
        << c.sampleHeight << "x" << c.sampleWidth;
  }
}

}  // namespace
}  // namespace dobrelant::native
