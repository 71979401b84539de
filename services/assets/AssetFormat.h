#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "services/assets/AssetsHandler.h"

namespace dobrelant::services {

inline constexpr std::size_t assetIvSize = 16;
// An IV and at least one byte of ciphertext.
inline constexpr std::size_t assetMinimumSize = assetIvSize + 1;

// The largest model an asset may inflate to: more than ten times the largest model the library
// ships (a few megabytes each), and little enough that refusing a crafted stream stays cheap.
inline constexpr std::size_t assetMaximumModelSize = std::size_t{64} << 20;

// The largest asset file that can hold a model of assetMaximumModelSize: its IV, the zlib stream
// of a model that does not compress at all, and a whole block of padding. A longer file cannot be
// an asset, so reading stops there.
std::size_t assetMaximumFileSize();

using OpenedAsset = std::variant<std::vector<std::uint8_t>, AssetsHandler::AssetsHandlerError>;

// The model inside the bytes of an asset file; a stream that inflates past assetMaximumModelSize
// is refused as decompressionFailed.
OpenedAsset openAsset(std::span<const std::uint8_t> file, std::span<const std::uint8_t> key);

// The bytes of an asset file holding the model, under a fresh random IV; nullopt when the key is
// not 32 bytes or compression or encryption fails.
std::optional<std::vector<std::uint8_t>> sealAsset(std::span<const std::uint8_t> model,
                                                   std::span<const std::uint8_t> key);

}  // namespace dobrelant::services
