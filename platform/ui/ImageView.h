#pragma once
#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

// Content modes by the platform's numbering.
enum class ContentMode {
  scaleToFill = 0, scaleAspectFit = 1, scaleAspectFill = 2, redraw = 3, center = 4,
  top = 5, bottom = 6, left = 7, right = 8
};

// Where an image of `imageSize` lands in `bounds` for a content mode.
graphics::Rect imageRectForContentMode(ContentMode mode, graphics::Size imageSize, const graphics::Rect& bounds);

class ImageView : public View {
 public:
  explicit ImageView(graphics::Rect frame = {}) : View(frame) {}

  const std::optional<graphics::Image>& image() const { return image_; }
  void setImage(std::optional<graphics::Image> image) { image_ = std::move(image); }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }

  std::optional<graphics::Size> intrinsicContentSize() const override;
  void drawProperties(DrawContext& context) const override;

 private:
  std::optional<graphics::Image> image_;
  ContentMode contentMode_ = ContentMode::scaleToFill;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
