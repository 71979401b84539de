#include "platform/ui/Accessibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/View.h"

using namespace dobrelant::ui;

TEST(AccessibilityNotifications, ReachTheObserversInOrderWhileTheyAreRegistered) {
  std::vector<std::string> heard;
  const auto view = std::make_shared<View>();
  auto first = observeAccessibilityNotifications([&](AccessibilityNotification, const std::shared_ptr<View>& argument) {
    heard.push_back(argument == view ? "first: the view" : "first: other");
  });
  auto second = observeAccessibilityNotifications(
      [&](AccessibilityNotification, const std::shared_ptr<View>&) { heard.push_back("second"); });
  postAccessibilityNotification(AccessibilityNotification::screenChanged, view);
  EXPECT_EQ(heard, (std::vector<std::string>{"first: the view", "second"}));

  first.reset();
  postAccessibilityNotification(AccessibilityNotification::screenChanged, nullptr);
  EXPECT_EQ(heard.back(), "second");
  EXPECT_EQ(heard.size(), 3u);
  second.reset();
  postAccessibilityNotification(AccessibilityNotification::screenChanged, view);
  EXPECT_EQ(heard.size(), 3u);
}

TEST(AccessibilityNotifications, AnObserverMayLeaveWhileBeingTold) {
  int calls = 0;
  std::unique_ptr<AccessibilityObservation> self;
  self = observeAccessibilityNotifications([&](AccessibilityNotification, const std::shared_ptr<View>&) {
    ++calls;
    self.reset();
  });
  postAccessibilityNotification(AccessibilityNotification::screenChanged, nullptr);
  postAccessibilityNotification(AccessibilityNotification::screenChanged, nullptr);
  EXPECT_EQ(calls, 1);
}
