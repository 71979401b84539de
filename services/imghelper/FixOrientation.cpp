#include <numbers>

#include "platform/foundation/Console.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Orientation.h"
#include "platform/graphics/PixelLimits.h"
#include "services/imghelper/ImgHelper.h"

namespace dobrelant::services {

using graphics::Orientation;

namespace {

// The transform that turns the stored pixels upright, in the drawing model of a bitmap context
// (origin bottom-left): first the rotation, then the mirror.
graphics::AffineTransform uprightTransform(Orientation orientation, double w, double h) {
  constexpr double pi = std::numbers::pi;
  auto transform = graphics::AffineTransform::identity();
  switch (orientation) {
    case Orientation::down:
    case Orientation::downMirrored:
      transform = transform.translated(w, h).rotated(pi);
      break;
    case Orientation::left:
    case Orientation::leftMirrored:
      transform = transform.translated(w, 0).rotated(pi / 2);
      break;
    case Orientation::right:
    case Orientation::rightMirrored:
      transform = transform.translated(0, h).rotated(-pi / 2);
      break;
    default:
      break;
  }
  switch (orientation) {
    case Orientation::upMirrored:
    case Orientation::downMirrored:
      transform = transform.translated(w, 0).scaled(-1, 1);
      break;
    case Orientation::leftMirrored:
    case Orientation::rightMirrored:
      transform = transform.translated(h, 0).scaled(-1, 1);
      break;
    default:
      break;
  }
  return transform;
}

}  // namespace

graphics::Image fixOrientation(const graphics::Image& image) {
  if (image.orientation() == Orientation::up || image.empty()) return image;
  const graphics::Bitmap& stored = *image.bitmap();
  // At one pixel per point the redraw below moves every pixel whole, to where uprightBitmap puts it.
  // Moving them directly gives the same pixels without the canvas and its snapshot: for a camera
  // photo, two more copies of it and a transformed draw.
  if (image.scale() == 1.0 && graphics::isAllowedPixelSize(stored.width, stored.height)) {
    return graphics::uprightImage(image);
  }
  const graphics::Size size = image.size();
  const double w = size.width;
  const double h = size.height;
  auto context = graphics::BitmapContext::make(static_cast<int>(w), static_cast<int>(h));
  if (!context) {
    foundation::consoleLine("Failed to create CGContext.");
    return image;
  }
  context->concatenate(uprightTransform(image.orientation(), w, h));
  const graphics::Rect target = image.swapsAxes() ? graphics::Rect{{0, 0}, {h, w}} : graphics::Rect{{0, 0}, {w, h}};
  context->drawBitmap(stored, target);
  graphics::Image upright = context->makeImage();
  if (upright.empty()) {
    foundation::consoleLine("Failed to create CGImage.");
    return image;
  }
  return upright;
}

}  // namespace dobrelant::services
