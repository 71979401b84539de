#include "platform/ui/Window.h"

#include "platform/dispatch/Queue.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Rendering.h"
#include "platform/ui/ViewController.h"

namespace dobrelant::ui {

namespace {
Window* keyWindowPointer = nullptr;  // main thread only

// A screen that is being taken away takes no touches: whatever a touch there would start would
// outlive the screen it was started from.
bool onLeavingScreen(const View* view) {
  for (const View* v = view; v; v = v->superview().get()) {
    if (const ViewController* controller = v->owningController(); controller && controller->isBeingTakenAway()) {
      return true;
    }
  }
  return false;
}
}  // namespace

Window::Window(graphics::Size size, double scale) : View({{0, 0}, size}), scale_(scale) {
  setBackgroundColor(graphics::Color::black());
}

Window::~Window() {
  if (keyWindowPointer == this) keyWindowPointer = nullptr;
}

void Window::setSize(graphics::Size size) { setFrame({{0, 0}, size}); }

// The key window's scale is the screen's: images drawn "at the screen scale" follow it.
void Window::makeKeyAndVisible() {
  keyWindowPointer = this;
  graphics::setMainScreenScale(scale_);
  layoutNow();
}

void Window::setScale(double scale) {
  scale_ = scale;
  if (keyWindowPointer == this) graphics::setMainScreenScale(scale);
}

Window* Window::keyWindow() { return keyWindowPointer; }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  // What the old root presents leaves with it: left in the window, it would go on over a screen
  // that no longer shows, and its presenters would wait for an end that never comes.
  if (root_ && root_ != controller) root_->leaveWindowAsRoot();
  if (root_) root_->view()->removeFromSuperview();
  root_ = std::move(controller);
  if (!root_) return;
  const auto& rootView = root_->view();
  rootView->setFrame(bounds());
  rootView->setAutoresizingMask(flexibleWidth | flexibleHeight);
  addSubview(rootView);
  root_->beginAppearance(true, false);
  layoutNow();
  root_->endAppearance(true, false);
}

std::shared_ptr<ViewController> Window::topViewController() const {
  auto top = root_;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

void Window::scheduleLayout() {
  if (layoutScheduled_) return;
  layoutScheduled_ = true;
  std::weak_ptr<View> weakSelf = weak_from_this();
  dispatch::Queue::main().async([weakSelf] {
    if (auto self = std::static_pointer_cast<Window>(weakSelf.lock())) self->layoutNow();
  });
}

void Window::layoutNow() {
  // Layout callbacks may ask for another pass; a few rounds settle what they change.
  for (int round = 0; round < 4; ++round) {
    layoutScheduled_ = false;
    layoutIfNeeded();
    if (!layoutScheduled_) break;
  }
}

std::vector<std::shared_ptr<GestureRecognizer>> Window::recognizersFor(View* view) const {
  std::vector<std::shared_ptr<GestureRecognizer>> found;
  for (View* v = view; v; v = v->superview().get()) {
    for (const auto& r : v->gestureRecognizers()) {
      if (r->isEnabled()) found.push_back(r);
    }
  }
  return found;
}

void Window::touchDown(graphics::Point point) {
  layoutNow();
  View* hit = hitTest(point);
  if (onLeavingScreen(hit)) hit = nullptr;
  touchedView_ = hit ? hit->weak_from_this() : std::weak_ptr<View>();
  touchedRecognizers_ = recognizersFor(hit);
  const Touch touch{point};
  for (auto& r : touchedRecognizers_) r->touchBegan(touch);
  if (auto v = touchedView_.lock()) v->touchesBegan({touch});
}

void Window::touchMove(graphics::Point point) {
  const Touch touch{point};
  for (auto& r : touchedRecognizers_) r->touchMoved(touch);
  if (auto v = touchedView_.lock()) v->touchesMoved({touch});
}

void Window::touchUp(graphics::Point point) {
  const Touch touch{point};
  auto recognizers = std::move(touchedRecognizers_);
  touchedRecognizers_.clear();
  auto view = touchedView_.lock();
  touchedView_.reset();
  // A touch that began before its screen started to leave ends as cancelled.
  if (view && onLeavingScreen(view.get())) return view->touchesCancelled({touch});
  for (auto& r : recognizers) r->touchEnded(touch);
  if (view) view->touchesEnded({touch});
}

void Window::tap(graphics::Point point) {
  touchDown(point);
  touchUp(point);
}

graphics::Image Window::snapshot() {
  layoutNow();
  return renderView(*this, scale_);
}

}  // namespace dobrelant::ui
