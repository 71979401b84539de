#include "platform/graphics/DecodeScale.h"

#include <cmath>
#include <cstdint>

namespace dobrelant::graphics {

int coveringEighths(int width, int height, Size needed) {
  constexpr int kFull = 8;
  if (!std::isfinite(needed.width) || !std::isfinite(needed.height)) return kFull;
  const auto covers = [](int side, int eighths, double neededSide) {
    const std::int64_t scaled = std::int64_t{side} * eighths;
    return scaled % kFull == 0 && static_cast<double>(scaled / kFull) >= std::ceil(neededSide - 1e-6);
  };
  for (int eighths = 1; eighths < kFull; ++eighths) {
    if (covers(width, eighths, needed.width) && covers(height, eighths, needed.height)) return eighths;
  }
  return kFull;
}

}  // namespace dobrelant::graphics
