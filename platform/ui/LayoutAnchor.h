#pragma once
#include <memory>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

class LayoutConstraint;
class View;

enum class LayoutAttribute { left, right, top, bottom, leading, trailing, width, height, centerX, centerY };

// One edge, centre or dimension of a view, from which constraints are made. Leading and trailing
// are left and right (the library lays out left to right).
struct LayoutAnchor {
  std::weak_ptr<View> view;
  LayoutAttribute attribute;

  std::shared_ptr<LayoutConstraint> constraintEqualTo(const LayoutAnchor& other, double constant = 0) const;
  std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualTo(const LayoutAnchor& other,
                                                                double constant = 0) const;
  std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualTo(const LayoutAnchor& other,
                                                                   double constant = 0) const;
  // Dimensions: a fixed size, or a multiple of another dimension plus a constant.
  std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) const;
  std::shared_ptr<LayoutConstraint> constraintEqualTo(const LayoutAnchor& other, double multiplier,
                                                      double constant) const;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
