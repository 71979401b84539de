#include "platform/ui/StackView.h"

#include <algorithm>

namespace dobrelant::ui {

void StackView::setAxis(Axis axis) {
  axis_ = axis;
  setNeedsLayout();
}
void StackView::setDistribution(Distribution distribution) {
  distribution_ = distribution;
  setNeedsLayout();
}
void StackView::setSpacing(double spacing) {
  spacing_ = spacing;
  setNeedsLayout();
}

void StackView::addArrangedSubview(const std::shared_ptr<View>& view) {
  arranged_.push_back(view);
  addSubview(view);
}

void StackView::layoutSubviews() {
  std::vector<std::shared_ptr<View>> views;
  for (auto& weak : arranged_) {
    if (auto v = weak.lock(); v && !v->isHidden() && v->superview().get() == this) views.push_back(v);
  }
  if (views.empty()) return;
  const bool horizontal = axis_ == Axis::horizontal;
  const double length = horizontal ? bounds().width() : bounds().height();
  const double cross = horizontal ? bounds().height() : bounds().width();
  const double available = std::max(0.0, length - spacing_ * static_cast<double>(views.size() - 1));
  std::vector<double> sizes(views.size(), available / static_cast<double>(views.size()));
  if (distribution_ == Distribution::fill) {
    double used = 0;
    for (std::size_t i = 0; i < views.size(); ++i) {
      const auto natural = views[i]->intrinsicContentSize();
      sizes[i] = natural ? (horizontal ? natural->width : natural->height) : 0;
      used += sizes[i];
    }
    sizes.back() += std::max(0.0, available - used);  // the last view takes what is left
  }
  double position = 0;
  for (std::size_t i = 0; i < views.size(); ++i) {
    views[i]->setFrame(horizontal ? graphics::Rect{{position, 0}, {sizes[i], cross}}
                                  : graphics::Rect{{0, position}, {cross, sizes[i]}});
    position += sizes[i] + spacing_;
  }
}

}  // namespace dobrelant::ui
