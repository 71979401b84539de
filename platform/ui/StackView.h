#pragma once
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace dobrelant::ui {

// Lays its arranged views out in a row or a column, filling the cross axis.
class StackView : public View {
 public:
  enum class Axis { horizontal = 0, vertical = 1 };
  enum class Distribution { fill = 0, fillEqually = 1 };

  explicit StackView(graphics::Rect frame = {}) : View(frame) {}

  Axis axis() const { return axis_; }
  void setAxis(Axis axis);
  Distribution distribution() const { return distribution_; }
  void setDistribution(Distribution distribution);
  double spacing() const { return spacing_; }
  void setSpacing(double spacing);

  void addArrangedSubview(const std::shared_ptr<View>& view);
  const std::vector<std::weak_ptr<View>>& arrangedSubviews() const { return arranged_; }

  void layoutSubviews() override;

 private:
  Axis axis_ = Axis::horizontal;
  Distribution distribution_ = Distribution::fill;
  double spacing_ = 0;
  std::vector<std::weak_ptr<View>> arranged_;
};

}  // namespace dobrelant::ui
