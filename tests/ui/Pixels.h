#pragma once
// Reading rendered pictures back in tests.
#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "platform/graphics/Image.h"

namespace dobrelant::testing {

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
  }
};

// The pixel under a point of the picture (points times the image's scale; stored pixels, which
// rendered screenshots keep upright).
inline Rgba pixelAt(const graphics::Image& image, double x, double y) {
  const int px = static_cast<int>(x * image.scale());
  const int py = static_cast<int>(y * image.scale());
  const auto& b = *image.bitmap();
  if (px < 0 || py < 0 || px >= b.width || py >= b.height) return {};
  const std::uint8_t* p = b.row(py) + px * 4;
  return {p[2], p[1], p[0], p[3]};
}

inline bool near(const Rgba& a, const Rgba& b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

}  // namespace dobrelant::testing
