#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "native/bridge/Common.h"
#include "native/bridge/Config.h"

namespace dobrelant::native {
namespace {

TEST(VersionInfoTest, CommonTellsVersionAndReleaseDate) {
  const Common common;
  EXPECT_EQ(common.SDK_VERSION(), "1.0.4");
  EXPECT_EQ(common.SDK_UPDATED_ON(), "22-03-2024");
  EXPECT_EQ(common.SDK_VERSION_MAJOR(), "1");
  EXPECT_EQ(common.SDK_VERSION_MINOR(), "0");
  EXPECT_EQ(common.SDK_VERSION_PATCH(), "4");
}

TEST(VersionInfoTest, SdkInfoIsCompactJsonWithExactlyTwoTexts) {
  const auto info = Common().getSDKInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->find(' '), std::string::npos);
  const auto parsed = nlohmann::json::parse(*info);
  ASSERT_TRUE(parsed.is_object());
  EXPECT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed.at("SDK_VERSION"), "1.0.4");
  EXPECT_EQ(parsed.at("SDK_UPDATED_ON"), "22-03-2024");
}

TEST(VersionInfoTest, ConfigHandsOutDistinctEqualCommons) {
  const Config config;
  const Common first = config.common();
  const Common second = config.common();
  EXPECT_NE(&first, &second);
  EXPECT_EQ(first.getSDKInfo(), second.getSDKInfo());
}

}  // namespace
}  // namespace dobrelant::native
