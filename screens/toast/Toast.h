#pragma once
#include <functional>
#include <string>

#include "platform/ui/ViewController.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::screens {

using ToastCompletion = std::function<void(bool didTap)>;

// Shows `message` as a toast over the controller's root view, 200 points above its bottom edge
// and centred, with the shared manager's duration and style. Returns at once; the toast appears
// on the main queue. The completion runs once the toast has gone, told whether it was tapped.
// Called on the main thread.
void show_toast(ui::ViewController& controller, std::string message, ToastCompletion completion = {});

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
