#pragma once
// The view-level toast machinery behind show_toast; its state lives on the views themselves.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Timer.h"
#include "platform/ui/View.h"
#include "screens/toast/Toast.h"
#include "screens/toast/ToastStyle.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::screens::toast {

// The keys of the state attached to host views and toast views.
extern const char activeToastsKey;
extern const char queuedToastsKey;
extern const char toastTimerKey;
extern const char toastCompletionKey;
extern const char toastDurationKey;
extern const char toastPointKey;

struct ToastList : ui::AssociatedObject {
  std::vector<std::shared_ptr<ui::View>> toasts;
};
struct ToastCompletionWrapper : ui::AssociatedObject {
  ToastCompletion completion;
};

// The list attached to the host under `key`, made empty when missing or of another kind.
ToastList& associatedToastList(ui::View& host, const void* key);

void showToastMessage(ui::View& host, const std::string& message, double duration, graphics::Point point,
                      const ToastStyle& style, ToastCompletion completion);
std::shared_ptr<ui::View> buildToastView(const ui::View& host, const std::string& message, const ToastStyle& style);
void enqueueOrShowToast(ui::View& host, const std::shared_ptr<ui::View>& toast, double duration, graphics::Point point,
                        ToastCompletion completion);
void presentToast(ui::View& host, const std::shared_ptr<ui::View>& toast, double duration, graphics::Point point);
void scheduleToastTimer(ui::View& toast);
void toastTimerDidFinish(ui::View& host, ui::Timer& timer, const std::shared_ptr<ui::View>& toast);
void handleToastTapped(ui::View& host, ui::TapGestureRecognizer& recognizer);
void dismissToastIfActive(ui::View& host, const std::shared_ptr<ui::View>& toast);
void fadeOutToast(ui::View& host, const std::shared_ptr<ui::View>& toast, bool fromTap);
void finishToastDismissal(ui::View& host, const std::shared_ptr<ui::View>& toast, bool fromTap);

}  // namespace dobrelant::screens::toast

DOBRELANT_PUBLIC_END
