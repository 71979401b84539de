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
  // libjpeg-turbo has SIMD code for these reduced sizes only; 3/8, 5/8, 6/8 and 7/8 decode in plain
  // C, slower than the whole picture.
  for (const int eighths : {1, 2, 4}) {
    if (covers(width, eighths, needed.width) && covers(height, eighths, needed.height)) return eighths;
  }
  return kFull;
}

}  // namespace dobrelant::graphics
