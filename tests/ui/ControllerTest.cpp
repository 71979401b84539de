#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using Log = std::vector<std::string>;

namespace {

// Writes every life-cycle call into a shared log, prefixed by its name.
class Recorder : public ui::ViewController {
 public:
  Recorder(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override { log_.push_back(name_ + " load"); }
  void viewWillAppear(bool) override { log_.push_back(name_ + " willAppear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + " didAppear"); }
  void viewWillDisappear(bool) override { log_.push_back(name_ + " willDisappear"); }
  void viewDidDisappear(bool) override { log_.push_back(name_ + " didDisappear"); }

 protected:
  std::string name_;
  Log& log_;
};

// Also writes when it hears that it leaves the window.
class LeavingRecorder : public Recorder {
 public:
  using Recorder::Recorder;
  void viewWillLeaveWindow() override { log_.push_back(name_ + " leaves"); }
};

class Controllers : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatch::MainLoop::drain();
    dispatch::Clock::useVirtualTime(true);
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    dispatch::MainLoop::drain();
    log.clear();
  }
  void TearDown() override {
    dispatch::Clock::advance(5s);
    dispatch::Clock::useVirtualTime(false);
    dispatch::MainLoop::drain();
  }

  Log log;
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Size{390, 844}, 1.0);
  std::shared_ptr<Recorder> host = std::make_shared<Recorder>("host", log);
};

TEST_F(Controllers, PresentingRunsTheLifeCycleInThePlatformsOrder) {
  auto screen = std::make_shared<Recorder>("screen", log);
  screen->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
  bool completed = false;
  host->present(screen, false, [&] {
    log.push_back("completion");
    completed = true;
  });
  EXPECT_EQ(log, (Log{"screen load", "screen willAppear", "host willDisappear"}));
  dispatch::MainLoop::drain();
  EXPECT_TRUE(completed);
  EXPECT_EQ(log, (Log{"screen load", "screen willAppear", "host willDisappear", "screen didAppear",
                      "host didDisappear", "completion"}));
  EXPECT_EQ(host->presentedViewController(), screen);
  EXPECT_EQ(screen->presentingViewController(), host);
  EXPECT_EQ(screen->view()->window(), window.get());
  EXPECT_EQ(screen->view()->frame(), window->bounds());
  EXPECT_EQ(window->topViewController(), screen);
}

TEST_F(Controllers, AnimatedTransitionsTakeTheirTimeOnTheDispatchClock) {
  auto screen = std::make_shared<Recorder>("screen", log);
  bool completed = false;
  host->present(screen, true, [&] { completed = true; });
  dispatch::MainLoop::drain();
  EXPECT_FALSE(completed);
  dispatch::Clock::advance(299ms);
  EXPECT_FALSE(completed);
  dispatch::Clock::advance(1ms);
  EXPECT_TRUE(completed);
}

TEST_F(Controllers, DismissingFromEitherSideTakesThePresentedScreenAway) {
  for (bool fromPresenter : {false, true}) {
    auto screen = std::make_shared<Recorder>("screen", log);
    host->present(screen, false);
    dispatch::MainLoop::drain();
    log.clear();
    int completions = 0;
    auto& dismisser = fromPresenter ? static_cast<ui::ViewController&>(*host) : *screen;
    dismisser.dismiss(false, [&] { ++completions; });
    screen->dismiss(false, [&] { ++completions; });  // a second request while dismissing is ignored
    EXPECT_TRUE(screen->isBeingDismissed());
    dispatch::MainLoop::drain();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(log, (Log{"screen willDisappear", "host willAppear", "screen didDisappear", "host didAppear"}));
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_EQ(screen->view()->superview(), nullptr);
  }
}

TEST_F(Controllers, AControllerThatAlreadyPresentsRefusesAnother) {
  auto first = std::make_shared<Recorder>("first", log);
  auto second = std::make_shared<Recorder>("second", log);
  host->present(first, false);
  bool completed = false;
  host->present(second, false, [&] { completed = true; });
  dispatch::MainLoop::drain();
  EXPECT_FALSE(completed);
  EXPECT_EQ(host->presentedViewController(), first);
  EXPECT_EQ(second->presentingViewController(), nullptr);
}

// What waits for a presentation to end runs once the dismissal is over (after its completion),
// when the presenter is free to present again, and only then.
TEST_F(Controllers, WhatWaitsForAPresentationToEndRunsWhenItsDismissalIsOver) {
  auto first = std::make_shared<Recorder>("first", log);
  auto second = std::make_shared<Recorder>("second", log);
  host->present(first, false);
  dispatch::MainLoop::drain();
  log.clear();
  host->afterPresentationEnds([&] {
    log.push_back("presentation ended");
    host->present(second, true);
  });
  dispatch::Clock::advance(1s);
  EXPECT_TRUE(log.empty());
  host->dismiss(true, [&] { log.push_back("dismissal completed"); });
  dispatch::Clock::advance(299ms);
  EXPECT_EQ(host->presentedViewController(), first);
  dispatch::Clock::advance(1ms);
  EXPECT_EQ(log, (Log{"first willDisappear", "host willAppear", "first didDisappear", "host didAppear",
                      "dismissal completed", "presentation ended", "second load", "second willAppear",
                      "host willDisappear"}));
  EXPECT_EQ(host->presentedViewController(), second);
  host->dismiss(false);
  dispatch::MainLoop::drain();
  EXPECT_EQ(std::count(log.begin(), log.end(), "presentation ended"), 1);
}

TEST_F(Controllers, DismissingAScreenUnderAnotherTakesBothAway) {
  auto camera = std::make_shared<Recorder>("camera", log);
  auto review = std::make_shared<Recorder>("review", log);
  host->present(camera, false);
  dispatch::MainLoop::drain();
  camera->present(review, false);
  dispatch::MainLoop::drain();
  log.clear();
  camera->dismiss(false);  // the camera presents the review: the review goes
  dispatch::MainLoop::drain();
  EXPECT_EQ(camera->presentedViewController(), nullptr);
  EXPECT_EQ(host->presentedViewController(), camera);
  host->dismiss(false);
  dispatch::MainLoop::drain();
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_EQ(window->topViewController(), host);
}

// While a screen slides away with the screen under it, whatever a touch on it started would
// outlive it: the window gives it no touches (a finger already down ends cancelled), and it
// presents nothing, so that nothing of it is left in the window once the slide is over.
TEST_F(Controllers, AScreenBeingTakenAwayTakesNoTouchesAndPresentsNothing) {
  auto screen = std::make_shared<Recorder>("screen", log);
  auto over = std::make_shared<Recorder>("over", log);
  host->present(screen, false);
  dispatch::MainLoop::drain();
  screen->present(over, false);
  dispatch::MainLoop::drain();
  int taps = 0;
  auto button = ui::View::make<ui::Button>(ui::Button::Type::custom, graphics::Rect{{100, 100}, {80, 40}});
  button->addAction(ui::touchUpInside, [&](ui::Control&) { ++taps; });
  over->view()->addSubview(button);
  const graphics::Point onButton{140, 120};
  window->tap(onButton);
  ASSERT_EQ(taps, 1);

  window->touchDown(onButton);
  host->dismiss(true);
  EXPECT_TRUE(screen->isBeingTakenAway());
  EXPECT_TRUE(over->isBeingTakenAway());
  EXPECT_FALSE(host->isBeingTakenAway());
  window->touchUp(onButton);
  window->tap(onButton);
  auto late = std::make_shared<Recorder>("late", log);
  bool presented = false;
  over->present(late, false, [&] { presented = true; });
  dispatch::Clock::advance(150ms);
  window->tap(onButton);
  EXPECT_EQ(taps, 1);

  dispatch::Clock::advance(150ms);
  EXPECT_FALSE(presented);
  EXPECT_EQ(late->presentingViewController(), nullptr);
  EXPECT_EQ(window->topViewController(), host);
  EXPECT_EQ(window->subviews().size(), 1u) << "a screen of the slide is left in the window";
  EXPECT_FALSE(over->isBeingTakenAway());
}

// The host takes away a screen of its own over which others were presented (a capture over it):
// every screen of the chain hears that it leaves, although only the top one disappears, what
// waits for their presentations to end runs, and a screen of the chain can no longer start a
// dismissal of its own, which would bring it back while it leaves.
TEST_F(Controllers, TakingAwayAScreenUnderOthersTellsEachOfThem) {
  auto own = std::make_shared<LeavingRecorder>("own", log);
  auto camera = std::make_shared<LeavingRecorder>("camera", log);
  auto review = std::make_shared<LeavingRecorder>("review", log);
  host->present(own, false);
  dispatch::MainLoop::drain();
  own->present(camera, false);
  dispatch::MainLoop::drain();
  camera->present(review, false);
  dispatch::MainLoop::drain();
  log.clear();
  int waitsRun = 0;
  own->afterPresentationEnds([&] { ++waitsRun; });

  host->dismiss(true);
  EXPECT_EQ(log, (Log{"own leaves", "camera leaves", "review leaves", "review willDisappear", "host willAppear"}));
  EXPECT_TRUE(camera->isBeingTakenAway());
  bool ownDismissalCompleted = false;
  camera->dismiss(false, [&] { ownDismissalCompleted = true; });
  dispatch::Clock::advance(300ms);
  EXPECT_FALSE(ownDismissalCompleted);
  EXPECT_EQ(std::count(log.begin(), log.end(), "camera willAppear"), 0);
  EXPECT_EQ(waitsRun, 1);
  EXPECT_EQ(window->topViewController(), host);
  EXPECT_EQ(window->subviews().size(), 1u);
  EXPECT_EQ(camera->presentingViewController(), nullptr);
  EXPECT_EQ(own->presentedViewController(), nullptr);
}

// A new root takes the old one out of the window with everything it presents: they hear that
// they leave, the top one disappears, and what waits on their presentations runs.
TEST_F(Controllers, ReplacingTheRootTakesWhatItPresentsOutOfTheWindow) {
  auto screen = std::make_shared<LeavingRecorder>("screen", log);
  auto over = std::make_shared<LeavingRecorder>("over", log);
  host->present(screen, false);
  dispatch::MainLoop::drain();
  screen->present(over, false);
  dispatch::MainLoop::drain();
  log.clear();
  int waitsRun = 0;
  screen->afterPresentationEnds([&] { ++waitsRun; });

  auto next = std::make_shared<Recorder>("next", log);
  window->setRootViewController(next);
  EXPECT_EQ(log, (Log{"screen leaves", "over leaves", "over willDisappear", "over didDisappear", "next load",
                      "next willAppear", "next didAppear"}));
  EXPECT_EQ(waitsRun, 1);
  EXPECT_EQ(window->subviews().size(), 1u);
  EXPECT_EQ(window->topViewController(), next);
  EXPECT_EQ(screen->view()->window(), nullptr);
  EXPECT_EQ(over->view()->window(), nullptr);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_EQ(over->presentingViewController(), nullptr);
  EXPECT_FALSE(over->isBeingTakenAway());
  dispatch::Clock::advance(1s);
  EXPECT_EQ(waitsRun, 1);
}

TEST_F(Controllers, ANavigationStackPushesAndPopsWithItsLifeCycle) {
  auto first = std::make_shared<Recorder>("first", log);
  auto nav = std::make_shared<ui::NavigationController>(first);
  window->setRootViewController(nav);
  dispatch::MainLoop::drain();
  log.clear();
  auto scanner = std::make_shared<Recorder>("scanner", log);
  nav->pushViewController(scanner, false);
  dispatch::MainLoop::drain();
  EXPECT_EQ(scanner->navigationController(), nav.get());
  EXPECT_EQ(nav->topViewController(), scanner);
  EXPECT_EQ(log, (Log{"scanner load", "scanner willAppear", "first willDisappear", "scanner didAppear",
                      "first didDisappear"}));
  log.clear();
  EXPECT_EQ(nav->popViewController(true), scanner);
  dispatch::Clock::advance(300ms);
  EXPECT_EQ(log, (Log{"scanner willDisappear", "first willAppear", "scanner didDisappear", "first didAppear"}));
  EXPECT_EQ(scanner->navigationController(), nullptr);
  EXPECT_EQ(nav->popViewController(false), nullptr);  // never the last one
}

TEST(Windows, TheKeyWindowsScaleIsTheScreenScale) {
  dispatch::MainLoop::drain();
  auto phone = std::make_shared<ui::Window>(graphics::Size{390, 844}, 3.0);
  phone->makeKeyAndVisible();
  EXPECT_EQ(graphics::mainScreenScale(), 3.0);
  phone->setScale(2.0);
  EXPECT_EQ(graphics::mainScreenScale(), 2.0);
  auto other = std::make_shared<ui::Window>(graphics::Size{100, 100}, 1.0);
  other->setScale(4.0);  // not key: the screen keeps its scale
  EXPECT_EQ(graphics::mainScreenScale(), 2.0);
  EXPECT_EQ(ui::Window::keyWindow(), phone.get());
  graphics::setMainScreenScale(1.0);
}

TEST(Device, KeepsTheOrientationValueSetByKey) {
  auto& device = ui::Device::current();
  device.setValue("orientation", 3);
  EXPECT_EQ(device.orientation(), ui::DeviceOrientation::landscapeLeft);
  device.setValue("orientation", 1);
  EXPECT_EQ(device.orientation(), ui::DeviceOrientation::portrait);
  EXPECT_EQ(device.value("unknown"), 0);
}

}  // namespace
