/*
 * Builds CameraHelper's message table on first use and returns that same table on each call. Each
 * entry forwards its arguments to the matching CameraHelper method.
 */
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/MessageTable.h"
#include "screens/capture/CameraHelper.h"

namespace dobrelant::screens {

const runtime::MessageTable& CameraHelper::messages() {
  using PathsBlock = std::function<void(const std::vector<std::string>&)>;
  // A function-local static set by an immediately called lambda: the table is filled once, and the
  // language makes that initialization thread-safe.
  static const runtime::MessageTable table = [] {
    runtime::MessageTable t;
    // The type given to add matches each lambda's call signature. "init" returns a new helper held
    // by a shared_ptr.
    t.add<std::shared_ptr<CameraHelper>()>("init", [] { return std::make_shared<CameraHelper>(); });
    t.add<std::string(CameraHelper&)>("LastError", [](CameraHelper& helper) { return helper.LastError(); });
    t.add<void(CameraHelper&, std::string_view)>(
        "setLastError:", [](CameraHelper& helper, std::string_view text) { helper.setLastError(text); });
    // The block is copied into the session and called once with the page paths; the working
    // directory is not passed on.
    t.add<void(CameraHelper&, const std::shared_ptr<ui::ViewController>&, std::string_view, PathsBlock)>(
        "StartCapture:::",
        [](CameraHelper& helper, const std::shared_ptr<ui::ViewController>& sender, std::string_view,
           PathsBlock block) { helper.StartCapture(sender, {}, std::move(block)); });
    return t;
  }();
  return table;
}

}  // namespace dobrelant::screens
