#pragma once
#include <cstdint>
#include <memory>

#include "platform/graphics/Image.h"

namespace dobrelant::testing {

struct Rgb {
  std::uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// An opaque picture of one colour with a marked block, so turns and mirrors can be told apart.
inline graphics::Image pictureWithBlock(int width, int height, int blockX, int blockY, int blockSize,
                                        double scale = 1.0) {
  auto bitmap = std::make_shared<graphics::Bitmap>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inBlock = x >= blockX && x < blockX + blockSize && y >= blockY && y < blockY + blockSize;
      std::uint8_t* p = bitmap->row(y) + x * 4;
      p[0] = inBlock ? 0 : 200;    // blue
      p[1] = inBlock ? 0 : 200;    // green
      p[2] = inBlock ? 255 : 200;  // red
      p[3] = 255;
    }
  }
  return graphics::Image(bitmap, scale);
}

// An opaque picture whose every pixel encodes its own position.
inline graphics::Image positionPicture(int width, int height) {
  auto bitmap = std::make_shared<graphics::Bitmap>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap->row(y) + x * 4;
      p[0] = static_cast<std::uint8_t>(x % 256);
      p[1] = static_cast<std::uint8_t>(y % 256);
      p[2] = static_cast<std::uint8_t>((x / 256) * 16 + y / 256);
      p[3] = 255;
    }
  }
  return graphics::Image(bitmap);
}

inline Rgb pixelAt(const graphics::Image& image, int x, int y) {
  const std::uint8_t* p = image.bitmap()->row(y) + x * 4;
  return {p[2], p[1], p[0]};
}

inline std::uint8_t alphaAt(const graphics::Image& image, int x, int y) { return image.bitmap()->row(y)[x * 4 + 3]; }

inline bool isRed(const graphics::Image& image, int x, int y) {
  const Rgb p = pixelAt(image, x, y);
  return p.red > 240 && p.green < 20 && p.blue < 20;
}

}  // namespace dobrelant::testing
