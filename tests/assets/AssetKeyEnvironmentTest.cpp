#include <gtest/gtest.h>
#include <stdlib.h>

#include "services/assets/AssetKey.h"

namespace dobrelant::services {
namespace {

// Runs alone in its process: the environment is read at the first use of the key.
TEST(AssetKeyEnvironment, TheEnvironmentReplacesTheProjectKey) {
  constexpr std::string_view hostKey = "A host's own key, 32 bytes long.";
  setenv("DOBRELANT_ASSET_KEY", std::string(hostKey).c_str(), 1);
  EXPECT_EQ(assetKey(), std::vector<std::uint8_t>(hostKey.begin(), hostKey.end()));
  // Read once: a later change of the environment is not seen.
  setenv("DOBRELANT_ASSET_KEY", "Yet another key that has 32 byte", 1);
  EXPECT_EQ(assetKey(), std::vector<std::uint8_t>(hostKey.begin(), hostKey.end()));
  unsetenv("DOBRELANT_ASSET_KEY");
}

}  // namespace
}  // namespace dobrelant::services
