#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "native/imagehelper/ImageHelper.h"

namespace {

TEST(FlatFunctionsTest, ForwardSettingsToTheObjectBehindTheHandle) {
  ImageHelperHandle handle = ImageHelper_Init();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(ImageHelper_OnLoad(handle), 0);
  EXPECT_EQ(ImageHelper_OnUnload(handle), 0);
  ImageHelper_SetPageLayout(handle, 9);
  ImageHelper_SetDPI(handle, 3);
  ImageHelper_SetCustomWidth(handle, 8.5);
  ImageHelper_SetCustomHeight(handle, 11);
  ImageHelper_SetMaxSize(handle, 123);
  ImageHelper_SetThumbnailWidth(handle, 50);
  ImageHelper_SetThumbnailHeight(handle, 60);
  EXPECT_EQ(ImageHelper_GetPageLayout(handle), 9);
  EXPECT_EQ(ImageHelper_GetDPI(handle), 300);
  EXPECT_EQ(ImageHelper_GetCustomWidth(handle), 8.5);
  EXPECT_EQ(ImageHelper_GetCustomHeight(handle), 11);
  EXPECT_EQ(ImageHelper_GetMaxSize(handle), 123);
  EXPECT_EQ(ImageHelper_GetThumbnailWidth(handle), 50);
  EXPECT_EQ(ImageHelper_GetThumbnailHeight(handle), 60);
  EXPECT_EQ(ImageHelper_GetRequiredWidth(handle), 2550);
  EXPECT_EQ(ImageHelper_GetRequiredHeight(handle), 3300);
  EXPECT_FLOAT_EQ(ImageHelper_GetSamplingSize(handle, 2000, 2000, 1000, 1000), 50.0f);
  ImageHelper_UInit(handle);
}

TEST(FlatFunctionsTest, RejectedValuesReturnNormallyAndKeepTheSetting) {
  ImageHelperHandle handle = ImageHelper_Init();
  ImageHelper_SetImageQuality(handle, 2);
  ImageHelper_SetImageQuality(handle, 5);
  ImageHelper_SetConversionType(handle, 1);
  ImageHelper_SetConversionType(handle, -4);
  ImageHelper_SetPageLayout(handle, 10);
  ImageHelper_SetDPI(handle, 6);
  EXPECT_EQ(ImageHelper_GetImageQuality(handle), 2);
  EXPECT_EQ(ImageHelper_GetJPEGQuality(handle), 20);
  EXPECT_EQ(ImageHelper_GetConversionType(handle), 1);
  EXPECT_EQ(ImageHelper_GetPageLayout(handle), 4);
  EXPECT_EQ(ImageHelper_GetDPI(handle), 200);
  ImageHelper_UInit(handle);
}

// A custom side that cannot be a size returns normally and keeps the previous side, and the
// required size stays the page that side gives.
TEST(FlatFunctionsTest, CustomSidesThatCannotBeSizesKeepTheSetting) {
  for (const double inches : {-5.0, std::nan(""), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(inches);
    ImageHelperHandle handle = ImageHelper_Init();
    ImageHelper_SetPageLayout(handle, 9);
    ImageHelper_SetDPI(handle, 5);
    ImageHelper_SetCustomWidth(handle, 8.5);
    ImageHelper_SetCustomHeight(handle, 11);
    ImageHelper_SetCustomWidth(handle, inches);
    ImageHelper_SetCustomHeight(handle, inches);
    EXPECT_EQ(ImageHelper_GetCustomWidth(handle), 8.5);
    EXPECT_EQ(ImageHelper_GetCustomHeight(handle), 11);
    EXPECT_EQ(ImageHelper_GetRequiredWidth(handle), 5100);
    EXPECT_EQ(ImageHelper_GetRequiredHeight(handle), 6600);
    ImageHelper_UInit(handle);
  }
}

TEST(FlatFunctionsTest, NullHandleIsIgnored) {
  ImageHelper_SetDPI(nullptr, 3);
  ImageHelper_SetCustomWidth(nullptr, 1);
  EXPECT_EQ(ImageHelper_GetDPI(nullptr), 0);
  EXPECT_EQ(ImageHelper_GetRequiredWidth(nullptr), 0);
  EXPECT_EQ(ImageHelper_GetCustomWidth(nullptr), 0.0);
  EXPECT_EQ(ImageHelper_GetSamplingSize(nullptr, 1, 1, 1, 1), 0.0f);
  ImageHelper_UInit(nullptr);
}

}  // namespace
