#include "platform/ui/Layer.h"

#include <algorithm>

namespace dobrelant::ui {

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
  if (!layer) return;
  removeSublayer(layer.get());
  sublayers_.push_back(std::move(layer));
}

void Layer::removeSublayer(const Layer* layer) {
  std::erase_if(sublayers_, [layer](const auto& each) { return each.get() == layer; });
}

void ShapeLayer::drawContent(DrawContext& context) const {
  if (fillColor) context.fill(path, *fillColor);
  if (strokeColor && lineWidth > 0) {
    Path stroked = path;
    stroked.lineWidth = lineWidth;
    context.stroke(stroked, *strokeColor);
  }
}

}  // namespace dobrelant::ui
