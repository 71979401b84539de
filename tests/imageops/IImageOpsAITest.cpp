#include "native/imageops/IImageOpsAI.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "tests/imageops/ImageFixtures.h"

namespace dobrelant::native {
namespace {

TEST(IImageOpsAI, ForwardsEveryMessageToTheOperations) {
  const graphics::Image image = testing::imageOf(testing::samplePicture(40, 30));
  const IImageOpsAI bridge;
  const ImageOpsAI ops;
  const graphics::Point corners[] = {{2, 2}, {30, 3}, {31, 25}, {1, 24}};
  auto same = [](const std::optional<graphics::Image>& a, const std::optional<graphics::Image>& b) {
    return a && b && cv::norm(testing::matrixOf(*a), testing::matrixOf(*b), cv::NORM_INF) == 0;
  };
  EXPECT_TRUE(same(bridge.ConvertToGrayScale(image), ops.ConverToGrayScale(image)));
  EXPECT_TRUE(same(bridge.EnhanceColor(image), ops.EnhanceColor(image)));
  EXPECT_TRUE(same(bridge.invertColors(image), ops.invertColors(image)));
  EXPECT_TRUE(same(bridge.CropImage(image, corners, true, corners), ops.CropImage(image, corners, true, corners)));
  EXPECT_TRUE(same(bridge.CropImage(image, corners, false, {}), ops.CropImage(image, corners, false, {})));
}

TEST(IImageOpsAI, KeepsWorkingWhileOtherThreadsReplaceTheSharedOperations) {
  const graphics::Image image = testing::imageOf(testing::samplePicture(64, 64));
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        const IImageOpsAI bridge;
        if (!bridge.EnhanceColor(image) || !bridge.invertColors(image)) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace dobrelant::native
