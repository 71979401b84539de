#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dobrelant::services {

// Inflates a whole zlib stream (RFC 1950) in 4096-byte steps. nullopt when there is no input, the
// stream is corrupt, it ends before its end marker and checksum (a model cut short is never handed
// on as if it were whole), or it would inflate to more than `limit` bytes: a few megabytes of
// crafted input can stand for gigabytes, so the stream is refused as soon as it passes the limit
// rather than after it has filled the memory.
std::optional<std::vector<std::uint8_t>> inflateZlibStream(std::span<const std::uint8_t> data, std::size_t limit);

// A zlib stream of the data at the best compression; nullopt only when zlib fails.
std::optional<std::vector<std::uint8_t>> deflateZlibStream(std::span<const std::uint8_t> data);

}  // namespace dobrelant::services
