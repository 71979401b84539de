#include "platform/ui/NavigationController.h"

#include <chrono>

#include "platform/dispatch/Queue.h"
#include "platform/ui/Transition.h"

namespace dobrelant::ui {

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  if (root) {
    root->navigation_ = this;
    stack_.push_back(std::move(root));
  }
}

NavigationController::~NavigationController() {
  for (auto& c : stack_) c->navigation_ = nullptr;
}

void NavigationController::show(const std::shared_ptr<ViewController>& controller) {
  const auto& shown = controller->view();
  shown->setFrame(view()->bounds());
  shown->setAutoresizingMask(flexibleWidth | flexibleHeight);
  view()->addSubview(shown);
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  if (!controller || controller->navigation_) return;
  auto previous = topViewController();
  controller->navigation_ = this;
  stack_.push_back(controller);
  const bool visible = view()->window() != nullptr;
  if (visible) {
    controller->beginAppearance(true, animated);
    if (previous) previous->beginAppearance(false, animated);
  }
  show(controller);
  if (!visible) return;
  afterTransition(animated, [controller, previous, animated] {
    if (previous && previous->view_) previous->view_->removeFromSuperview();
    controller->endAppearance(true, animated);
    if (previous) previous->endAppearance(false, animated);
  });
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  if (stack_.size() < 2) return nullptr;
  auto popped = stack_.back();
  stack_.pop_back();
  auto next = stack_.back();
  const bool visible = view()->window() != nullptr;
  if (visible) {
    popped->beginAppearance(false, animated);
    next->beginAppearance(true, animated);
  }
  show(next);
  view()->bringSubviewToFront(popped->view());
  auto finish = [popped, next, animated, visible] {
    if (popped->view_) popped->view_->removeFromSuperview();
    popped->navigation_ = nullptr;
    if (!visible) return;
    popped->endAppearance(false, animated);
    next->endAppearance(true, animated);
  };
  if (visible) afterTransition(animated, finish);
  else finish();
  return popped;
}

void NavigationController::viewWillAppear(bool animated) {
  if (auto top = topViewController()) {
    if (!top->view()->superview()) show(top);
    top->beginAppearance(true, animated);
  }
}
void NavigationController::viewDidAppear(bool animated) {
  if (auto top = topViewController()) top->endAppearance(true, animated);
}
void NavigationController::viewWillDisappear(bool animated) {
  if (auto top = topViewController()) top->beginAppearance(false, animated);
}
void NavigationController::viewDidDisappear(bool animated) {
  if (auto top = topViewController()) top->endAppearance(false, animated);
}

}  // namespace dobrelant::ui
