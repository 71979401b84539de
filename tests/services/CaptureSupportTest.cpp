#include <gtest/gtest.h>

#include <thread>

#include "platform/runtime/MessageTable.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/services/ServiceTest.h"

namespace dobrelant::services {
namespace {

using S = Config::CaptureSupport;
using Integer = std::int64_t;

class CaptureSupportTest : public testing::ServiceTest {};

TEST_F(CaptureSupportTest, StartsWithTheDocumentedValues) {
  EXPECT_TRUE(S::CaptureSound());
  EXPECT_FALSE(S::ShowCaptureCountAndLimit());
  EXPECT_FALSE(S::EnableFlash());
  EXPECT_EQ(S::ColorMode(), ColorModes::color);
  EXPECT_EQ(S::MaxPage(), 0);
  EXPECT_EQ(S::CameraToggle(), 2);
  EXPECT_EQ(S::DocumentCropping(), CroppingType::liveDetection);
  EXPECT_TRUE(S::PerspectiveCorrection());
  EXPECT_EQ(S::CaptureMode(), CaptureModes::ownCamera);
  EXPECT_TRUE(lastCapturedImagePaths().empty());
}

TEST_F(CaptureSupportTest, SdkInfoIsThreeLinesWithoutATrailingLineFeed) {
  EXPECT_EQ(S::SDKInfo(), "COMPANY:Norvelta\u00ae Technologies\nNAME:DobrelantSDK\nVERSION: 4.1.0");
}

TEST_F(CaptureSupportTest, ClassMethodsStoreAnyIntegerUnchecked) {
  const auto& messages = S::messages();
  (*messages.find<void(Integer)>("setColorMode:"))(5);
  (*messages.find<void(Integer)>("setCaptureMode:"))(7);
  (*messages.find<void(Integer)>("setDocumentCropping:"))(-3);
  (*messages.find<void(Integer)>("setMaxPage:"))(12);
  (*messages.find<void(bool)>("setEnableFlash:"))(true);
  EXPECT_EQ((*messages.find<Integer()>("ColorMode"))(), 5);
  EXPECT_EQ(rawValue(S::CaptureMode()), 7);
  EXPECT_EQ(rawValue(S::DocumentCropping()), -3);
  EXPECT_EQ(S::MaxPage(), 12);
  EXPECT_TRUE((*messages.find<bool()>("EnableFlash"))());
  EXPECT_EQ((*messages.find<std::string()>("SDKInfo"))(), S::SDKInfo());
  EXPECT_FALSE(messages.responds("setSDKInfo:"));
  S::setColorMode(ColorModes::color);
  S::setCaptureMode(CaptureModes::ownCamera);
  S::setDocumentCropping(CroppingType::liveDetection);
  S::setMaxPage(0);
  S::setEnableFlash(false);
}

TEST_F(CaptureSupportTest, EverySettingHasItsClassMethodPair) {
  const auto& messages = S::messages();
  for (const char* name :
       {"OutputPath", "CaptureSound", "ShowCaptureCountAndLimit", "EnableFlash", "ColorMode", "LastLogInfo", "MaxPage",
        "CameraToggle", "DocumentCropping", "PerspectiveCorrection", "CaptureMode"}) {
    const std::string setter = std::string("set") + name + ":";
    EXPECT_TRUE(messages.responds(name)) << name;
    EXPECT_TRUE(messages.responds(setter)) << setter;
  }
}

TEST_F(CaptureSupportTest, LastCaptureIsReplacedWhole) {
  setLastCapturedImagePaths({"/a/1.JPEG", "/a/2.JPEG"});
  setLastCapturedImagePaths({"/b/3.JPEG"});
  EXPECT_EQ(lastCapturedImagePaths(), std::vector<std::string>{"/b/3.JPEG"});
  setLastCapturedImagePaths({});
}

// Failure reports come from worker threads while hosts read the texts; under the address
// sanitizer an unguarded text would show up as a use of freed memory.
TEST_F(CaptureSupportTest, TextSettingsTakeWritesFromSeveralThreads) {
  const std::string folder = work.path().string();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &folder] {
      for (int i = 0; i < 500; ++i) {
        S::setLastLogInfo(std::string(100 + (i + t) % 50, 'x'));
        ImgHelper::setLastError(std::string(80 + i % 30, 'y'));
        if (i % 100 == 0) S::setOutputPath(folder);
        EXPECT_FALSE(S::LastLogInfo().empty());
        EXPECT_FALSE(ImgHelper::LastError().empty());
        EXPECT_FALSE(S::OutputPath().empty());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(S::OutputPath(), folder);
}

}  // namespace
}  // namespace dobrelant::services
