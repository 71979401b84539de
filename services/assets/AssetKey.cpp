#include "services/assets/AssetKey.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Console.h"

namespace dobrelant::services {
namespace {

constexpr std::string_view projectKey = "Dobrelant-Assets-Norvelta-Key-01";
constexpr std::size_t keyLength = 32;
static_assert(projectKey.size() == keyLength);

std::mutex keyMutex;
std::optional<std::string> currentKey;  // guarded by keyMutex

// A key of the wrong length from the environment is kept, so loading fails loudly rather than
// quietly opening the assets with another key than the one the host asked for.
std::string keyFromEnvironment() {
  const char* value = std::getenv("DOBRELANT_ASSET_KEY");
  if (value == nullptr || *value == '\0') return std::string(projectKey);
  std::string key(value);
  if (key.size() != keyLength) {
    // Keys are often written as hex; this one is taken byte for byte, so say so.
    foundation::consoleLine("DOBRELANT_ASSET_KEY is " + std::to_string(key.size()) +
                            " bytes long, not 32 (its text is the key itself, byte for byte, not hex); "
                            "model assets will not open");
  }
  return key;
}

}  // namespace

std::vector<std::uint8_t> assetKey() {
  std::lock_guard lock(keyMutex);
  if (!currentKey) currentKey = keyFromEnvironment();
  return {currentKey->begin(), currentKey->end()};
}

bool setAssetKey(std::string_view key) {
  if (key.size() != keyLength) return false;
  std::lock_guard lock(keyMutex);
  currentKey = std::string(key);
  return true;
}

}  // namespace dobrelant::services
