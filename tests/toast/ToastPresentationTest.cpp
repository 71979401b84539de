#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Label.h"
#include "platform/ui/Rendering.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/toast/Toast.h"
#include "screens/toast/ToastManager.h"
#include "screens/toast/ToastPresentation.h"
#include "tests/support/TestPaths.h"
#include "tests/ui/Pixels.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using dobrelant::testing::pixelAt;
using screens::ToastManager;
namespace toast = screens::toast;

namespace {

struct Ending {
  std::string message;
  bool didTap;
  std::chrono::milliseconds at;
};

// A 390 x 844 phone screen with one controller, on virtual time from t = 0.
class Toasts : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatch::MainLoop::drain();
    dispatch::Clock::useVirtualTime(true);
    auto& manager = ToastManager::shared();
    manager.style = screens::ToastStyle();
    manager.duration = 2.0;
    manager.isQueueEnabled = false;
    manager.isTapToDismissEnabled = true;
    window->setRootViewController(controller);
    controller->view()->setBackgroundColor(graphics::Color{0.2, 0.5, 0.3, 1});
    window->makeKeyAndVisible();
    dispatch::MainLoop::drain();
  }
  void TearDown() override {
    dispatch::Clock::advance(60s);  // let every toast finish
    dispatch::Clock::useVirtualTime(false);
    dispatch::MainLoop::drain();
  }

  void show(const std::string& message) {
    screens::show_toast(*controller, message, [this, message](bool didTap) {
      endings.push_back({message, didTap, now});
    });
  }
  // Moves time on a millisecond at a time, running what the main queue has at each step.
  void advance(std::chrono::milliseconds step) {
    dispatch::MainLoop::drain();
    for (auto left = step; left > 0ms; left -= 1ms) {
      now += 1ms;
      dispatch::Clock::advance(1ms);
      dispatch::MainLoop::drain();
    }
  }
  std::vector<std::shared_ptr<ui::View>>& active() {
    return toast::associatedToastList(*controller->view(), &toast::activeToastsKey).toasts;
  }
  std::vector<std::shared_ptr<ui::View>>& queued() {
    return toast::associatedToastList(*controller->view(), &toast::queuedToastsKey).toasts;
  }

  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Size{390, 844}, 1.0);
  std::shared_ptr<ui::ViewController> controller = std::make_shared<ui::ViewController>();
  std::vector<Ending> endings;
  std::chrono::milliseconds now{0};
};

TEST_F(Toasts, AppearsCentredTwoHundredPointsAboveTheBottomAfterTheCallReturns) {
  show("Detection Engine is ready.");
  EXPECT_TRUE(active().empty());  // asynchronous
  dispatch::MainLoop::drain();
  ASSERT_EQ(active().size(), 1u);
  EXPECT_EQ(active()[0]->center(), (graphics::Point{195, 644}));
  EXPECT_EQ(active()[0]->superview(), controller->view());
}

TEST_F(Toasts, EachShownToastTellsAssistiveTechnologyTheScreenChanged) {
  std::vector<std::shared_ptr<ui::View>> announced;
  const auto observation = ui::observeAccessibilityNotifications(
      [&](ui::AccessibilityNotification notification, const std::shared_ptr<ui::View>& argument) {
        EXPECT_EQ(notification, ui::AccessibilityNotification::screenChanged);
        announced.push_back(argument);
      });
  ToastManager::shared().isQueueEnabled = true;
  show("one");
  show("two");
  EXPECT_TRUE(announced.empty());  // nothing before the toast is shown
  dispatch::MainLoop::drain();
  ASSERT_EQ(announced.size(), 1u);  // the queued toast is not shown yet
  EXPECT_EQ(announced[0], active().at(0));
  advance(2400ms);
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_EQ(announced[1], active().at(0));
  EXPECT_NE(announced[1], announced[0]);
}

TEST_F(Toasts, FadesInStaysFadesOutAndThenCompletesUntapped) {
  show("Saved");
  dispatch::MainLoop::drain();
  auto shown = active().at(0);
  EXPECT_DOUBLE_EQ(shown->presentationAlpha(), 0);
  advance(100ms);
  EXPECT_GT(shown->presentationAlpha(), 0.5);  // ease-out: past half way at half time
  EXPECT_LT(shown->presentationAlpha(), 1);
  advance(100ms);
  EXPECT_DOUBLE_EQ(shown->presentationAlpha(), 1);
  advance(2000ms);  // the two seconds start only after the fade-in
  EXPECT_DOUBLE_EQ(shown->alpha(), 0);
  EXPECT_DOUBLE_EQ(shown->presentationAlpha(), 1);
  advance(199ms);
  EXPECT_EQ(active().size(), 1u);
  EXPECT_TRUE(endings.empty());
  advance(1ms);
  EXPECT_TRUE(active().empty());
  EXPECT_EQ(shown->superview(), nullptr);
  ASSERT_EQ(endings.size(), 1u);
  EXPECT_FALSE(endings[0].didTap);
  EXPECT_EQ(endings[0].at, 2400ms);
}

TEST_F(Toasts, ATapFadesTheToastOutAtOnceAndReportsTheTap) {
  show("Tap me");
  advance(500ms);
  window->tap({195, 644});
  advance(199ms);
  EXPECT_EQ(active().size(), 1u);
  advance(1ms);
  EXPECT_TRUE(active().empty());
  ASSERT_EQ(endings.size(), 1u);
  EXPECT_TRUE(endings[0].didTap);
  EXPECT_EQ(endings[0].at, 700ms);
  advance(5000ms);
  EXPECT_EQ(endings.size(), 1u);
}

TEST_F(Toasts, TapsAreIgnoredWhenTapToDismissIsOff) {
  ToastManager::shared().isTapToDismissEnabled = false;
  show("Stays");
  advance(500ms);
  window->tap({195, 644});
  advance(1000ms);
  EXPECT_EQ(active().size(), 1u);
  advance(900ms);
  ASSERT_EQ(endings.size(), 1u);
  EXPECT_FALSE(endings[0].didTap);
  EXPECT_EQ(endings[0].at, 2400ms);
}

TEST_F(Toasts, ATapDuringTheFadeInStopsTheTimerForGood) {
  show("Quick");
  advance(100ms);
  window->tap({195, 644});
  advance(10000ms);
  ASSERT_EQ(endings.size(), 1u);
  EXPECT_TRUE(endings[0].didTap);
  EXPECT_EQ(endings[0].at, 300ms);
}

TEST_F(Toasts, TappingAgainWhileFadingOutCompletesOnlyOnce) {
  ToastManager::shared().isQueueEnabled = true;
  show("first");
  show("second");
  advance(500ms);
  window->tap({195, 644});
  advance(100ms);
  window->tap({195, 644});
  advance(300ms);
  ASSERT_GE(endings.size(), 1u);
  EXPECT_EQ(endings[0].message, "first");
  EXPECT_EQ(std::count_if(endings.begin(), endings.end(), [](const Ending& e) { return e.message == "first"; }), 1);
  EXPECT_EQ(active().size(), 1u);  // the second one, started once
  EXPECT_TRUE(queued().empty());
}

TEST_F(Toasts, QueuedToastsFollowOneAnotherAsEachIsRemoved) {
  ToastManager::shared().isQueueEnabled = true;
  show("one");
  show("two");
  show("three");
  dispatch::MainLoop::drain();
  EXPECT_EQ(active().size(), 1u);
  EXPECT_EQ(queued().size(), 2u);
  advance(10000ms);
  ASSERT_EQ(endings.size(), 3u);
  EXPECT_EQ(endings[0].message, "one");
  EXPECT_EQ(endings[0].at, 2400ms);
  EXPECT_EQ(endings[1].message, "two");
  EXPECT_EQ(endings[1].at, 4800ms);
  EXPECT_EQ(endings[2].message, "three");
  EXPECT_EQ(endings[2].at, 7200ms);
}

TEST_F(Toasts, WithoutTheQueueAllToastsShowAtOnceAtTheSamePoint) {
  show("one");
  show("two");
  show("three");
  dispatch::MainLoop::drain();
  ASSERT_EQ(active().size(), 3u);
  for (const auto& t : active()) EXPECT_EQ(t->center(), (graphics::Point{195, 644}));
  advance(2400ms);
  EXPECT_EQ(endings.size(), 3u);
}

TEST_F(Toasts, AChangedFadeDurationAppliesToTheFadeOutOfAToastAlreadyShown) {
  show("slow");
  advance(200ms);
  ToastManager::shared().style.fadeDuration = 1.0;
  advance(2000ms);
  advance(999ms);
  EXPECT_EQ(active().size(), 1u);
  advance(1ms);
  EXPECT_TRUE(active().empty());
}

TEST_F(Toasts, NoCompletionIsFine) {
  screens::show_toast(*controller, "");
  advance(2400ms);
  EXPECT_TRUE(active().empty());
  EXPECT_TRUE(controller->view()->subviews().empty());
}

TEST_F(Toasts, TheBoxIsTheLabelPlusThePaddingsAndLongTextWrapsWithinTheLargestSize) {
  const screens::ToastStyle style;
  auto shortToast = toast::buildToastView(*controller->view(), "OK", style);
  auto label = std::dynamic_pointer_cast<ui::Label>(shortToast->subviews().at(0));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->frame().origin, (graphics::Point{10, 10}));
  EXPECT_DOUBLE_EQ(shortToast->frame().width(), label->frame().width() + 20);
  EXPECT_DOUBLE_EQ(shortToast->frame().height(), label->frame().height() + 20);
  EXPECT_EQ(shortToast->autoresizingMask(), 45u);

  const std::string longText(400, 'w');
  auto wide = toast::buildToastView(*controller->view(), longText + " " + longText, style);
  const auto wideLabel = wide->subviews().at(0)->frame();
  EXPECT_LE(wideLabel.width(), 390 * 0.8);
  EXPECT_GT(wideLabel.width(), 390 * 0.6);
  EXPECT_GT(wideLabel.height(), 3 * label->frame().height());  // several lines

  auto host = ui::View::make(graphics::Rect{{0, 0}, {200, 100}});
  auto tall = toast::buildToastView(*host, longText, style);
  EXPECT_DOUBLE_EQ(tall->subviews().at(0)->frame().height(), 80);
  EXPECT_DOUBLE_EQ(tall->frame().height(), 100);
  EXPECT_LE(tall->subviews().at(0)->frame().width(), 160);
}

TEST_F(Toasts, ListsOfAnotherKindAreReplacedByEmptyOnes) {
  controller->view()->setAssociatedObject(&toast::activeToastsKey, std::make_shared<ui::AssociatedObject>());
  EXPECT_TRUE(active().empty());
  show("after");
  dispatch::MainLoop::drain();
  EXPECT_EQ(active().size(), 1u);
}

TEST_F(Toasts, TheRenderedToastIsADarkRoundedBoxWithWhiteTextOverTheScreen) {
  show("Detection Engine is ready.");
  advance(300ms);
  const auto picture = window->snapshot();
  ASSERT_TRUE(ui::writePNG(picture, dobrelant::testing::testOutput("toast-over-view.png")));
  const auto box = active().at(0)->frame();
  const auto background = pixelAt(picture, 20, 20);
  const auto inside = pixelAt(picture, box.minX() + 5, box.minY() + box.height() / 2);
  EXPECT_LT(inside.g, background.g / 3);  // 80 % black over the green screen
  EXPECT_EQ(pixelAt(picture, box.minX() + 0.5, box.minY() + 0.5), pixelAt(picture, box.minX() - 20, box.minY() + 0.5))
      << "the rounded corner leaves the screen showing";
  int whitePixels = 0;
  for (double x = box.minX(); x < box.maxX(); x += 1) {
    for (double y = box.minY(); y < box.maxY(); y += 1) {
      if (pixelAt(picture, x, y).r > 200) ++whitePixels;
    }
  }
  EXPECT_GT(whitePixels, 50);  // the text
}

}  // namespace
