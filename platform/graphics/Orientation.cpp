#include "platform/graphics/Orientation.h"

#include <cstring>

namespace dobrelant::graphics {

AffineTransform storedToUpright(Orientation orientation, int pixelWidth, int pixelHeight) {
  const double w = pixelWidth;
  const double h = pixelHeight;
  switch (orientation) {
    case Orientation::up: return {1, 0, 0, 1, 0, 0};
    case Orientation::down: return {-1, 0, 0, -1, w, h};
    case Orientation::upMirrored: return {-1, 0, 0, 1, w, 0};
    case Orientation::downMirrored: return {1, 0, 0, -1, 0, h};
    // The first stored row becomes the left column; the first stored column the bottom row.
    case Orientation::left: return {0, -1, 1, 0, 0, w};
    // The first stored row becomes the right column; the first stored column the top row.
    case Orientation::right: return {0, 1, -1, 0, h, 0};
    case Orientation::leftMirrored: return {0, 1, 1, 0, 0, 0};
    case Orientation::rightMirrored: return {0, -1, -1, 0, h, w};
  }
  return {};
}

Bitmap uprightBitmap(const Bitmap& stored, Orientation orientation) {
  const bool swaps = swapsAxes(orientation);
  Bitmap upright(swaps ? stored.height : stored.width, swaps ? stored.width : stored.height);
  if (orientation == Orientation::up) {
    for (int y = 0; y < stored.height; ++y) std::memcpy(upright.row(y), stored.row(y), stored.width * 4);
    return upright;
  }
  // Pixel centres map to pixel centres, so each stored pixel lands on exactly one upright pixel.
  const AffineTransform toUpright = storedToUpright(orientation, stored.width, stored.height);
  for (int v = 0; v < stored.height; ++v) {
    const std::uint8_t* source = stored.row(v);
    for (int u = 0; u < stored.width; ++u) {
      const Point centre = toUpright.apply(Point{u + 0.5, v + 0.5});
      const int x = static_cast<int>(centre.x);
      const int y = static_cast<int>(centre.y);
      std::memcpy(upright.row(y) + x * 4, source + u * 4, 4);
    }
  }
  return upright;
}

Orientation orientationFromExif(int exifValue) {
  switch (exifValue) {
    case 2: return Orientation::upMirrored;
    case 3: return Orientation::down;
    case 4: return Orientation::downMirrored;
    case 5: return Orientation::leftMirrored;
    case 6: return Orientation::right;
    case 7: return Orientation::rightMirrored;
    case 8: return Orientation::left;
    default: return Orientation::up;
  }
}

}  // namespace dobrelant::graphics
