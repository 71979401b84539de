#include "platform/ui/Label.h"

#include <limits>

namespace dobrelant::ui {

// Like the platform's labels: the width limits the lines, the height does not cut the answer.
graphics::Size Label::sizeThatFits(graphics::Size size) const {
  if (text_.empty()) return {0, 0};
  return measureText(text_, style_, {size.width, std::numeric_limits<double>::infinity()});
}

std::optional<graphics::Size> Label::intrinsicContentSize() const {
  constexpr double unlimited = std::numeric_limits<double>::infinity();
  return sizeThatFits({unlimited, unlimited});
}

void Label::drawProperties(DrawContext& context) const {
  if (!text_.empty()) context.drawText(text_, bounds(), style_);
}

}  // namespace dobrelant::ui
