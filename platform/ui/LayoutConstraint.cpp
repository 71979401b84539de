#include "platform/ui/LayoutConstraint.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace dobrelant::ui {

using graphics::Rect;

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualTo(const LayoutAnchor& other, double constant) const {
  return std::make_shared<LayoutConstraint>(*this, LayoutConstraint::Relation::equal, other, 1.0, constant);
}
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintLessThanOrEqualTo(const LayoutAnchor& other,
                                                                            double constant) const {
  return std::make_shared<LayoutConstraint>(*this, LayoutConstraint::Relation::lessThanOrEqual, other, 1.0, constant);
}
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintGreaterThanOrEqualTo(const LayoutAnchor& other,
                                                                               double constant) const {
  return std::make_shared<LayoutConstraint>(*this, LayoutConstraint::Relation::greaterThanOrEqual, other, 1.0,
                                            constant);
}
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualToConstant(double constant) const {
  return std::make_shared<LayoutConstraint>(*this, LayoutConstraint::Relation::equal, std::nullopt, 0.0, constant);
}
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualTo(const LayoutAnchor& other, double multiplier,
                                                                  double constant) const {
  return std::make_shared<LayoutConstraint>(*this, LayoutConstraint::Relation::equal, other, multiplier, constant);
}

LayoutConstraint::LayoutConstraint(LayoutAnchor first, Relation relation, std::optional<LayoutAnchor> second,
                                   double multiplier, double constant)
    : first_(std::move(first)), relation_(relation), second_(std::move(second)), multiplier_(multiplier),
      constant_(constant) {}

void LayoutConstraint::activate(std::initializer_list<std::shared_ptr<LayoutConstraint>> constraints) {
  for (const auto& c : constraints) c->setActive(true);
}
void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints) c->setActive(true);
}
void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints) c->setActive(false);
}

void LayoutConstraint::setActive(bool active) {
  auto view = first_.view.lock();
  if (!view || active == active_) return;
  active_ = active;
  auto& list = view->constraints_;
  if (active) {
    list.push_back(shared_from_this());
  } else {
    std::erase_if(list, [this](const auto& each) { return each.get() == this; });
  }
  if (auto parent = view->superview()) parent->setNeedsLayout();
}

void LayoutConstraint::setConstant(double constant) {
  constant_ = constant;
  if (auto view = first_.view.lock()) {
    if (auto parent = view->superview()) parent->setNeedsLayout();
  }
}

namespace {

bool isHorizontal(LayoutAttribute a) {
  return a == LayoutAttribute::left || a == LayoutAttribute::right || a == LayoutAttribute::leading ||
         a == LayoutAttribute::trailing || a == LayoutAttribute::width || a == LayoutAttribute::centerX;
}

// The value of an attribute of `view`, in the coordinates of `space` (the superview being laid out).
double valueIn(const View& view, LayoutAttribute attribute, const View& space) {
  const Rect r = &view == &space ? view.bounds() : view.convert(view.bounds(), &space);
  switch (attribute) {
    case LayoutAttribute::left:
    case LayoutAttribute::leading: return r.minX();
    case LayoutAttribute::right:
    case LayoutAttribute::trailing: return r.maxX();
    case LayoutAttribute::top: return r.minY();
    case LayoutAttribute::bottom: return r.maxY();
    case LayoutAttribute::width: return r.width();
    case LayoutAttribute::height: return r.height();
    case LayoutAttribute::centerX: return r.minX() + r.width() / 2;
    case LayoutAttribute::centerY: return r.minY() + r.height() / 2;
  }
  return 0;
}

// One axis of a frame: start edge, end edge, centre and extent, each fixed by constraints or not.
struct Axis {
  std::optional<double> start, end, center, extent;
  std::vector<std::pair<int, double>> upper, lower;  // bounds on start(0)/end(1)/center(2)/extent(3)

  std::optional<double>* slot(int which) {
    std::optional<double>* slots[] = {&start, &end, &center, &extent};
    return slots[which];
  }

  // Answers (origin, size), falling back on the current frame for what nothing fixes.
  std::pair<double, double> solve(double currentOrigin, double currentSize) {
    for (auto& [which, v] : upper) {
      auto* s = slot(which);
      if (!*s) *s = v;
      else if (**s > v) *s = v;
    }
    for (auto& [which, v] : lower) {
      auto* s = slot(which);
      if (!*s) *s = v;
      else if (**s < v) *s = v;
    }
    double size = currentSize;
    if (extent) size = *extent;
    else if (start && end) size = *end - *start;
    else if (start && center) size = 2 * (*center - *start);
    else if (end && center) size = 2 * (*end - *center);
    double origin = currentOrigin;
    if (start) origin = *start;
    else if (end) origin = *end - size;
    else if (center) origin = *center - size / 2;
    return {origin, std::max(0.0, size)};
  }
};

bool sameTree(const View& a, const View& b) {
  auto root = [](const View& v) {
    const View* top = &v;
    while (auto parent = top->superview()) top = parent.get();
    return top;
  };
  return root(a) == root(b);
}

int slotOf(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::left:
    case LayoutAttribute::leading:
    case LayoutAttribute::top: return 0;
    case LayoutAttribute::right:
    case LayoutAttribute::trailing:
    case LayoutAttribute::bottom: return 1;
    case LayoutAttribute::centerX:
    case LayoutAttribute::centerY: return 2;
    case LayoutAttribute::width:
    case LayoutAttribute::height: return 3;
  }
  return 0;
}

}  // namespace

void LayoutConstraint::resolveSubviews(View& superview) {
  // Two rounds, so a view placed against a sibling that is placed later still lands right.
  for (int round = 0; round < 2; ++round) {
    for (const auto& child : superview.subviews()) {
      if (child->translatesAutoresizingMaskIntoConstraints() || child->constraints().empty()) continue;
      Axis axes[2];
      for (const auto& c : child->constraints()) {
        double value = c->constant_;
        if (c->second_) {
          auto other = c->second_->view.lock();
          if (!other || !sameTree(*other, superview)) continue;
          value += c->multiplier_ * valueIn(*other, c->second_->attribute, superview);
        }
        Axis& axis = axes[isHorizontal(c->first_.attribute) ? 0 : 1];
        const int which = slotOf(c->first_.attribute);
        if (c->relation_ == Relation::equal) *axis.slot(which) = value;
        else if (c->relation_ == Relation::lessThanOrEqual) axis.upper.emplace_back(which, value);
        else axis.lower.emplace_back(which, value);
      }
      const Rect current = child->frame();
      const auto intrinsic = child->intrinsicContentSize();
      auto [x, w] = axes[0].solve(current.origin.x, intrinsic ? intrinsic->width : current.width());
      auto [y, h] = axes[1].solve(current.origin.y, intrinsic ? intrinsic->height : current.height());
      child->setFrame({{x, y}, {w, h}});
    }
  }
}

}  // namespace dobrelant::ui
