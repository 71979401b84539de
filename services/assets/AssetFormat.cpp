#include "services/assets/AssetFormat.h"

#include <zlib.h>

#include "platform/crypto/AesCbc.h"
#include "services/assets/ZlibStream.h"

namespace dobrelant::services {

using AssetsHandlerError = AssetsHandler::AssetsHandlerError;

std::size_t assetMaximumFileSize() {
  return assetIvSize + compressBound(static_cast<uLong>(assetMaximumModelSize)) + crypto::aesBlockSize;
}

OpenedAsset openAsset(std::span<const std::uint8_t> file, std::span<const std::uint8_t> key) {
  if (file.size() < assetMinimumSize) return AssetsHandlerError::dataTooShort;
  auto decrypted = crypto::aes256CbcDecrypt(key, file.first(assetIvSize), file.subspan(assetIvSize));
  if (decrypted.status != crypto::CipherStatus::success) return AssetsHandlerError::decryptionFailed;
  auto model = inflateZlibStream(decrypted.bytes, assetMaximumModelSize);
  if (!model) return AssetsHandlerError::decompressionFailed;
  return std::move(*model);
}

std::optional<std::vector<std::uint8_t>> sealAsset(std::span<const std::uint8_t> model,
                                                   std::span<const std::uint8_t> key) {
  auto compressed = deflateZlibStream(model);
  if (!compressed) return std::nullopt;
  std::vector<std::uint8_t> file(assetIvSize);
  if (!crypto::randomBytes(file)) return std::nullopt;
  auto encrypted = crypto::aes256CbcEncrypt(key, file, *compressed);
  if (encrypted.status != crypto::CipherStatus::success) return std::nullopt;
  file.insert(file.end(), encrypted.bytes.begin(), encrypted.bytes.end());
  return file;
}

}  // namespace dobrelant::services
