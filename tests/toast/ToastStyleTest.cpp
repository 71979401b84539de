#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "screens/toast/ToastManager.h"
#include "screens/toast/ToastStyle.h"

using namespace dobrelant;
using screens::ToastManager;
using screens::ToastPosition;
using screens::ToastStyle;

TEST(ToastStyle, DefaultsAreTheDocumentedLook) {
  const ToastStyle style;
  EXPECT_EQ(style.backgroundColor, (graphics::Color{0, 0, 0, 0.8}));
  EXPECT_EQ(style.messageColor, graphics::Color::white());
  EXPECT_EQ(style.titleColor, graphics::Color::white());
  EXPECT_EQ(style.messageFont, ui::Font::systemFont(16));
  EXPECT_EQ(style.titleFont, ui::Font::boldSystemFont(16));
  EXPECT_DOUBLE_EQ(style.maxWidthPercentage, 0.8);
  EXPECT_DOUBLE_EQ(style.maxHeightPercentage, 0.8);
  EXPECT_DOUBLE_EQ(style.horizontalPadding, 10);
  EXPECT_DOUBLE_EQ(style.verticalPadding, 10);
  EXPECT_DOUBLE_EQ(style.cornerRadius, 10);
  EXPECT_EQ(style.messageAlignment, ui::TextAlignment::left);
  EXPECT_EQ(style.messageNumberOfLines, 0);
  EXPECT_FALSE(style.displayShadow);
  EXPECT_FLOAT_EQ(style.shadowOpacity, 0.8f);
  EXPECT_DOUBLE_EQ(style.shadowRadius, 6);
  EXPECT_EQ(style.shadowOffset, (graphics::Size{4, 4}));
  EXPECT_EQ(style.imageSize, (graphics::Size{30, 30}));
  EXPECT_EQ(style.activitySize, (graphics::Size{100, 100}));
  EXPECT_DOUBLE_EQ(style.fadeDuration, 0.2);
  EXPECT_EQ(style.activityBackgroundColor, (graphics::Color{0, 0, 0, 0.8}));
}

TEST(ToastStyle, FractionsClampOnEveryWriteAndOtherFieldsDoNot) {
  struct Case {
    double written;
    double stored;
  };
  for (const Case& c : {Case{1.5, 1}, Case{-0.2, 0}, Case{0.5, 0.5}, Case{0, 0}, Case{1, 1}}) {
    ToastStyle style;
    style.maxWidthPercentage = c.written;
    style.maxHeightPercentage = c.written;
    style.shadowOpacity = static_cast<float>(c.written);
    EXPECT_DOUBLE_EQ(style.maxWidthPercentage, c.stored) << c.written;
    EXPECT_DOUBLE_EQ(style.maxHeightPercentage, c.stored) << c.written;
    EXPECT_FLOAT_EQ(style.shadowOpacity, static_cast<float>(c.stored)) << c.written;
  }
  ToastStyle style;
  style.shadowOpacity = 2.0f;
  EXPECT_FLOAT_EQ(style.shadowOpacity, 1.0f);
  style.maxWidthPercentage += 0.5;  // in-place changes clamp too
  EXPECT_DOUBLE_EQ(style.maxWidthPercentage, 1.0);
  style.maxHeightPercentage = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(static_cast<double>(style.maxHeightPercentage)));
  style.horizontalPadding = -5;
  style.fadeDuration = -1;
  EXPECT_DOUBLE_EQ(style.horizontalPadding, -5);
  EXPECT_DOUBLE_EQ(style.fadeDuration, -1);
}

TEST(ToastManager, IsOneSharedObjectWithTheDocumentedDefaults) {
  ToastManager& manager = ToastManager::shared();
  EXPECT_EQ(&manager, &ToastManager::shared());
  EXPECT_DOUBLE_EQ(manager.duration, 2.0);
  EXPECT_EQ(manager.position, ToastPosition::bottom);
  EXPECT_TRUE(manager.isTapToDismissEnabled);
  EXPECT_FALSE(manager.isQueueEnabled);
  const std::unordered_set<ToastPosition> positions{ToastPosition::top, ToastPosition::center, ToastPosition::bottom};
  EXPECT_EQ(positions.size(), 3u);
}
