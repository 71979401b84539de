#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "examples/demo_host/DemoReport.h"
#include "examples/demo_host/ScreenUser.h"
#include "screens/capture/CameraHelper.h"

namespace demo {

// The host's side of one capture session: starts it through CameraHelper over the host's screen
// with a callback that prints the saved pages, waits for its end and records the pages.
class HostCapture {
 public:
  // `step` names the session in messages and screenshots; its pages go in the summary as `pageKind`.
  HostCapture(ScreenUser& user, DemoReport& report, std::string step, std::string pageKind)
      : user_(user), report_(report), step_(std::move(step)), pageKind_(std::move(pageKind)) {}

  // False (reported) when no screen could be shown.
  bool start();
  // Waits until the callback has run and the host's screen is on top again, then keeps a
  // screenshot, reports the pages and checks their count. The pages, or none on a failure.
  std::vector<std::filesystem::path> finish(std::size_t expectedPages);
  // Reports the failure with a screenshot of the screen it happened on.
  void fail(const std::string& why);

 private:
  ScreenUser& user_;
  DemoReport& report_;
  std::string step_;
  std::string pageKind_;
  dobrelant::screens::CameraHelper helper_;
  std::shared_ptr<std::optional<std::vector<std::string>>> delivered_ =
      std::make_shared<std::optional<std::vector<std::string>>>();
};

}  // namespace demo
