#include "services/imghelper/DirectTurn.h"

#include "platform/graphics/Orientation.h"
#include "platform/graphics/PixelLimits.h"

namespace dobrelant::services {
namespace {

// PNG keeps straight colours, so only pixels of full alpha come back from it exactly as they were.
bool isOpaque(const graphics::Bitmap& bitmap) {
  for (int y = 0; y < bitmap.height; ++y) {
    const std::uint8_t* row = bitmap.row(y);
    for (int x = 0; x < bitmap.width; ++x) {
      if (row[x * 4 + 3] != 0xFF) return false;
    }
  }
  return true;
}

// The tag whose upright picture is the stored one turned clockwise by `degrees`.
std::optional<graphics::Orientation> turnTag(std::int64_t degrees) {
  switch (degrees) {
    case 90: return graphics::Orientation::right;
    case -90: return graphics::Orientation::left;
    case 180: return graphics::Orientation::down;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<graphics::Image> turnWithoutRedraw(const graphics::Image& image, std::int64_t degrees, bool mirror) {
  const auto tag = turnTag(degrees);
  if (!tag || mirror || image.empty() || image.scale() != 1.0 || image.orientation() != graphics::Orientation::up) {
    return std::nullopt;
  }
  const graphics::Bitmap& stored = *image.bitmap();
  if (!graphics::isAllowedPixelSize(stored.width, stored.height) || !isOpaque(stored)) return std::nullopt;
  return graphics::uprightImage(image.withOrientation(*tag));
}

}  // namespace dobrelant::services
