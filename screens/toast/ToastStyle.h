#pragma once
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Font.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::screens {

// A number kept within [0, 1] on every write: above 1 becomes 1, then 0 or below becomes 0; a
// value that is not a number stays so.
template <class T>
class UnitFraction {
 public:
  UnitFraction(T value) : value_(clamp(value)) {}
  UnitFraction& operator=(T value) {
    value_ = clamp(value);
    return *this;
  }
  UnitFraction& operator+=(T delta) { return *this = value_ + delta; }
  UnitFraction& operator-=(T delta) { return *this = value_ - delta; }
  UnitFraction& operator*=(T factor) { return *this = value_ * factor; }
  operator T() const { return value_; }

 private:
  static T clamp(T v) {
    if (v > 1) v = 1;
    if (v <= 0) v = 0;
    return v;
  }
  T value_;
};

// The look and timing of toasts. A value type: a toast keeps the copy it was built with.
struct ToastStyle {
  graphics::Color backgroundColor{0, 0, 0, 0.8};
  graphics::Color titleColor = graphics::Color::white();
  graphics::Color messageColor = graphics::Color::white();
  UnitFraction<double> maxWidthPercentage = 0.8;
  UnitFraction<double> maxHeightPercentage = 0.8;
  double horizontalPadding = 10;
  double verticalPadding = 10;
  double cornerRadius = 10;
  ui::Font titleFont = ui::Font::boldSystemFont(16);
  ui::Font messageFont = ui::Font::systemFont(16);
  ui::TextAlignment titleAlignment = ui::TextAlignment::left;
  ui::TextAlignment messageAlignment = ui::TextAlignment::left;
  int titleNumberOfLines = 0;
  int messageNumberOfLines = 0;
  bool displayShadow = false;
  graphics::Color shadowColor = graphics::Color::black();
  UnitFraction<float> shadowOpacity = 0.8f;
  double shadowRadius = 6;
  graphics::Size shadowOffset{4, 4};
  graphics::Size imageSize{30, 30};
  graphics::Size activitySize{100, 100};
  double fadeDuration = 0.2;  // seconds
  graphics::Color activityIndicatorColor = graphics::Color::white();
  graphics::Color activityBackgroundColor{0, 0, 0, 0.8};
};

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
