#pragma once
#include <optional>
#include <span>

#include "native/imageops/ImageOpsAI.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::native {

// The object face of the image operations. Every bridge forwards to one process-wide ImageOpsAI;
// constructing a bridge replaces that object with a new one. A message running on another thread
// keeps the object it started with until it returns.
class IImageOpsAI {
 public:
  IImageOpsAI();

  std::optional<graphics::Image> ConvertToGrayScale(const graphics::Image& image) const;
  std::optional<graphics::Image> EnhanceColor(const graphics::Image& image) const;
  std::optional<graphics::Image> invertColors(const graphics::Image& image) const;
  std::optional<graphics::Image> CropImage(const graphics::Image& image, std::span<const graphics::Point> points,
                                           bool PerspectiveCorrection,
                                           std::span<const graphics::Point> boundingPoints) const;
};

}  // namespace dobrelant::native

DOBRELANT_PUBLIC_END
