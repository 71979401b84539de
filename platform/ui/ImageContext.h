#pragma once
#include <functional>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DrawContext.h"

namespace dobrelant::ui {

// An image drawing context with the drawing interface of views (paths, strokes, blend modes,
// images upright, text): draws into a new, not opaque image of `size` points at `scale` pixels
// per point (0: the screen scale). The image has that scale and orientation up; it is empty when
// the size gives no pixels or cannot be allocated. Any thread.
graphics::Image drawImage(graphics::Size size, double scale, const std::function<void(DrawContext&)>& draw);

// drawImage at the size of `backdrop`, drawn first over the whole context, then `draw`: the same
// image, but a backdrop that the scale magnifies by a whole factor of 2 or more is resampled on
// several threads at once. Any thread.
graphics::Image drawOverBackdrop(const graphics::Image& backdrop, double scale,
                                 const std::function<void(DrawContext&)>& draw);

}  // namespace dobrelant::ui
