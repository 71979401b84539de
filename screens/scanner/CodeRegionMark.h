#pragma once
#include <optional>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace dobrelant::screens {

// A rectangle of the preview (in its points) in the coordinates of the frame image. The preview
// fits the whole frame into `videoRect` with its aspect kept, leaving borders where the preview and
// the frame differ in shape, so the rectangle is taken relative to `videoRect` and scaled to the
// image; the part outside the image is cut off (a rectangle over the whole preview covers the
// whole image). Nothing when the rectangles have no area.
std::optional<graphics::Rect> previewRectInImage(const graphics::Rect& previewRect, const graphics::Rect& videoRect,
                                                 graphics::Size imageSize);

// The image redrawn at the screen scale with the rectangle (in image coordinates) stroked in red 5
// points wide and then filled with red at alpha 0.3; without a rectangle, only redrawn. Nothing
// for an image without pixels.
std::optional<graphics::Image> markRegion(const std::optional<graphics::Image>& image,
                                          const std::optional<graphics::Rect>& rect);

// A plain dark picture of `size` points that stands in for a frame the screen does not have.
graphics::Image placeholderFrame(graphics::Size size);

}  // namespace dobrelant::screens
