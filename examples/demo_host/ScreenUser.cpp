#include "examples/demo_host/ScreenUser.h"

#include <algorithm>
#include <cstdio>

#include "examples/demo_host/EarlierRuns.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Rendering.h"

namespace demo {
namespace {

namespace fs = std::filesystem;
namespace ui = dobrelant::ui;
namespace Clock = dobrelant::dispatch::Clock;
namespace MainLoop = dobrelant::dispatch::MainLoop;
using namespace std::chrono_literals;

// A phone screen of 390 x 844 points at one pixel a point: the library draws page images at the
// screen's scale, and only a scale of 1 gives page files of exactly the page size in pixels.
constexpr dobrelant::graphics::Size kScreenSize{390, 844};
constexpr double kScreenScale = 1;
// Screenshots are drawn at two pixels a point, so their text reads well.
constexpr double kScreenshotScale = 2;
// Virtual time moves a tenth of a second per step, a frame of the demo's cameras.
constexpr auto kStep = 100ms;
// Real time the main loop gets per step, so background work (model loads, renderings,
// detections) can hand its results back.
constexpr auto kRealSlice = 5ms;
// Real time after which a wait counts as failed: far beyond any step of the session.
constexpr auto kPatience = 30s;
// Virtual time a person waits for a control to come into reach before giving up.
constexpr auto kReachPatience = 5s;

bool visibleOnScreen(const ui::View& view) {
  for (const ui::View* v = &view; v != nullptr; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() <= 0) return false;
  }
  return view.window() != nullptr;
}

// The frontmost matching control in the tree, as that is the one a finger meets.
const ui::View* findControl(const ui::View& root, const ScreenUser::ControlMatch& match) {
  const auto& children = root.subviews();
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    if (const auto* found = findControl(**child, match)) return found;
  }
  const auto* control = dynamic_cast<const ui::Control*>(&root);
  return control != nullptr && visibleOnScreen(*control) && match(*control) ? control : nullptr;
}

}  // namespace

ScreenUser::ScreenUser(fs::path screensFolder) : folder_(std::move(screensFolder)) {
  Clock::useVirtualTime(true);
  std::error_code error;
  fs::create_directories(folder_, error);
  window_ = std::make_shared<ui::Window>(kScreenSize, kScreenScale);
  window_->makeKeyAndVisible();
  host_ = std::make_shared<HostScreen>();
  window_->setRootViewController(host_);
  MainLoop::drain();
}

ScreenUser::~ScreenUser() = default;

std::shared_ptr<ui::ViewController> ScreenUser::topScreen() const { return window_->topViewController(); }

bool ScreenUser::waitFor(std::string_view what, const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (!MainLoop::pumpUntil(done, kRealSlice)) {
    if (std::chrono::steady_clock::now() > giveUp) {
      std::printf("gave up waiting for %.*s\n", static_cast<int>(what.size()), what.data());
      return false;
    }
    Clock::advance(kStep);
  }
  return true;
}

void ScreenUser::pause(std::chrono::milliseconds duration) {
  for (auto waited = 0ms; waited < duration; waited += kStep) {
    MainLoop::pumpUntil([] { return false; }, kRealSlice);
    Clock::advance(kStep);
  }
  MainLoop::drain();
}

ScreenUser::ControlMatch ScreenUser::sending(std::string selector, std::optional<std::int64_t> tag) {
  return [selector = std::move(selector), tag](const ui::Control& control) {
    if (tag && control.tag() != *tag) return false;
    for (unsigned event : {ui::touchUpInside, ui::touchDown}) {
      const auto selectors = control.selectors(event);
      if (std::find(selectors.begin(), selectors.end(), selector) != selectors.end()) return true;
    }
    return false;
  };
}

ScreenUser::ControlMatch ScreenUser::titled(std::string title) {
  return [title = std::move(title)](const ui::Control& control) {
    const auto* button = dynamic_cast<const ui::Button*>(&control);
    return button != nullptr && button->title() == title;
  };
}

std::optional<dobrelant::graphics::Point> ScreenUser::reachablePoint(const ControlMatch& match) {
  window_->layoutNow();
  const auto screen = topScreen();
  const ui::View* control = screen ? findControl(*screen->view(), match) : nullptr;
  if (control == nullptr) return std::nullopt;
  const auto bounds = control->bounds();
  const auto middle = control->convertToWindow(
      {bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2});
  const ui::View* hit = window_->hitTest(middle);
  if (hit == nullptr || !(hit == control || hit->isDescendant(*control))) return std::nullopt;
  return middle;
}

bool ScreenUser::tap(std::string_view what, const ControlMatch& match) {
  std::optional<dobrelant::graphics::Point> point;
  for (auto waited = 0ms; !(point = reachablePoint(match)); waited += kStep) {
    if (waited >= kReachPatience) {
      std::printf("could not tap %.*s: it is not on the screen\n", static_cast<int>(what.size()), what.data());
      return false;
    }
    pause(kStep);
  }
  window_->tap(*point);
  MainLoop::drain();
  return true;
}

bool ScreenUser::returnToHost() {
  if (topScreen() == host_) return true;
  std::printf("host: takes the library's screens away itself, to go on with the next step\n");
  host_->dismiss(false);
  return waitFor("the host's screen", [&] { return topScreen() == host_; });
}

bool ScreenUser::screenshot(std::string_view name) {
  char number[24];
  std::snprintf(number, sizeof number, "%02zu-", screenshots_.size() + 1);
  const fs::path path = folder_ / (number + std::string(name) + ".png");
  window_->layoutNow();
  if (!ui::writePNG(ui::renderView(*window_, kScreenshotScale), path)) {
    std::printf("cannot write the screenshot %s\n", path.c_str());
    return false;
  }
  screenshots_.push_back(path);
  // Listed, so that the next run into this folder removes it and nothing of the person's.
  if (!listScreenshot(path)) std::printf("cannot list the screenshot %s in %s\n", path.c_str(), kScreenshotList);
  return true;
}

}  // namespace demo
