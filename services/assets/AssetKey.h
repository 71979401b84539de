#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace dobrelant::services {

// The key that opens the library's model assets: 32 bytes used directly as the AES-256 key.
// Unless a host sets one first, it is read once from the environment variable DOBRELANT_ASSET_KEY,
// whose text is the key byte for byte (32 characters of ASCII, say; not hex, not base64), else it
// is the project's own key. The key is never printed or logged.
std::vector<std::uint8_t> assetKey();

// Replaces the key for every later load. Answers false and keeps the key when it is not 32 bytes.
bool setAssetKey(std::string_view key);

}  // namespace dobrelant::services
