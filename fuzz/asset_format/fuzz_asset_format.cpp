// Asset files and zlib streams over arbitrary bytes. The first byte picks the road: 0 opens the
// rest as an asset file under the project's key (random ciphertext rarely survives decryption, so
// the other road feeds the rest straight to the inflation a decrypted asset goes through).
#include <cstddef>
#include <cstdint>
#include <span>
#include "services/assets/AssetFormat.h"
#include "services/assets/AssetKey.h"
#include "services/assets/ZlibStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (data[0] == 0) {
    static const auto key = dobrelant::services::assetKey();
    dobrelant::services::openAsset(rest, key);
  } else {
    dobrelant::services::inflateZlibStream(rest, dobrelant::services::assetMaximumModelSize);
  }
  return 0;
}
