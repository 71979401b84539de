#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace dobrelant::testing {

using Quad = std::array<graphics::Point, 4>;  // top-left, top-right, bottom-right, bottom-left

inline bool insideConvex(const Quad& quad, double x, double y) {
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& a = quad[i];
    const auto& b = quad[(i + 1) % 4];
    if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
  }
  return true;
}

// A light page on a darker, unevenly lit and slightly textured background, drawn pixel by pixel
// so the fixture does not depend on the drawing code under test.
inline std::shared_ptr<graphics::Bitmap> pagePhoto(int width, int height, const Quad& page) {
  auto bitmap = std::make_shared<graphics::Bitmap>(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->row(y);
    for (int x = 0; x < width; ++x) {
      const double light = 0.85 + 0.15 * x / width;
      const double texture = 8.0 * std::sin(x * 0.31) * std::cos(y * 0.27);
      const bool onPage = insideConvex(page, x + 0.5, y + 0.5);
      const double base = onPage ? 225.0 : 70.0 + texture;
      const auto value = [&](double tint) {
        return static_cast<std::uint8_t>(std::clamp(base * light + tint, 0.0, 255.0));
      };
      row[4 * x + 0] = value(onPage ? 0 : -10);  // blue
      row[4 * x + 1] = value(onPage ? 0 : 5);    // green
      row[4 * x + 2] = value(onPage ? 3 : 12);   // red
      row[4 * x + 3] = 255;
    }
  }
  return bitmap;
}

// The stored pixels of an upright picture that a camera held sideways would write with the
// orientation tag `right` (the picture is shown turned a quarter clockwise).
inline std::shared_ptr<graphics::Bitmap> storedForRightOrientation(const graphics::Bitmap& upright) {
  auto stored = std::make_shared<graphics::Bitmap>(upright.height, upright.width);
  for (int y = 0; y < stored->height; ++y) {
    for (int x = 0; x < stored->width; ++x) {
      const std::uint8_t* from = upright.row(x) + 4 * (upright.width - 1 - y);
      std::copy(from, from + 4, stored->row(y) + 4 * x);
    }
  }
  return stored;
}

}  // namespace dobrelant::testing
