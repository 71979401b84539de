#pragma once
#include <optional>
#include <span>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::native {

// The review screen's renderings and the document crop. Each works on the stored pixels (callers
// pass upright images), returns a new image of scale 1 and leaves its input alone. Nothing is
// returned when OpenCV rejects the input (no pixels, a region outside the image, fewer than four
// corners); no exception leaves these operations. Keeps no state, so any thread may call it.
class ImageOpsAI {
 public:
  // Luminance, with the blue and red weights of the conversion applied to red and blue.
  std::optional<graphics::Image> ConverToGrayScale(const graphics::Image& image) const;
  // 5 x 5 Gaussian blur, then every channel value scaled by 1.5 (capped at 255).
  std::optional<graphics::Image> EnhanceColor(const graphics::Image& image) const;
  // Grey, blurred, then an adaptive threshold: pure black and white (nothing is inverted).
  std::optional<graphics::Image> invertColors(const graphics::Image& image) const;
  // The quadrilateral `points` (pixels, any order, first four used) warped to a rectangle with
  // perspective correction, or else its bounding rectangle cut out (both edges included).
  // `boundingPoints` play no part in the result.
  std::optional<graphics::Image> CropImage(const graphics::Image& image, std::span<const graphics::Point> points,
                                           bool PerspectiveCorrection,
                                           std::span<const graphics::Point> boundingPoints) const;
};

}  // namespace dobrelant::native

DOBRELANT_PUBLIC_END
