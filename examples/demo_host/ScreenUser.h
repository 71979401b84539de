#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "examples/demo_host/HostScreen.h"
#include "platform/ui/Control.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace demo {

// A person in front of the virtual phone: one window with the host's own screen as its root, on
// the dispatch layer's virtual clock. It waits by letting virtual time pass while the main loop
// runs (frames, animations and toasts follow that clock; background work runs meanwhile), taps
// controls where they are on the screen, and keeps a numbered screenshot of every state it looks
// at. Main thread only.
class ScreenUser {
 public:
  // Longer than a presentation's or dismissal's animation.
  static constexpr std::chrono::milliseconds kPresentationTime{500};

  // Screenshots go to `screensFolder` (made when missing) as 01-<name>.png, 02-..., in order.
  explicit ScreenUser(std::filesystem::path screensFolder);
  ~ScreenUser();
  ScreenUser(const ScreenUser&) = delete;
  ScreenUser& operator=(const ScreenUser&) = delete;

  dobrelant::ui::Window& window() { return *window_; }
  // The host's screen, over which the library's screens are presented.
  const std::shared_ptr<HostScreen>& host() const { return host_; }
  // The screen on top: the last one presented over the host, or the host.
  std::shared_ptr<dobrelant::ui::ViewController> topScreen() const;

  // Lets virtual time pass, a frame at a time, until `done` holds; false (and a console line that
  // names `what`) when it still does not after a minute of real time.
  bool waitFor(std::string_view what, const std::function<bool()>& done);
  // Lets `duration` of virtual time pass with the main loop running.
  void pause(std::chrono::milliseconds duration);

  // Waits until a screen of the class is on top and its presentation has ended; null when it
  // never comes.
  template <class Screen>
  std::shared_ptr<Screen> waitForScreen(std::string_view what) {
    std::shared_ptr<Screen> screen;
    const bool shown = waitFor(what, [&] { return (screen = std::dynamic_pointer_cast<Screen>(topScreen())) != nullptr; });
    if (!shown) return nullptr;
    pause(kPresentationTime);
    return screen;
  }

  using ControlMatch = std::function<bool(const dobrelant::ui::Control&)>;
  // Controls that send `selector` (and carry `tag`, when given), or buttons with a title.
  static ControlMatch sending(std::string selector, std::optional<std::int64_t> tag = std::nullopt);
  static ControlMatch titled(std::string title);

  // Taps the middle of the frontmost visible control of the top screen that matches, as a finger
  // would, once it is there and no other view covers it (a person waits a few seconds for that).
  // False, with a console line that names `what`, when it never became reachable.
  bool tap(std::string_view what, const ControlMatch& match);

  // Takes away whatever is presented over the host's screen, so that a failed step leaves the
  // next one a clean start; false when that did not work either.
  bool returnToHost();

  // Saves the whole screen as the next numbered PNG; false when it cannot be written.
  bool screenshot(std::string_view name);
  const std::vector<std::filesystem::path>& screenshots() const { return screenshots_; }

 private:
  // The point a finger would tap on the matching control, if it is on screen and reachable.
  std::optional<dobrelant::graphics::Point> reachablePoint(const ControlMatch& match);

  std::filesystem::path folder_;
  std::shared_ptr<dobrelant::ui::Window> window_;
  std::shared_ptr<HostScreen> host_;
  std::vector<std::filesystem::path> screenshots_;
};

}  // namespace demo
