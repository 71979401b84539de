#pragma once
#include "platform/graphics/Image.h"

namespace dobrelant::graphics {

// The whole factor by which a canvas of `pixelWidth` x `pixelHeight` magnifies `image` drawn
// upright over all of it, or 0 when it is no such magnification (the image is tagged to be turned
// or mirrored, has no well-formed pixels, or the sizes are not one whole multiple of its own).
int wholeMagnification(const Image& image, int pixelWidth, int pixelHeight);

}  // namespace dobrelant::graphics
