/*
 * Helpers for the scanner's result image. They convert a preview rectangle into frame image
 * coordinates, draw a red filled outline over that region of an image, and produce a plain dark
 * image of a given size.
 */
#include "screens/scanner/CodeRegionMark.h"

#include <algorithm>
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/Path.h"

namespace dobrelant::screens {

namespace {

constexpr double kMarkLineWidth = 5;
constexpr double kMarkFillAlpha = 0.3;
constexpr graphics::Color kMarkColor{1, 0, 0, 1};
constexpr graphics::Color kPlaceholderColor{0.2, 0.2, 0.2, 1};

}  // namespace

std::optional<graphics::Rect> previewRectInImage(const graphics::Rect& previewRect, const graphics::Rect& videoRect,
                                                 graphics::Size imageSize) {
  // Both the video rectangle and the image size are divisors below, so a zero size is refused
  // before the scales are formed.
  if (videoRect.isEmpty() || !(imageSize.width > 0) || !(imageSize.height > 0)) return std::nullopt;
  const double sx = imageSize.width / videoRect.width();
  const double sy = imageSize.height / videoRect.height();
  // Example: a videoRect at (0,100) sized 300×400 with an image of 600×800 gives sx = sy = 2. A
  // preview rect at (50,80) sized 100×100 then gives left 100, top max(0, −40) = 0, right 300 and
  // bottom 160.
  const double left = std::max(0.0, (previewRect.minX() - videoRect.minX()) * sx);
  const double top = std::max(0.0, (previewRect.minY() - videoRect.minY()) * sy);
  const double right = std::min(imageSize.width, (previewRect.maxX() - videoRect.minX()) * sx);
  const double bottom = std::min(imageSize.height, (previewRect.maxY() - videoRect.minY()) * sy);
  // A rectangle lying wholly outside the video area has no width or height left after clipping and
  // yields nothing.
  if (right <= left || bottom <= top) return std::nullopt;
  return graphics::Rect{{left, top}, {right - left, bottom - top}};
}

std::optional<graphics::Image> markRegion(const std::optional<graphics::Image>& image,
                                          const std::optional<graphics::Rect>& rect) {
  if (!image || image->empty()) return std::nullopt;
  // Stroke and fill share one path, so the fill at alpha 0.3 covers the inner half of the 5-point
  // stroke as well as the region.
  auto marked = ui::drawOverBackdrop(*image, 0, [&](ui::DrawContext& context) {
    if (!rect) return;
    ui::Path path = ui::Path::rect(*rect);
    path.lineWidth = kMarkLineWidth;
    context.stroke(path, kMarkColor);
    context.fill(path, kMarkColor, ui::BlendMode::normal, kMarkFillAlpha);
  });
  // A failed redraw gives nothing rather than an empty image.
  if (marked.empty()) return std::nullopt;
  return marked;
}

graphics::Image placeholderFrame(graphics::Size size) {
  return ui::drawImage(size, 1, [&](ui::DrawContext& context) {
    context.fill(ui::Path::rect({{0, 0}, size}), kPlaceholderColor);
  });
}

}  // namespace dobrelant::screens
