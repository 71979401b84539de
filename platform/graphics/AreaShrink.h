#pragma once
#include <optional>

#include <cairo.h>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace dobrelant::graphics {

// Device pixels of a context's target, [x0, x1) x [y0, y1).
struct PixelBox {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
};

// Draws `bitmap` over the pixels of `context`'s image target that `userRect` wholly covers, as
// Cairo's good filter draws it there with padded edges: where a drawing shrinks the bitmap to
// under 3/4 of its size on both axes, Cairo averages each device pixel's footprint (a box the size
// of the pixel in source pixels, over source pixels taken as squares) in one pass per pixel, which
// costs several times these two separable passes of the same average. `pixelToDevice` is the
// context's matrix for the bitmap's pixels, `userToDevice` its matrix for `userRect`. The pixels
// drawn, or nothing when the drawing is of another kind (turned by other than half turns, not
// shrunk so far, clipped to other than a rectangle, onto another target, or by another operator)
// and Cairo draws it.
std::optional<PixelBox> shrinkByArea(cairo_t* context, const Bitmap& bitmap, const Rect& userRect,
                                     const cairo_matrix_t& userToDevice, const cairo_matrix_t& pixelToDevice);

}  // namespace dobrelant::graphics
