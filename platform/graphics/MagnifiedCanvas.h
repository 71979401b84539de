#pragma once
#include "platform/graphics/CairoDrawing.h"
#include "platform/graphics/Image.h"

namespace dobrelant::graphics {

// A canvas of `pixelWidth` x `pixelHeight` with `image` drawn over its whole area, upright and
// magnified by a whole factor of 2 or more (wholeMagnification, in Magnification.h): the very
// pixels that drawing the image into a cleared canvas with Cairo's good filter and padded edges
// gives, resampled by several threads at once, each on its own band of rows. A canvas at a high
// screen scale holds many megapixels, and a single thread spends tens of milliseconds on them. A
// canvas without context for other sizes or a tagged image (the caller draws it the ordinary way
// then), or when it cannot be made. Any thread.
CairoCanvas magnifiedCanvas(const Image& image, int pixelWidth, int pixelHeight);

}  // namespace dobrelant::graphics
