#include "native/bridge/Common.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Console.h"

namespace dobrelant::native {
namespace {

constexpr const char* releaseDate = "22-03-2024";
constexpr const char* releaseVersion = "1.0.4";

// The n-th part of a dotted version text ("" when it has fewer parts).
std::string versionPart(std::string_view version, int n) {
  for (int i = 0; i < n; ++i) {
    const auto dot = version.find('.');
    if (dot == std::string_view::npos) return {};
    version.remove_prefix(dot + 1);
  }
  return std::string(version.substr(0, version.find('.')));
}

}  // namespace

Common::Common()
    : updatedOn_(releaseDate),
      version_(releaseVersion),
      major_(versionPart(releaseVersion, 0)),
      minor_(versionPart(releaseVersion, 1)),
      patch_(versionPart(releaseVersion, 2)) {}

std::optional<std::string> Common::getSDKInfo() const {
  try {
    const nlohmann::json info{{"SDK_VERSION", version_}, {"SDK_UPDATED_ON", updatedOn_}};
    return info.dump();
  } catch (const nlohmann::json::exception& error) {
    foundation::consoleLine(std::string("Failed to serialize JSON: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace dobrelant::native
