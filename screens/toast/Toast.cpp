#include "screens/toast/Toast.h"

#include "platform/dispatch/Queue.h"
#include "screens/toast/ToastManager.h"
#include "screens/toast/ToastPresentation.h"

namespace dobrelant::screens {

void show_toast(ui::ViewController& controller, std::string message, ToastCompletion completion) {
  const auto host = controller.view();
  const double y = host->frame().height() - 200;
  dispatch::Queue::main().async([host, y, message = std::move(message), completion = std::move(completion)]() mutable {
    const double x = host->frame().width() * 0.5;
    const auto& manager = ToastManager::shared();
    const ToastStyle style = manager.style;
    toast::showToastMessage(*host, message, manager.duration, {x, y}, style, std::move(completion));
  });
}

}  // namespace dobrelant::screens
