#pragma once
#include "screens/toast/ToastStyle.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::screens {

// Where toasts go; stored for hosts, while every toast of the library is placed by an explicit point.
enum class ToastPosition { top, center, bottom };

// The process-wide toast settings. Read and written on the main thread.
class ToastManager {
 public:
  static ToastManager& shared();

  ToastManager(const ToastManager&) = delete;
  ToastManager& operator=(const ToastManager&) = delete;

  ToastStyle style;
  bool isTapToDismissEnabled = true;
  bool isQueueEnabled = false;
  double duration = 2.0;  // seconds a toast stays after fading in
  ToastPosition position = ToastPosition::bottom;

 private:
  ToastManager() = default;
};

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
