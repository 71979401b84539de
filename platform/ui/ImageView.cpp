#include "platform/ui/ImageView.h"

#include <algorithm>

namespace dobrelant::ui {

using graphics::Rect;
using graphics::Size;

Rect imageRectForContentMode(ContentMode mode, Size imageSize, const Rect& bounds) {
  const double w = imageSize.width;
  const double h = imageSize.height;
  if (w <= 0 || h <= 0) return bounds;
  const double cx = bounds.minX() + bounds.width() / 2;
  const double cy = bounds.minY() + bounds.height() / 2;
  switch (mode) {
    case ContentMode::scaleAspectFit:
    case ContentMode::scaleAspectFill: {
      const double sx = bounds.width() / w;
      const double sy = bounds.height() / h;
      const double s = mode == ContentMode::scaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      return {{cx - w * s / 2, cy - h * s / 2}, {w * s, h * s}};
    }
    case ContentMode::center: return {{cx - w / 2, cy - h / 2}, {w, h}};
    case ContentMode::top: return {{cx - w / 2, bounds.minY()}, {w, h}};
    case ContentMode::bottom: return {{cx - w / 2, bounds.maxY() - h}, {w, h}};
    case ContentMode::left: return {{bounds.minX(), cy - h / 2}, {w, h}};
    case ContentMode::right: return {{bounds.maxX() - w, cy - h / 2}, {w, h}};
    case ContentMode::scaleToFill:
    case ContentMode::redraw: break;
  }
  return bounds;
}

std::optional<Size> ImageView::intrinsicContentSize() const {
  if (!image_ || image_->empty()) return std::nullopt;
  return image_->size();
}

void ImageView::drawProperties(DrawContext& context) const {
  if (!image_ || image_->empty()) return;
  context.drawImage(*image_, imageRectForContentMode(contentMode_, image_->size(), bounds()));
}

}  // namespace dobrelant::ui
