#include "screens/toast/ToastManager.h"

namespace dobrelant::screens {

ToastManager& ToastManager::shared() {
  static auto* const manager = new ToastManager();
  return *manager;
}

}  // namespace dobrelant::screens
