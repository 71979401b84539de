#include "screens/toast/ToastPresentation.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Accessibility.h"
#include "platform/ui/Label.h"
#include "screens/toast/ToastManager.h"

namespace dobrelant::screens::toast {

const char activeToastsKey = 0;
const char queuedToastsKey = 0;
const char toastTimerKey = 0;
const char toastCompletionKey = 0;
const char toastDurationKey = 0;
const char toastPointKey = 0;

namespace {

struct TimerBox : ui::AssociatedObject {
  std::shared_ptr<ui::Timer> timer;
};
struct DurationBox : ui::AssociatedObject {
  double seconds = 0;
};
struct PointBox : ui::AssociatedObject {
  graphics::Point point;
};

template <class T>
std::shared_ptr<T> attached(const ui::View& view, const void* key) {
  return std::dynamic_pointer_cast<T>(view.associatedObject(key));
}

bool contains(const ToastList& list, const ui::View* toast) {
  return std::any_of(list.toasts.begin(), list.toasts.end(), [toast](const auto& t) { return t.get() == toast; });
}

void erase(ToastList& list, const ui::View* toast) {
  std::erase_if(list.toasts, [toast](const auto& t) { return t.get() == toast; });
}

}  // namespace

ToastList& associatedToastList(ui::View& host, const void* key) {
  auto list = attached<ToastList>(host, key);
  if (!list) {
    list = std::make_shared<ToastList>();
    host.setAssociatedObject(key, list);
  }
  return *list;
}

void showToastMessage(ui::View& host, const std::string& message, double duration, graphics::Point point,
                      const ToastStyle& style, ToastCompletion completion) {
  enqueueOrShowToast(host, buildToastView(host, message, style), duration, point, std::move(completion));
}

std::shared_ptr<ui::View> buildToastView(const ui::View& host, const std::string& message, const ToastStyle& style) {
  auto box = ui::View::make();
  box->setBackgroundColor(style.backgroundColor);
  box->setAutoresizingMask(ui::flexibleLeftMargin | ui::flexibleRightMargin | ui::flexibleTopMargin |
                           ui::flexibleBottomMargin);
  box->layer().cornerRadius = style.cornerRadius;
  if (style.displayShadow) {
    box->layer().shadowColor = style.shadowColor;
    box->layer().shadowOpacity = style.shadowOpacity;
    box->layer().shadowRadius = style.shadowRadius;
    box->layer().shadowOffset = style.shadowOffset;
  }

  auto label = ui::View::make<ui::Label>();
  label->setText(message);
  label->setNumberOfLines(style.messageNumberOfLines);
  label->setFont(style.messageFont);
  label->setTextAlignment(style.messageAlignment);
  label->setLineBreakMode(ui::LineBreakMode::truncatingTail);
  label->setTextColor(style.messageColor);
  label->setBackgroundColor(graphics::Color::clear());

  const graphics::Size largest{style.maxWidthPercentage * host.bounds().width(),
                               style.maxHeightPercentage * host.bounds().height()};
  const graphics::Size fitting = label->sizeThatFits(largest);
  const double width = std::min(fitting.width, largest.width);
  const double height = std::min(fitting.height, largest.height);
  const double hp = style.horizontalPadding;
  const double vp = style.verticalPadding;
  label->setFrame({{hp, vp}, {width, height}});
  box->setFrame({{0, 0}, {std::max(2 * hp, std::max(hp, 0.0) + width + hp), height + 2 * vp}});
  box->addSubview(label);
  return box;
}

void enqueueOrShowToast(ui::View& host, const std::shared_ptr<ui::View>& toast, double duration, graphics::Point point,
                        ToastCompletion completion) {
  auto wrapper = std::make_shared<ToastCompletionWrapper>();
  wrapper->completion = std::move(completion);
  toast->setAssociatedObject(&toastCompletionKey, wrapper);
  if (ToastManager::shared().isQueueEnabled && !associatedToastList(host, &activeToastsKey).toasts.empty()) {
    auto seconds = std::make_shared<DurationBox>();
    seconds->seconds = duration;
    auto where = std::make_shared<PointBox>();
    where->point = point;
    toast->setAssociatedObject(&toastDurationKey, seconds);
    toast->setAssociatedObject(&toastPointKey, where);
    associatedToastList(host, &queuedToastsKey).toasts.push_back(toast);
    return;
  }
  presentToast(host, toast, duration, point);
}

void presentToast(ui::View& host, const std::shared_ptr<ui::View>& toast, double duration, graphics::Point point) {
  toast->setCenter(point);
  toast->setAlpha(0);
  std::weak_ptr<ui::View> weakHost = host.weak_from_this();
  std::weak_ptr<ui::View> weakToast = toast;
  if (ToastManager::shared().isTapToDismissEnabled) {
    toast->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weakHost](ui::TapGestureRecognizer& r) {
      if (auto h = weakHost.lock()) handleToastTapped(*h, r);
    }));
    toast->setUserInteractionEnabled(true);
    toast->setExclusiveTouch(true);
  }
  associatedToastList(host, &activeToastsKey).toasts.push_back(toast);
  host.addSubview(toast);

  auto box = std::make_shared<TimerBox>();
  box->timer = ui::Timer::make(duration, false, [weakHost, weakToast](ui::Timer& timer) {
    auto h = weakHost.lock();
    auto t = weakToast.lock();
    if (h && t) toastTimerDidFinish(*h, timer, t);
  });
  toast->setAssociatedObject(&toastTimerKey, box);

  ui::View::animate(
      ToastManager::shared().style.fadeDuration, 0, ui::curveEaseOut | ui::allowUserInteraction,
      [&toast] { toast->setAlpha(1); },
      [weakToast](bool) {
        if (auto t = weakToast.lock()) scheduleToastTimer(*t);
      });
  // A screen reader moves to the toast and reads it out.
  ui::postAccessibilityNotification(ui::AccessibilityNotification::screenChanged, toast);
}

void scheduleToastTimer(ui::View& toast) {
  if (auto box = attached<TimerBox>(toast, &toastTimerKey); box && box->timer) box->timer->schedule();
}

void toastTimerDidFinish(ui::View& host, ui::Timer&, const std::shared_ptr<ui::View>& toast) {
  dismissToastIfActive(host, toast);
}

void dismissToastIfActive(ui::View& host, const std::shared_ptr<ui::View>& toast) {
  if (contains(associatedToastList(host, &activeToastsKey), toast.get())) fadeOutToast(host, toast, false);
}

void handleToastTapped(ui::View& host, ui::TapGestureRecognizer& recognizer) {
  if (ui::View* toast = recognizer.view()) fadeOutToast(host, toast->shared_from_this(), true);
}

void fadeOutToast(ui::View& host, const std::shared_ptr<ui::View>& toast, bool fromTap) {
  if (auto box = attached<TimerBox>(*toast, &toastTimerKey); box && box->timer) box->timer->invalidate();
  std::weak_ptr<ui::View> weakHost = host.weak_from_this();
  ui::View::animate(
      ToastManager::shared().style.fadeDuration, 0, ui::curveEaseIn | ui::beginFromCurrentState,
      [&toast] { toast->setAlpha(0); },
      [weakHost, toast, fromTap](bool) {
        if (auto h = weakHost.lock()) finishToastDismissal(*h, toast, fromTap);
      });
}

void finishToastDismissal(ui::View& host, const std::shared_ptr<ui::View>& toast, bool fromTap) {
  // A second fade-out (a tap while fading out) ends here too; only the first one finishes.
  auto& active = associatedToastList(host, &activeToastsKey);
  if (!contains(active, toast.get())) return;
  toast->removeFromSuperview();
  erase(active, toast.get());
  if (auto wrapper = attached<ToastCompletionWrapper>(*toast, &toastCompletionKey); wrapper && wrapper->completion) {
    wrapper->completion(fromTap);
  }
  auto& queued = associatedToastList(host, &queuedToastsKey);
  if (queued.toasts.empty()) return;
  auto next = queued.toasts.front();
  auto duration = attached<DurationBox>(*next, &toastDurationKey);
  auto point = attached<PointBox>(*next, &toastPointKey);
  if (!duration || !point) return;
  queued.toasts.erase(queued.toasts.begin());
  presentToast(host, next, duration->seconds, point->point);
}

}  // namespace dobrelant::screens::toast
