#include "examples/demo_host/HostCapture.h"

#include <algorithm>
#include <cstdio>

namespace demo {

bool HostCapture::start() {
  helper_.StartCapture(user_.host(), "", [delivered = delivered_](const std::vector<std::string>& paths) {
    std::printf("host: the session delivered %zu pages\n", paths.size());
    for (const auto& path : paths) std::printf("host:   %s\n", path.c_str());
    *delivered = paths;
  });
  if (helper_.LastError().empty()) return true;
  fail("no capture screen opened: " + helper_.LastError());
  return false;
}

std::vector<std::filesystem::path> HostCapture::finish(std::size_t expectedPages) {
  const bool backOnHost =
      user_.waitFor("the end of the session", [&] { return delivered_->has_value() && user_.topScreen() == user_.host(); });
  if (!delivered_->has_value()) {
    fail("the session never called the host back");
    return {};
  }
  std::vector<std::filesystem::path> pages(delivered_->value().begin(), delivered_->value().end());
  for (const auto& page : pages) report_.addFile(pageKind_, page);
  if (pages.size() != expectedPages) {
    report_.fail(step_, std::to_string(pages.size()) + " of " + std::to_string(expectedPages) + " pages saved");
  }
  std::string name = step_;
  std::replace(name.begin(), name.end(), '-', ' ');
  std::string status = "The " + name + " saved " + std::to_string(pages.size()) + " pages:";
  for (const auto& page : pages) status += "\n" + page.filename().string();
  user_.host()->setStatus(status);
  if (backOnHost) user_.screenshot("host-after-" + step_);
  else fail("the session's screens stayed on screen after it ended");
  return pages;
}

void HostCapture::fail(const std::string& why) {
  report_.fail(step_, why);
  user_.screenshot(step_ + "-failed");
  user_.returnToHost();
}

}  // namespace demo
