#pragma once
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Export.h"
#include "platform/ui/LayoutAnchor.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

// first = multiplier x second + constant (or <=, >=). Without a second anchor the constraint fixes
// a dimension. Active constraints are kept by their first view and resolved into its frame when its
// superview lays out; an inequality acts as an equality for an edge nothing else places, and as a
// bound otherwise.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
 public:
  enum class Relation { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

  LayoutConstraint(LayoutAnchor first, Relation relation, std::optional<LayoutAnchor> second, double multiplier,
                   double constant);

  static void activate(std::initializer_list<std::shared_ptr<LayoutConstraint>> constraints);
  static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

  bool isActive() const { return active_; }
  void setActive(bool active);

  const LayoutAnchor& first() const { return first_; }
  const std::optional<LayoutAnchor>& second() const { return second_; }
  Relation relation() const { return relation_; }
  double multiplier() const { return multiplier_; }
  double constant() const { return constant_; }
  void setConstant(double constant);

  // Places the subviews of `superview` that are laid out by constraints.
  static void resolveSubviews(View& superview);

 private:
  LayoutAnchor first_;
  Relation relation_;
  std::optional<LayoutAnchor> second_;
  double multiplier_;
  double constant_;
  bool active_ = false;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
