#include "platform/ui/ViewController.h"

#include <chrono>
#include <utility>

#include "platform/dispatch/Queue.h"
#include "platform/ui/Transition.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Control.h"
#include "platform/ui/Window.h"

namespace dobrelant::ui {

namespace {

// Runs a transition's end after the animation time, or on the next turn of the main queue.

graphics::Rect screenBounds(const View* near) {
  if (near) {
    if (Window* w = near->window()) return w->bounds();
  }
  if (Window* key = Window::keyWindow()) return key->bounds();
  return {{0, 0}, {390, 844}};
}

}  // namespace

void afterTransition(bool animated, std::function<void()> finish) {
  if (animated && View::areAnimationsEnabled()) {
    dispatch::Queue::main().asyncAfter(
        std::chrono::milliseconds(static_cast<long long>(ViewController::kTransitionSeconds * 1000)), std::move(finish));
  } else {
    dispatch::Queue::main().async(std::move(finish));
  }
}

ViewController::~ViewController() {
  if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
}

const std::shared_ptr<View>& ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) view_ = std::make_shared<View>(screenBounds(nullptr));
    view_->controller_ = this;
    for (auto& [name, weak] : storyboardOutlets_) {
      if (auto v = weak.lock()) setOutlet(name, v);
    }
    storyboardOutlets_.clear();
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() {
  view_ = storyboardView_ ? std::move(storyboardView_) : std::make_shared<View>(screenBounds(nullptr));
}

bool ViewController::setOutlet(std::string_view name, const std::shared_ptr<View>& view) {
  outlets_[std::string(name)] = view;
  return true;
}

std::shared_ptr<View> ViewController::outlet(std::string_view name) const {
  auto it = outlets_.find(name);
  return it == outlets_.end() ? nullptr : it->second.lock();
}

void ViewController::registerAction(std::string selector, std::function<void(Control&)> action) {
  actions_[std::move(selector)] = std::move(action);
}

bool ViewController::performAction(std::string_view selector, Control& sender) {
  auto it = actions_.find(selector);
  if (it == actions_.end()) return false;
  auto keepAlive = shared_from_this();
  auto action = it->second;
  action(sender);
  return true;
}

bool ViewController::respondsToAction(std::string_view selector) const { return actions_.count(selector) != 0; }

void ViewController::beginAppearance(bool appearing, bool animated) {
  if (appearing) {
    view();
    viewWillAppear(animated);
  } else {
    viewWillDisappear(animated);
  }
}

void ViewController::endAppearance(bool appearing, bool animated) {
  if (appearing) viewDidAppear(animated);
  else viewDidDisappear(animated);
}

bool ViewController::isBeingTakenAway() const {
  if (dismissing_ || leavingAsRoot_) return true;
  for (auto under = presenting_.lock(); under; under = under->presenting_.lock()) {
    if (under->dismissing_ || under->leavingAsRoot_) return true;
  }
  return false;
}

ViewController::Chain ViewController::presentationChain() {
  Chain chain{shared_from_this()};
  while (chain.back()->presented_) chain.push_back(chain.back()->presented_);
  return chain;
}

void ViewController::takeApart(const Chain& chain) {
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto& c = *it;
    if (c->view_) c->view_->removeFromSuperview();
    c->presented_.reset();
    c->presenting_.reset();
    c->dismissing_ = false;
    c->leavingAsRoot_ = false;
  }
}

void ViewController::runPresentationEndActions(const Chain& chain) {
  for (const auto& c : chain) {
    for (auto& action : std::exchange(c->presentationEndActions_, {})) action();
  }
}

void ViewController::leaveWindowAsRoot() {
  leavingAsRoot_ = true;
  const Chain chain = presentationChain();
  for (const auto& c : chain) c->viewWillLeaveWindow();
  const auto top = chain.back();
  top->beginAppearance(false, false);
  takeApart(chain);
  top->endAppearance(false, false);
  runPresentationEndActions(chain);
}

void ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion) {
  if (!controller || controller.get() == this) return;
  // What a leaving controller presented would outlive it in the window: its dismissal takes away
  // only what it showed when it began.
  if (isBeingTakenAway()) {
    foundation::consoleLine("Attempt to present a view controller over one that is being dismissed");
    return;
  }
  if (presented_ || controller->presentingViewController()) {
    foundation::consoleLine("Attempt to present a view controller while a presentation is in progress");
    return;
  }
  presented_ = controller;
  controller->presenting_ = weak_from_this();
  auto self = shared_from_this();
  const auto& shown = controller->view();
  Window* window = view()->window();
  shown->setFrame(screenBounds(view_.get()));
  shown->setAutoresizingMask(flexibleWidth | flexibleHeight);
  controller->beginAppearance(true, animated);
  beginAppearance(false, animated);
  if (window) {
    window->addSubview(shown);
    window->layoutNow();
  }
  afterTransition(animated, [self, controller, animated, completion = std::move(completion)] {
    controller->endAppearance(true, animated);
    self->endAppearance(false, animated);
    if (completion) completion();
  });
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
  std::shared_ptr<ViewController> target = presented_ ? presented_ : shared_from_this();
  auto presenter = target->presentingViewController();
  // A controller already leaving goes with the dismissal under way; a second one would bring its
  // presenter back while that one leaves too.
  if (!presenter || target->isBeingTakenAway()) return;
  target->dismissing_ = true;
  const Chain chain = target->presentationChain();
  for (const auto& c : chain) c->viewWillLeaveWindow();
  auto top = chain.back();
  top->beginAppearance(false, animated);
  presenter->beginAppearance(true, animated);
  afterTransition(animated, [presenter, target, chain, top, animated, completion = std::move(completion)] {
    // A chain whose window's root was replaced meanwhile has left the window with it.
    if (presenter->presented_ == target) {
      takeApart(chain);
      presenter->presented_.reset();
      top->endAppearance(false, animated);
      presenter->endAppearance(true, animated);
    }
    if (completion) completion();
    runPresentationEndActions(chain);
    runPresentationEndActions({presenter});
  });
}

void ViewController::afterPresentationEnds(std::function<void()> action) {
  presentationEndActions_.push_back(std::move(action));
}

}  // namespace dobrelant::ui
