#pragma once
#include <optional>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace dobrelant::graphics {

// The colour-controls filter: saturation, brightness and contrast as the platform's filter defines
// them (saturation 0 mixes each pixel to its luminance with the filter's published weights).
// Rendered over the input's extent into a new image of scale 1 and orientation up.
Image colorControls(const Image& image, double saturation, double brightness = 0, double contrast = 1);

// Cuts a pixel rectangle out of the stored pixels, clipped to them; nullopt when nothing remains.
std::optional<Bitmap> cropBitmap(const Bitmap& bitmap, const Rect& pixelRect);

// The horizontally flipped variant of an orientation (up <-> upMirrored, left <-> rightMirrored ...).
Orientation withHorizontallyFlipped(Orientation orientation);

}  // namespace dobrelant::graphics
