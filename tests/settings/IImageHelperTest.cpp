#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "native/bridge/IImageHelper.h"

namespace dobrelant::native {
namespace {

TEST(IImageHelperTest, ConstructionGivesFreshSettingsWithSquareThumbnails) {
  IImageHelper bridge;
  EXPECT_NE(IImageHelper::handle(), nullptr);
  EXPECT_EQ(bridge.getThumbnailWidth(), 88);
  EXPECT_EQ(bridge.getThumbnailHeight(), 88);
  EXPECT_EQ(bridge.getImageQuality(), 1);
  EXPECT_EQ(bridge.getPageLayout(), 4);
  EXPECT_EQ(bridge.getDPI(), 200);
  EXPECT_EQ(bridge.getJPEGQuality(), 40);
  EXPECT_EQ(bridge.getRequiredWidth(), 1653);
  EXPECT_EQ(bridge.getRequiredHeight(), 2338);
}

TEST(IImageHelperTest, AllInstancesShareOneSettingsObjectUntilTheNextConstruction) {
  IImageHelper first;
  IImageHelper second;
  first.setDPI(3);
  first.setMaxSize(77);
  EXPECT_EQ(second.getDPI(), 300);
  EXPECT_EQ(second.getMaxSize(), 77);
  const ImageHelperHandle before = IImageHelper::handle();

  IImageHelper third;
  EXPECT_NE(IImageHelper::handle(), before);
  EXPECT_EQ(first.getDPI(), 200);
  EXPECT_EQ(second.getMaxSize(), 0);
  EXPECT_EQ(third.getThumbnailWidth(), 88);
}

// No custom side below zero is kept, so no page of a negative size is ever asked for.
TEST(IImageHelperTest, NegativeCustomSidesAreRefused) {
  IImageHelper bridge;
  bridge.setPageLayout(9);
  bridge.setDPI(0);
  bridge.setCustomWidth(1);
  bridge.setCustomHeight(2);
  bridge.setCustomWidth(-1);
  bridge.setCustomHeight(-2);
  EXPECT_EQ(bridge.getRequiredWidth(), 100);
  EXPECT_EQ(bridge.getRequiredHeight(), 200);
  EXPECT_EQ(bridge.getCustomWidth(), 1.0);
  EXPECT_EQ(bridge.getCustomHeight(), 2.0);
}

TEST(IImageHelperTest, RejectedSettingReturnsNormally) {
  IImageHelper bridge;
  bridge.setImageQuality(5);
  bridge.setConversionType(9);
  EXPECT_EQ(bridge.getImageQuality(), 1);
  EXPECT_EQ(bridge.getConversionType(), 0);
  bridge.OnLoad();
  bridge.OnUnLoad();
  EXPECT_FLOAT_EQ(bridge.getSamplingSize(2000, 1000, 2338, 800), 20.0f);
}

// Readers on other threads keep the object they started with while bridges replace it; under the
// address sanitizer a message on an ended object would be reported.
TEST(IImageHelperTest, ReplacingTheSettingsWhileOtherThreadsUseThemIsSafe) {
  IImageHelper bridge;
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!stop) {
        bridge.setDPI(3);
        const auto width = bridge.getRequiredWidth();
        EXPECT_TRUE(width == 1653 || width == 2480) << width;
      }
    });
  }
  for (int i = 0; i < 200; ++i) IImageHelper replacement;
  stop = true;
  for (auto& reader : readers) reader.join();
}

}  // namespace
}  // namespace dobrelant::native
