#include "platform/ui/View.h"

#include <algorithm>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace dobrelant::ui {

using graphics::Point;
using graphics::Rect;
using graphics::Size;

Point Touch::location(const View& view) const { return view.convertFromWindow(windowLocation); }

View::View(Rect frame) : frame_(frame) {}

View::~View() {
  for (auto& child : subviews_) child->superview_.reset();
}

void View::setFrame(const Rect& frame) {
  if (frame == frame_) return;
  const Size oldSize = frame_.size;
  frame_ = frame;
  if (auto parent = superview()) parent->setNeedsLayout();
  if (oldSize != frame.size) {
    needsDisplay_ = true;
    resizeSubviews(oldSize);
    boundsSizeChanged();
    setNeedsLayout();
  }
}

void View::setBounds(const Rect& bounds) {
  boundsOrigin_ = bounds.origin;
  const Point c = center();
  setFrame({{c.x - bounds.size.width / 2, c.y - bounds.size.height / 2}, bounds.size});
}

Point View::center() const { return {frame_.origin.x + frame_.size.width / 2, frame_.origin.y + frame_.size.height / 2}; }

void View::setCenter(Point center) {
  setFrame({{center.x - frame_.size.width / 2, center.y - frame_.size.height / 2}, frame_.size});
}

void View::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  if (auto parent = superview()) parent->setNeedsLayout();
}

void View::setBackgroundColor(std::optional<graphics::Color> color) { backgroundColor_ = color; }

// Autoresizing: the flexible parts of each axis share the change of the superview's size in
// proportion to their current extent, as the platform does.
void View::resizeSubviews(Size oldSize) {
  const double dw = frame_.size.width - oldSize.width;
  const double dh = frame_.size.height - oldSize.height;
  auto share = [](double delta, double parts[3], const bool flexible[3]) {
    double total = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
      if (flexible[i]) {
        total += parts[i];
        ++count;
      }
    }
    for (int i = 0; i < 3; ++i) {
      if (!flexible[i]) continue;
      parts[i] += total > 0 ? delta * parts[i] / total : delta / count;
    }
  };
  for (auto& child : subviews_) {
    const unsigned mask = child->autoresizingMask_;
    if (mask == autoresizingNone || !child->translatesMask_) continue;
    Rect f = child->frame_;
    double xs[3] = {f.origin.x, f.size.width, oldSize.width - f.maxX()};
    const bool fx[3] = {(mask & flexibleLeftMargin) != 0, (mask & flexibleWidth) != 0,
                        (mask & flexibleRightMargin) != 0};
    double ys[3] = {f.origin.y, f.size.height, oldSize.height - f.maxY()};
    const bool fy[3] = {(mask & flexibleTopMargin) != 0, (mask & flexibleHeight) != 0,
                        (mask & flexibleBottomMargin) != 0};
    if (fx[0] || fx[1] || fx[2]) share(dw, xs, fx);
    if (fy[0] || fy[1] || fy[2]) share(dh, ys, fy);
    child->setFrame({{xs[0], ys[0]}, {xs[1], ys[1]}});
  }
}

void View::addSubview(const std::shared_ptr<View>& view) {
  if (!view || view.get() == this) return;
  if (auto parent = view->superview()) parent->detach(view.get());
  subviews_.push_back(view);
  view->superview_ = weak_from_this();
  setNeedsLayout();
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
  if (!view || view.get() == this) return;
  if (auto parent = view->superview()) parent->detach(view.get());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
  view->superview_ = weak_from_this();
  setNeedsLayout();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  std::rotate(it, it + 1, subviews_.end());
}

void View::detach(const View* child) {
  std::erase_if(subviews_, [child](const auto& each) { return each.get() == child; });
}

void View::removeFromSuperview() {
  auto parent = superview();
  if (!parent) return;
  auto self = shared_from_this();  // the superview may hold the last reference
  parent->detach(this);
  superview_.reset();
  parent->setNeedsLayout();
}

bool View::isDescendant(const View& ancestor) const {
  for (const View* v = this; v; v = v->superview_.lock().get()) {
    if (v == &ancestor) return true;
  }
  return false;
}

Window* View::window() const {
  const View* top = this;
  while (auto parent = top->superview()) top = parent.get();
  return dynamic_cast<Window*>(const_cast<View*>(top));
}

void View::draw(DrawContext&, const Rect&) {}

void View::setNeedsLayout() {
  needsLayout_ = true;
  if (auto* w = window()) w->scheduleLayout();
}

void View::layoutIfNeeded() {
  if (needsLayout_) {
    needsLayout_ = false;
    LayoutConstraint::resolveSubviews(*this);
    layoutSubviews();
    if (controller_) controller_->viewDidLayoutSubviews();
  }
  // A copy: layout callbacks may change the hierarchy.
  const auto children = subviews_;
  for (auto& child : children) child->layoutIfNeeded();
}

void View::layoutSubviews() {}

Point View::convertToWindow(Point point) const {
  for (const View* v = this; v;) {
    auto parent = v->superview();
    if (!parent) break;
    point = {point.x - v->boundsOrigin_.x + v->frame_.origin.x, point.y - v->boundsOrigin_.y + v->frame_.origin.y};
    v = parent.get();
  }
  return point;
}

Point View::convertFromWindow(Point point) const {
  const Point origin = convertToWindow({0, 0});
  return {point.x - origin.x, point.y - origin.y};
}

Point View::convert(Point point, const View* to) const {
  const Point w = convertToWindow(point);
  return to ? to->convertFromWindow(w) : w;
}

Rect View::convert(const Rect& rect, const View* to) const { return {convert(rect.origin, to), rect.size}; }

bool View::pointInside(Point point) const {
  const Rect b = bounds();
  return point.x >= b.minX() && point.x < b.maxX() && point.y >= b.minY() && point.y < b.maxY();
}

View* View::hitTest(Point point) {
  if (hidden_ || !userInteractionEnabled_ || presentationAlpha() < 0.01 || !pointInside(point)) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    View& child = **it;
    const Point inChild{point.x - child.frame_.origin.x + child.boundsOrigin_.x,
                        point.y - child.frame_.origin.y + child.boundsOrigin_.y};
    if (View* hit = child.hitTest(inChild)) return hit;
  }
  return this;
}

void View::touchesBegan(const Touches& touches) {
  if (auto parent = superview()) parent->touchesBegan(touches);
}
void View::touchesMoved(const Touches& touches) {
  if (auto parent = superview()) parent->touchesMoved(touches);
}
void View::touchesEnded(const Touches& touches) {
  if (auto parent = superview()) parent->touchesEnded(touches);
}
void View::touchesCancelled(const Touches& touches) {
  if (auto parent = superview()) parent->touchesCancelled(touches);
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  if (!recognizer) return;
  recognizer->view_ = this;
  recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  std::erase_if(recognizers_, [recognizer](const auto& each) { return each.get() == recognizer; });
}

void View::setAssociatedObject(const void* key, std::shared_ptr<AssociatedObject> value) {
  if (value) {
    associated_[key] = std::move(value);
  } else {
    associated_.erase(key);
  }
}

std::shared_ptr<AssociatedObject> View::associatedObject(const void* key) const {
  auto it = associated_.find(key);
  return it == associated_.end() ? nullptr : it->second;
}

}  // namespace dobrelant::ui
