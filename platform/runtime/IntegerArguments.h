#pragma once
#include <cstdint>
#include <limits>
#include <optional>

namespace dobrelant::runtime {

// Message entries take plain machine-word integers; the native settings take 32-bit ones. A value
// that does not fit is outside every native range, so it is refused rather than cut down to a
// smaller value that might happen to be valid.
inline std::optional<std::int32_t> narrowTo32(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace dobrelant::runtime
