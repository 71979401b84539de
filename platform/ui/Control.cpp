#include "platform/ui/Control.h"

#include "platform/ui/ViewController.h"

namespace dobrelant::ui {

unsigned Control::state() const {
  unsigned s = stateNormal;
  if (highlighted_) s |= stateHighlighted;
  if (!enabled_) s |= stateDisabled;
  if (selected_) s |= stateSelected;
  return s;
}

void Control::addAction(unsigned events, Action action) { actions_.push_back({events, std::move(action), {}}); }

void Control::addTarget(const std::shared_ptr<ViewController>& target, std::string selector, unsigned events) {
  std::weak_ptr<ViewController> weakTarget = target;
  actions_.push_back({events,
                      [weakTarget, selector](Control& sender) {
                        if (auto controller = weakTarget.lock()) controller->performAction(selector, sender);
                      },
                      selector});
}

std::vector<std::string> Control::selectors(unsigned event) const {
  std::vector<std::string> names;
  for (const auto& b : actions_) {
    if ((b.events & event) && !b.selector.empty()) names.push_back(b.selector);
  }
  return names;
}

void Control::sendActions(unsigned events) {
  auto self = shared_from_this();  // an action may remove the control
  const auto bindings = actions_;
  for (const auto& b : bindings) {
    if (b.events & events) b.action(*this);
  }
}

void Control::touchesBegan(const Touches&) {
  if (!enabled_) return;
  tracking_ = true;
  highlighted_ = true;
  sendActions(touchDown);
}

void Control::touchesMoved(const Touches& touches) {
  if (tracking_ && !touches.empty()) highlighted_ = pointInside(touches.front().location(*this));
}

void Control::touchesEnded(const Touches& touches) {
  if (!tracking_) return;
  tracking_ = false;
  highlighted_ = false;
  if (enabled_ && !touches.empty() && pointInside(touches.front().location(*this))) sendActions(touchUpInside);
}

void Control::touchesCancelled(const Touches&) {
  tracking_ = false;
  highlighted_ = false;
}

}  // namespace dobrelant::ui
