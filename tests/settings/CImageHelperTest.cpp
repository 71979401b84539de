#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "native/imagehelper/CImageHelper.h"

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
  constexpr auto min = std::numeric_limits<std::int32_t>::min();
  const PageCase cases[] = {
      {4, 2, 0, 0, 1653, 2338},       // A4 at 200 dpi
      {5, 2, 0, 0, 1165, 1653},       // A5
      {0, 2, 0, 0, 6622, 9362},       // A0
      {7, 0, 0, 0, 291, 413},         // A7 at 100 dpi
      {4, 3, 0, 0, 2480, 3507},       // A4 at 300 dpi
      {9, 3, 8.5, 11, 2550, 3300},    // custom letter at 300 dpi
      {9, 3, 0, 0, 0, 0},             // custom, nothing set
      {9, 0, -1, -2, -100, -200},     // negative custom sizes pass through
      {9, 5, 1e12, -1e12, 32767, min},  // beyond the largest page side or 32 bits: the nearest limit
      {9, 5, 54.6, 55, 32760, 32767},   // 600 dpi: pages are drawn at most 32767 pixels a side
      {9, 0, 200, 200.01, 20000, 20000},  // 100 dpi: a PDF page is at most 14400 points (200 inches)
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

TEST(CImageHelperTest, NotANumberCustomSizeGivesZeroPixels) {
  CImageHelper settings;
  settings.setPageLayout(9);
  settings.setCustomWidth(std::nan(""));
  settings.setCustomHeight(std::numeric_limits<double>::infinity());
  EXPECT_EQ(settings.getRequiredWidth(), 0);
  EXPECT_EQ(settings.getRequiredHeight(), 32767);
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
