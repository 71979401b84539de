#include "platform/graphics/Orientation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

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

void placeStoredRows(const Bitmap& rows, int count, int firstRow, int storedWidth, int storedHeight,
                     Orientation orientation, Bitmap& upright) {
  // Pixel centres map to pixel centres, so each stored pixel lands on exactly one upright pixel; the
  // turns and mirrors move by whole pixels, so one step along a stored row or column is a fixed step
  // in the upright picture.
  const AffineTransform toUpright = storedToUpright(orientation, storedWidth, storedHeight);
  const auto at = [&](int u, int v) {
    const Point centre = toUpright.apply(Point{u + 0.5, v + 0.5});
    return static_cast<std::ptrdiff_t>(static_cast<int>(centre.y)) * upright.stride +
           static_cast<std::ptrdiff_t>(static_cast<int>(centre.x)) * 4;
  };
  const std::ptrdiff_t origin = at(0, firstRow);
  const std::ptrdiff_t alongRow = rows.width > 1 ? at(1, firstRow) - origin : 0;
  const std::ptrdiff_t downColumn = count > 1 ? at(0, firstRow + 1) - origin : 0;
  // Square tiles keep both the rows read and the rows written in the cache when the picture turns.
  constexpr int kTile = 32;
  for (int v0 = 0; v0 < count; v0 += kTile) {
    const int v1 = std::min(count, v0 + kTile);
    for (int u0 = 0; u0 < rows.width; u0 += kTile) {
      const int u1 = std::min(rows.width, u0 + kTile);
      for (int v = v0; v < v1; ++v) {
        const std::uint8_t* source = rows.row(v) + static_cast<std::ptrdiff_t>(u0) * 4;
        std::uint8_t* target = upright.pixels.data() + (origin + v * downColumn + u0 * alongRow);
        for (int u = u0; u < u1; ++u, source += 4) {
          std::memcpy(target + (u - u0) * alongRow, source, 4);
        }
      }
    }
  }
}

Bitmap uprightBitmap(const Bitmap& stored, Orientation orientation) {
  const bool swaps = swapsAxes(orientation);
  Bitmap upright(swaps ? stored.height : stored.width, swaps ? stored.width : stored.height);
  if (orientation == Orientation::up) {
    for (int y = 0; y < stored.height; ++y) std::memcpy(upright.row(y), stored.row(y), stored.width * 4);
    return upright;
  }
  placeStoredRows(stored, stored.height, 0, stored.width, stored.height, orientation, upright);
  return upright;
}

Image uprightImage(const Image& image) {
  if (image.orientation() == Orientation::up || image.empty()) return image;
  return Image(std::make_shared<const Bitmap>(uprightBitmap(*image.bitmap(), image.orientation())), image.scale());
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
